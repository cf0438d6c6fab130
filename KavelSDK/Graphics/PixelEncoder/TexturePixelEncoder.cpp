#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/PixelFormat.h>

#include <glm/matrix.hpp>

#include <climits>
#include <cstdint>

namespace kavel
{
namespace
{
using graphics::PixelColorSpace;
using graphics::PixelSubSampling;

// A CPU buffer the context reads frame buffers into; none when a row does
// not fit the row size's int.
graphics::Color2dBuffer* createReadBuffer(graphics::GraphicsContext& context, const graphics::PixelFormat& format,
                                          int width, int height, int hdiv, int vdiv)
{
    const int64_t rowSize = static_cast<int64_t>(width) * static_cast<int64_t>(format.getBytesPerPixel()) / hdiv;
    if (rowSize > INT_MAX)
        return nullptr;
    return context.createColor2dBuffer(format, width / hdiv, height / vdiv, static_cast<int>(rowSize), false,
                                       graphics::BufferUsage::dynamicRead);
}
} // namespace

std::unique_ptr<TexturePixelEncoder> TexturePixelEncoder::create(graphics::GraphicsContext* context,
                                                                 const graphics::PixelFormat& format, int width,
                                                                 int height)
{
    // Without a context there is nothing to render or read with.
    if (context == nullptr)
        return nullptr;
    std::unique_ptr<TexturePixelEncoder> encoder(new TexturePixelEncoder());
    encoder->mainRenderer.setResolution(width, height);
    encoder->mainRenderer.initialize(context, context, "Pixel Encoder", false);
    // Nothing to read at a size without pixels.
    if (width <= 0 || height <= 0)
        return encoder;

    const int64_t subSampling = format.getSubSampling();
    const bool sub422 = subSampling == PixelSubSampling::yuyv422 || subSampling == PixelSubSampling::uyvy422;
    const bool sub420 = subSampling == PixelSubSampling::yuv420;
    const int numComponents = static_cast<int>(format.getNumComponents());
    graphics::FrameBufferParameters& parameters = encoder->mainRenderer.parameters;

    if (format.isPlanar() && numComponents > 1)
    {
        graphics::PixelFormat planeFormat(format);
        planeFormat.colorSpace.setValue(PixelColorSpace::grayScale);
        planeFormat.setFlag(graphics::PixelFormat::planarFlag, false);
        const bool subSampled = sub422 || sub420;
        const int planes = std::min(numComponents, 4);
        for (int i = 0; i < planes; ++i)
        {
            const bool chroma = i >= 1 && subSampled;
            parameters.addRenderTarget(chroma ? graphics::RenderTargetType::buffer
                                              : graphics::RenderTargetType::pixel2dBuffer,
                                       planeFormat, graphics::CubeFace::positiveX);
            encoder->cpuBuffers[static_cast<size_t>(i)] =
                createReadBuffer(*context, planeFormat, width, height, chroma ? 2 : 1, chroma && sub420 ? 2 : 1);
        }
        encoder->numPlanes = planes;
        if (subSampled)
        {
            FrameBufferRenderer& chromaRenderer = encoder->chromaRenderer;
            chromaRenderer.setResolution(width / 2, height / (sub420 ? 2 : 1));
            for (int i = 0; i < 2; ++i)
                chromaRenderer.parameters.addRenderTarget(graphics::RenderTargetType::pixel2dBuffer, planeFormat,
                                                          graphics::CubeFace::positiveX);
            chromaRenderer.initialize(context, context, "Pixel Encoder", true);
        }
        if (numComponents == 3)
            encoder->shader = new TextureToPlanar3dFragmentShader();
        else if (numComponents == 4)
            encoder->shader = new TextureToPlanar4dFragmentShader();
    }
    else
    {
        parameters.addRenderTarget(graphics::RenderTargetType::pixel2dBuffer, format, graphics::CubeFace::positiveX);
        encoder->cpuBuffers[0] = createReadBuffer(*context, format, width, height, 1, 1);
        encoder->numPlanes = 1;
        if (format.getColorSpace() == PixelColorSpace::yCoCg)
            encoder->shader = new TextureToMuxedYCoCgFragmentShader();
        else if (subSampling == PixelSubSampling::uyvy422)
            encoder->shader = new TextureToMuxedUYVY422FragmentShader();
        else
            encoder->shader = new TextureToMuxedFragmentShader();
        if (format.isCompressed())
            encoder->transferBuffer = context->createPixel2dBuffer("Pixel encoder", format, width, height, false);
    }

    if (EncoderFragmentShader* shader = encoder->shader.get())
    {
        shader->verticalFlip.setValue(!format.isBottomToTop(), true);
        shader->premultiplyAlpha.setValue(format.isPremultiplied(), true);
        shader->blackOpaqueBackGround.setValue(!format.hasAlpha(), true);
        shader->colorSpace.setMatrix(glm::inverse(format.getColorMatrix()));
        const double alphaScale = format.getAlphaScale();
        shader->alphaScaleFactor.setValue(alphaScale != 0.0 ? 1.0 / alphaScale : 1.0, true);
        shader->outputResolution.width.setValue(width, true);
        shader->outputResolution.height.setValue(height, true);
    }
    return encoder;
}

TexturePixelEncoder::~TexturePixelEncoder()
{
    mainRenderer.release();
    chromaRenderer.release();
    transferBuffer = nullptr;
    for (auto& buffer : cpuBuffers)
        buffer = nullptr;
    shader = nullptr;
}

glm::ivec2 TexturePixelEncoder::getResolution() const
{
    return mainRenderer.getResolution();
}

std::vector<graphics::Color2dBuffer*> TexturePixelEncoder::encode(Texture& texture)
{
    if (!shader || mainRenderer.context == nullptr)
        return {};
    for (int i = 0; i < numPlanes; ++i)
        if (!cpuBuffers[static_cast<size_t>(i)])
            return {};
    mainRenderer.context->disableBlending();
    if (!mainRenderer.bindFrameBuffer())
        return {};
    mainRenderer.beginRender(glm::vec4(0.0f), false);
    shader->inputTexture.set(&texture, true);
    mainRenderer.renderer->drawFullScreen(*shader);
    mainRenderer.endRender(-1);
    // The shader holds no texture between frames.
    shader->inputTexture.set(nullptr, false);

    graphics::FrameBuffer* frameBuffer = mainRenderer.frameBuffer;
    if (frameBuffer == nullptr)
        return {};
    std::vector<graphics::Color2dBuffer*> planes;
    if (chromaRenderer.frameBuffer != nullptr)
    {
        constexpr int32_t linear = 1;
        frameBuffer->blitColorTo(1, *chromaRenderer.frameBuffer, 0, linear);
        frameBuffer->blitColorTo(2, *chromaRenderer.frameBuffer, 1, linear);
        readPlane(*frameBuffer, 0, 0);
        readPlane(*chromaRenderer.frameBuffer, 0, 1);
        readPlane(*chromaRenderer.frameBuffer, 1, 2);
        for (int i = 0; i < 3; ++i)
            planes.push_back(cpuBuffers[static_cast<size_t>(i)].get());
        return planes;
    }
    const int outputs = std::min(static_cast<int>(mainRenderer.outputTextures.size()), numPlanes);
    for (int i = 0; i < outputs; ++i)
    {
        readPlane(*frameBuffer, i, i);
        planes.push_back(cpuBuffers[static_cast<size_t>(i)].get());
    }
    return planes;
}

void TexturePixelEncoder::readPlane(graphics::FrameBuffer& frameBuffer, int attachment, int plane)
{
    graphics::Color2dBuffer& target = *cpuBuffers[static_cast<size_t>(plane)];
    if (target.getPixelFormat().isCompressed())
    {
        // The driver compresses while copying into the transfer buffer.
        if (transferBuffer && frameBuffer.copyToPixelBuffer(attachment, *transferBuffer, 0))
            transferBuffer->downloadTo(target);
        return;
    }
    if (graphics::Pixel2dBuffer* attached = frameBuffer.getRenderTargetPixel2dBuffer(attachment))
        attached->downloadTo(target);
}

graphics::OwnedColor2dBuffer* readBackTexture(graphics::GraphicsContext* context, Texture& texture,
                                              const glm::ivec2& size, bool withAlpha, juce::String& errorText)
{
    const graphics::PixelFormat format = graphics::PixelFormat::createStandard(withAlpha);
    std::unique_ptr<graphics::OwnedColor2dBuffer> result;
    {
        const std::unique_ptr<TexturePixelEncoder> encoder =
            TexturePixelEncoder::create(context, format, size.x, size.y);
        const std::vector<graphics::Color2dBuffer*> planes =
            encoder != nullptr ? encoder->encode(texture) : std::vector<graphics::Color2dBuffer*>();
        if (!planes.empty() && planes.front() != nullptr)
        {
            const graphics::Color2dBuffer& encoded = *planes.front();
            result = std::make_unique<graphics::OwnedColor2dBuffer>(format, encoded.getWidth(), encoded.getHeight());
            if (!encoded.copyTo(*result, false))
                result.reset();
        }
    }
    if (result == nullptr)
        errorText = "Could not encode texture";
    return result.release();
}

juce::Image encodeTextureToImage(graphics::GraphicsContext* context, Texture& texture, const glm::vec2& size,
                                 bool withAlpha, juce::String& errorText)
{
    const std::unique_ptr<graphics::OwnedColor2dBuffer> read(readBackTexture(
        context, texture, glm::ivec2(truncatedPixels(size.x), truncatedPixels(size.y)), withAlpha, errorText));
    if (read == nullptr)
        return {};
    juce::Image image = graphics::Color2dBuffer::copyToJuceImage(*read);
    if (image.isNull())
        errorText = "Could not encode texture";
    return image;
}

graphics::OwnedColor2dBuffer* ContextTextureReadBack::readBackTexture(const glm::ivec2& size, juce::String& errorText)
{
    return kavel::readBackTexture(context, texture, size, withAlpha, errorText);
}
} // namespace kavel
