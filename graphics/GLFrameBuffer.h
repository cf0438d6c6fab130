#pragma once

#include <graphics/FrameBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLMultiContextFrameBuffer.h>
#include <graphics/GLObjectDeleter.h>
#include <graphics/GraphicsContextObject.h>
#include <graphics/PixelBuffer.h>

#include <qix/core/Object.h>

#include <array>
#include <memory>
#include <vector>

namespace graphics
{
class GLGraphicsContext;
class ReusableGraphicsContextObjectManager;

// A frame buffer whose render targets are textures (or render buffers when
// multisampled or asked for) shared by every native context; the frame
// buffer object itself is per native context, from the context's pool.
class GLFrameBuffer : public FrameBuffer, public GraphicsContextObject
{
public:
    GLFrameBuffer(GLGraphicsContext* context, ReusableGraphicsContextObjectManager* pool, const juce::String& name);
    ~GLFrameBuffer() override;

    // Makes the render targets on the current context; false with the reason
    // in message when video memory is short, a target kind is not supported
    // or OpenGL rejects the combination.
    virtual bool initialize(const FrameBufferParameters& parameters, juce::String& message);

    bool bind() override;
    void unbind() override;
    const FrameBufferParameters& getParameters() const override { return parameters; }
    int getNumRenderTargets() const override { return static_cast<int>(targets.size()); }
    Pixel2dBuffer* getRenderTargetPixel2dBuffer(int index) const override;
    PixelCubeMapBuffer* getRenderTargetPixelCubeMapBuffer(int index) const override;
    bool downloadTo(Color2dBuffer& target, int renderTarget = 0) override;
    void blitColorTo(int sourceRenderTarget, FrameBuffer& target, int targetRenderTarget, int32_t filter) override;
    void blitDepthTo(FrameBuffer& target) override;
    bool copyToPixelBuffer(int renderTarget, Pixel2dBuffer& target, int level) override;
    void drawFirstRenderTargetOnly(bool only) override;

    // The frame index of the last bind or render-target read.
    uint64_t getLastUseFrame() const noexcept { return lastUse; }
    int64_t getMemorySize() const noexcept { return memorySize; }
    bool isBound() const noexcept { return bound; }

    void releaseGraphicsResources() override;
    void describeMemory(qix::MemoryBlockDescription* block) override;

    // The frame buffer object of the native context current here, with its
    // attachments; 0 when none can be had.
    GLuint getFramebufferForCurrentContext();

protected:
    void recordUse() const;

    GLGraphicsContext* const context;
    ReusableGraphicsContextObjectManager* const pool;
    // Kept apart from the context, which may go first.
    const GLObjectDeleterPtr deleter;

private:
    struct Target
    {
        GLenum attachment = 0;
        qix::Ref<PixelBuffer> texture;
        GLuint renderbuffer = 0;
        bool color = true;
    };

    bool attach(GLFunctions& functions, GLNativeFrameBuffer& native);
    // The colour attachment of a render target; GL_NONE when there is no
    // such colour target.
    GLenum getColorAttachment(int index) const;
    bool hasDepthAttachment() const;
    // Every colour target drawn to, or only `only` when it is not GL_NONE.
    void selectDrawBuffers(GLFunctions& functions, GLenum only) const;
    bool makeTarget(GLFunctions& functions, const RenderTargetParameters& request, int colorIndex,
                    juce::String& message);

    FrameBufferParameters parameters;
    std::vector<Target> targets;
    std::shared_ptr<GLMultiContextFrameBuffer> multi;
    mutable uint64_t lastUse = 0;
    int64_t memorySize = 0;
    bool bound = false;
    GLuint previousDraw = 0, previousRead = 0;
    std::array<GLint, 4> previousViewport{};
};

// Handed out when a real frame buffer cannot be made: it has no render
// targets and binds nothing.
class DummyGLFrameBuffer : public GLFrameBuffer
{
public:
    DummyGLFrameBuffer(GLGraphicsContext* context, ReusableGraphicsContextObjectManager* pool);

    bool initialize(const FrameBufferParameters&, juce::String&) override { return true; }
    bool bind() override { return false; }
    void unbind() override {}
    bool downloadTo(Color2dBuffer&, int) override { return false; }
    void blitColorTo(int, FrameBuffer&, int, int32_t) override {}
};
} // namespace graphics
