#include <KavelSDK/Graphics/PixelEncoder/KavelSDKGraphicsPixelEncoderLibrary.h>

#include <KavelSDK/Graphics/PixelEncoder/EncoderFragmentShader.h>
#include <KavelSDK/Graphics/PixelEncoder/EncoderVertexToFragmentAttributes.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKGraphicsPixelEncoderLibrary::KavelSDKGraphicsPixelEncoderLibrary()
{
    declare<EncoderVertexToFragmentAttributes>();
    declare<EncoderFragmentShader>();
    declare<TextureToMuxedFragmentShader>();
    declare<TextureToPlanar3dFragmentShader>();
    declare<TextureToPlanar4dFragmentShader>();
    declare<TextureToMuxedYCoCgFragmentShader>();
    declare<TextureToMuxedUYVY422FragmentShader>();
}

qix::Library* createKavelSDKGraphicsPixelEncoderLibrary()
{
    return new KavelSDKGraphicsPixelEncoderLibrary();
}
} // namespace kavel
