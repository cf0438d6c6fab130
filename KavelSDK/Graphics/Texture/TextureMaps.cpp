#include <KavelSDK/Graphics/Texture/TextureMaps.h>

#include <graphics/PixelBuffer.h>

namespace kavel
{
void Sampler2dDepthMap::setPixelBuffer(graphics::Pixel2dBuffer* pixelBuffer)
{
    if (pixelBuffer != nullptr)
    {
        resolution.width.setValue(pixelBuffer->getWidth(), true);
        resolution.height.setValue(pixelBuffer->getHeight(), true);
    }
    sampler.setPixelBuffer(pixelBuffer, true);
}

void SamplerCubeDirectionalMap::setPixelBuffer(graphics::PixelCubeMapBuffer* pixelBuffer)
{
    if (pixelBuffer != nullptr)
    {
        const graphics::PixelFormat& format = pixelBuffer->getPixelFormat();
        bottomToTop.setValue(format.isBottomToTop(), true);
        setAlphaInterpreterForPixelFormat(alphaInterpreter, format);
    }
    sampler.setPixelBuffer(pixelBuffer, true);
}

void Sampler3dTexture::setPixelBuffer(graphics::Pixel3dBuffer* pixelBuffer)
{
    sampler.setPixelBuffer(pixelBuffer, true);
}
} // namespace kavel
