#include <KavelSDK/Graphics/PixelEncoder/KavelSDKGraphicsPixelEncoderLibrary.h>

#include <KavelSDK/Graphics/PixelEncoder/EncoderVertexToFragmentAttributes.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKGraphicsPixelEncoderLibrary::KavelSDKGraphicsPixelEncoderLibrary()
{
    declare<EncoderVertexToFragmentAttributes>();
}

qix::Library* createKavelSDKGraphicsPixelEncoderLibrary()
{
    return new KavelSDKGraphicsPixelEncoderLibrary();
}
} // namespace kavel
