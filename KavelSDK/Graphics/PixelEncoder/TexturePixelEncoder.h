#pragma once

#include <KavelSDK/Graphics/PixelEncoder/EncoderFragmentShader.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Renderer/TextureReadBack.h>

#include <graphics/ColorBuffer.h>
#include <graphics/PixelBuffer.h>

#include <juce_graphics/juce_graphics.h>

#include <glm/vec2.hpp>

#include <array>
#include <memory>
#include <vector>

namespace graphics
{
class GraphicsContext;
class PixelFormat;
} // namespace graphics

namespace kavel
{
class Texture;

// Reads textures back into CPU buffers in the sample layout of one pixel
// format and size: one full-target pass of the format's encoder shader, then
// one buffer per plane. Made once per (context, format, size) and reused for
// every frame; the buffers it answers are its own and are overwritten by its
// next encode. Only on the thread where the context is current.
class TexturePixelEncoder
{
public:
    // None without a context.
    static std::unique_ptr<TexturePixelEncoder> create(graphics::GraphicsContext* context,
                                                       const graphics::PixelFormat& format, int width, int height);
    // Releases both renderers' frame buffers, then drops the transfer buffer,
    // the CPU buffers and the shader before the renderers go.
    ~TexturePixelEncoder();
    TexturePixelEncoder(const TexturePixelEncoder&) = delete;
    TexturePixelEncoder& operator=(const TexturePixelEncoder&) = delete;

    // One buffer per plane, in plane order; empty when the format has no
    // encoder or the frame buffer cannot be bound. A plane that cannot be
    // read keeps what its buffer held.
    std::vector<graphics::Color2dBuffer*> encode(Texture& texture);
    glm::ivec2 getResolution() const;

    // The chosen shader; none for planar formats of other than three or four
    // planes.
    EncoderFragmentShader* getShader() const noexcept { return shader.get(); }

private:
    TexturePixelEncoder() = default;
    void readPlane(graphics::FrameBuffer& frameBuffer, int attachment, int plane);

    FrameBufferRenderer mainRenderer;
    // Sub-sampled planar formats only: the chroma planes reduced by a
    // filtered blit.
    FrameBufferRenderer chromaRenderer;
    qix::Ref<EncoderFragmentShader> shader;
    std::array<qix::Ref<graphics::Color2dBuffer>, 4> cpuBuffers;
    int numPlanes = 0;
    // Compressed formats only: the texture the driver compresses into.
    qix::Ref<graphics::Pixel2dBuffer> transferBuffer;
};

// The texture at the size in the standard 8-bit format (bgra with alpha, rgb
// without, premultiplied, bottom to top), as a CPU buffer the caller
// deletes; none, with the error text "Could not encode texture", when it
// cannot be encoded.
graphics::OwnedColor2dBuffer* readBackTexture(graphics::GraphicsContext* context, Texture& texture,
                                              const glm::ivec2& size, bool withAlpha, juce::String& errorText);

// The same read-back as an image (32-bit with alpha, 24-bit without), top
// row first; an empty image and the error text "Could not encode texture"
// when it cannot be encoded.
juce::Image encodeTextureToImage(graphics::GraphicsContext* context, Texture& texture, const glm::vec2& size,
                                 bool withAlpha, juce::String& errorText);

// A texture of a graphics context read back through a pixel encoder, with
// alpha or without.
class ContextTextureReadBack : public TextureReadBack
{
public:
    ContextTextureReadBack(graphics::GraphicsContext* graphicsContext, Texture& readTexture, bool keepAlpha)
        : context(graphicsContext), texture(readTexture), withAlpha(keepAlpha)
    {
    }

    graphics::OwnedColor2dBuffer* readBackTexture(const glm::ivec2& size, juce::String& errorText) override;

private:
    graphics::GraphicsContext* context;
    Texture& texture;
    bool withAlpha;
};
} // namespace kavel
