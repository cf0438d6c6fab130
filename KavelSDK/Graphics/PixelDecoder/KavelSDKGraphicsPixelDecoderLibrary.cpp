#include <KavelSDK/Graphics/PixelDecoder/KavelSDKGraphicsPixelDecoderLibrary.h>

#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.h>

namespace kavel
{
KavelSDKGraphicsPixelDecoderLibrary::KavelSDKGraphicsPixelDecoderLibrary()
{
    declare<DecoderTexture>();
    declare<ApplyColorMatrix>();
    declare<MuxedUYVY422ToTexture>();
    declare<MuxedUYVY422RGBAToTexture>();
    declare<MuxedYUYV422ToTexture>();
    declare<Planar3dToTexture>();
    declare<Planar4dToTexture>();
    declare<YCoCgToTexture>();
    declare<BlendFieldsDeinterlacedTexture>();
}

qix::Library* createKavelSDKGraphicsPixelDecoderLibrary()
{
    return new KavelSDKGraphicsPixelDecoderLibrary();
}
} // namespace kavel
