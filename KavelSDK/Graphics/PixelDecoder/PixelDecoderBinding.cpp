#include <KavelSDK/Graphics/PixelDecoder/PixelDecoderBinding.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>

#include <algorithm>

namespace kavel
{
namespace
{
DecoderTexture* createDecoderFor(const graphics::PixelFormat& format)
{
    using graphics::PixelSubSampling;
    if (format.isPlanar())
    {
        switch (format.getNumComponents())
        {
            case 3: return new Planar3dToTexture();
            case 4: return new Planar4dToTexture();
            default: return new ApplyColorMatrix();
        }
    }
    switch (format.getSubSampling())
    {
        case PixelSubSampling::yuyv422: return new MuxedYUYV422ToTexture();
        case PixelSubSampling::uyvy422: return new MuxedUYVY422ToTexture();
        case PixelSubSampling::uyvy422rgba: return new MuxedUYVY422RGBAToTexture();
        case PixelSubSampling::none:
            if (format.getColorSpace() == graphics::PixelColorSpace::yCoCg)
                return new YCoCgToTexture();
            return new ApplyColorMatrix();
        default: return new ApplyColorMatrix();
    }
}
} // namespace

DecoderTexture* PixelDecoderBinding::bindBuffers(const std::vector<graphics::Pixel2dBuffer*>& buffers)
{
    const size_t bound = std::min(samplers.size(), buffers.size());
    for (size_t i = 0; i < bound; ++i)
        samplers[i]->setPixelBuffer(buffers[i], true);
    return texture.get();
}

void PixelDecoderBinding::release()
{
    samplers.clear();
    texture = {};
}

PixelDecoderBinding createPixelDecoder(const graphics::PixelFormat& format, int32_t width, int32_t height,
                                       const AlphaInterpreter* alphaInterpreter)
{
    PixelDecoderBinding binding;
    binding.texture = qix::Ref<DecoderTexture>(createDecoderFor(format));
    DecoderTexture& texture = *binding.texture;

    texture.resolution.width.setValue(width);
    texture.resolution.height.setValue(height);
    texture.colorSpaceTransformation.setMatrix(format.getColorMatrix());
    if (alphaInterpreter != nullptr)
        texture.alphaInterpreter.set(dynamic_cast<AlphaInterpreter*>(alphaInterpreter->clone()), true);
    else if (format.isPremultiplied())
        texture.alphaInterpreter.set(new PremultipliedAlphaInterpreter(), true);
    else
        texture.alphaInterpreter.set(new StraightAlphaInterpreter(), true);
    texture.alphaScaleFactor.setValue(format.getAlphaScale());

    const int count = texture.getNumVariables();
    for (int i = 0; i < count; ++i)
        if (auto* sampler = dynamic_cast<graphics::Sampler2d*>(texture.getVariable(i)))
            binding.samplers.push_back(sampler);
    return binding;
}
} // namespace kavel
