#include <KavelSDK/Graphics/PixelDecoder/KavelSDKGraphicsPixelDecoderLibrary.h>

namespace kavel
{
KavelSDKGraphicsPixelDecoderLibrary::KavelSDKGraphicsPixelDecoderLibrary() = default;

qix::Library* createKavelSDKGraphicsPixelDecoderLibrary()
{
    return new KavelSDKGraphicsPixelDecoderLibrary();
}
} // namespace kavel
