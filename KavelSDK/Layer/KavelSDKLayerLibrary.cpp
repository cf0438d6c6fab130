#include <KavelSDK/Layer/KavelSDKLayerLibrary.h>

#include <KavelSDK/Layer/LayerGenerator.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKLayerLibrary::KavelSDKLayerLibrary()
{
    declare<LayerGenerator>();
}

qix::Library* createKavelSDKLayerLibrary()
{
    return new KavelSDKLayerLibrary();
}
} // namespace kavel
