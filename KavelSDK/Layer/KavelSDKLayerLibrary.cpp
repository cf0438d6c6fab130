#include <KavelSDK/Layer/KavelSDKLayerLibrary.h>

#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKLayerLibrary::KavelSDKLayerLibrary()
{
    declare<FullMaskTexture>();
    declare<LayerGenerator>();
    declare<FragmentModifier>();
}

qix::Library* createKavelSDKLayerLibrary()
{
    return new KavelSDKLayerLibrary();
}
} // namespace kavel
