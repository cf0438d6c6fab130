#pragma once

#include <qix/core/Class.h>

#include <KavelSDK/Graphics/PipeGraphicsOutput.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <graphics/ColorBuffer.h>

#include <qix/core/Object.h>

#include <array>
#include <cstdint>

namespace kavel
{
// The pipe output of the rendering side: the engine space makes one for
// every pipe output class asked of it. Each frame its callback draws into an
// off-screen frame buffer whose pixels are read back into the write slot's
// CPU buffer; the slot's image shares that buffer's memory, so a frame costs
// one read-back and no copy. Rendering-service thread only, but for the
// readers of the shared images.
class RenderingPipeGraphicsOutput : public PipeGraphicsOutput
{
public:
    RenderingPipeGraphicsOutput();
    ~RenderingPipeGraphicsOutput() override;

    bool create(qix::ExecutionContext& context) override;
    void destroy(qix::ExecutionContext& context) override;
    void renderFrame(graphics::GraphicsContext& context) override;

    uint32_t getNumPublishedFrames() const noexcept { return publishedFrames; }

    FrameBufferRenderer frameBufferRenderer;

private:
    // Both slots show an empty image with serial number 0 and the CPU
    // buffers go; the count of published frames stays.
    void resetSharedImages();

    std::array<qix::Ref<graphics::OwnedColor2dBuffer>, 2> cpuBuffers;
    uint32_t publishedFrames = 0;

    QIX_CLASS(RenderingPipeGraphicsOutput, PipeGraphicsOutput)
};
} // namespace kavel
