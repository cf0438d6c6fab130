#pragma once

#include <graphics/FrameBuffer.h>
#include <graphics/FrameBufferParameters.h>

namespace graphics
{
class GLFrameBuffer;
class GLGraphicsContext;

// Renders into a multisampled frame buffer and resolves into single-sampled
// targets when unbound; both are lent by the context's frame-buffer pool.
class GLResampledFrameBuffer : public FrameBuffer
{
public:
    GLResampledFrameBuffer(GLGraphicsContext* context, const juce::String& name);
    ~GLResampledFrameBuffer() override;

    bool initialize(const FrameBufferParameters& parameters, juce::String& message);
    // Gives the lent frame buffers back.
    void release();

    bool bind() override;
    void unbind() override;
    const FrameBufferParameters& getParameters() const override { return parameters; }
    int getNumRenderTargets() const override;
    Pixel2dBuffer* getRenderTargetPixel2dBuffer(int index) const override;
    PixelCubeMapBuffer* getRenderTargetPixelCubeMapBuffer(int index) const override;
    bool downloadTo(Color2dBuffer& target, int renderTarget = 0) override;
    void blitColorTo(int sourceRenderTarget, FrameBuffer& target, int targetRenderTarget, int32_t filter) override;
    void blitDepthTo(FrameBuffer& target) override;
    bool copyToPixelBuffer(int renderTarget, Pixel2dBuffer& target, int level) override;

    // What a blit into this frame buffer writes: the single-sampled targets
    // its readers sample. None before initialisation.
    GLFrameBuffer* getResolvedFrameBuffer() const noexcept { return resolved; }

private:
    GLGraphicsContext* const context;
    FrameBufferParameters parameters;
    GLFrameBuffer* multisampled = nullptr;
    GLFrameBuffer* resolved = nullptr;
};
} // namespace graphics
