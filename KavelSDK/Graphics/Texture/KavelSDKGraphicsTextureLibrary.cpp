#include <KavelSDK/Graphics/Texture/KavelSDKGraphicsTextureLibrary.h>

namespace kavel
{
KavelSDKGraphicsTextureLibrary::KavelSDKGraphicsTextureLibrary() = default;

qix::Library* createKavelSDKGraphicsTextureLibrary()
{
    return new KavelSDKGraphicsTextureLibrary();
}
} // namespace kavel
