#include <KavelSDK/Graphics/PixelEncoder/KavelSDKGraphicsPixelEncoderLibrary.h>

namespace kavel
{
KavelSDKGraphicsPixelEncoderLibrary::KavelSDKGraphicsPixelEncoderLibrary() = default;

qix::Library* createKavelSDKGraphicsPixelEncoderLibrary()
{
    return new KavelSDKGraphicsPixelEncoderLibrary();
}
} // namespace kavel
