#include <KavelSDK/Graphics/Renderer/KavelSDKGraphicsRendererLibrary.h>

namespace kavel
{
KavelSDKGraphicsRendererLibrary::KavelSDKGraphicsRendererLibrary() = default;

qix::Library* createKavelSDKGraphicsRendererLibrary()
{
    return new KavelSDKGraphicsRendererLibrary();
}
} // namespace kavel
