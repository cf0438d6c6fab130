#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

namespace kavel
{
class DepthMap;
class GraphicsRenderer;
class Texture;
class VideoRasterizer;

// A step of an output's processing chain: takes the rasterized picture and
// answers the texture to show instead.
class VideoPostProcessor : public Element
{
public:
    virtual Texture* process(VideoRasterizer& rasterizer, Texture* color, DepthMap* depth) = 0;

    QIX_CLASS(VideoPostProcessor, Element, .abstract = true)
};

// A post-processor that draws into a render target of its own, made on its
// first use and kept for its lifetime. Whatever keeps it from drawing (no
// graphics context, an empty canvas, a frame buffer that cannot be bound)
// lets the picture through unchanged.
class RenderedVideoPostProcessor : public VideoPostProcessor
{
public:
    FrameBufferRenderer frameBufferRenderer;
    bool isReady = false;

    Texture* process(VideoRasterizer& rasterizer, Texture* color, DepthMap* depth) override;
    // Draws into the bound render target, sized as the rasterizer's canvas.
    virtual void render(GraphicsRenderer& renderer, VideoRasterizer& rasterizer, Texture* texture) = 0;

    QIX_CLASS(RenderedVideoPostProcessor, VideoPostProcessor, .abstract = true)

private:
    void prepare();
};

// The picture with green lines through the pixel under the pointer of the
// enclosing processor composition, a green frame around the output and a
// cyan dot on the pointer's pixel.
class MouseCrossVideoPostProcessor : public RenderedVideoPostProcessor
{
public:
    void render(GraphicsRenderer& renderer, VideoRasterizer& rasterizer, Texture* texture) override;
    // Moves with the pointer, so that the output renders again.
    uint64_t getChangeCount() const override;

    QIX_CLASS(MouseCrossVideoPostProcessor, RenderedVideoPostProcessor)
};
} // namespace kavel
