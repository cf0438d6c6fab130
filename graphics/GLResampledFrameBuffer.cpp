#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLResampledFrameBuffer.h>

namespace graphics
{
GLResampledFrameBuffer::GLResampledFrameBuffer(GLGraphicsContext* owningContext, const juce::String& name)
    : FrameBuffer(name), context(owningContext), parameters(1920, 1080)
{
}

GLResampledFrameBuffer::~GLResampledFrameBuffer()
{
    release();
}

bool GLResampledFrameBuffer::initialize(const FrameBufferParameters& requested, juce::String& message)
{
    release();
    requested.copyTo(parameters);
    FrameBufferParameters single;
    requested.copyTo(single);
    single.multiSampling.setValue(1, false);
    multisampled = context->createManagedFrameBuffer(parameters, this, getName() + " multisampled");
    resolved = context->createManagedFrameBuffer(single, this, getName());
    const auto isReal = [](GLFrameBuffer* f) {
        return f != nullptr && dynamic_cast<DummyGLFrameBuffer*>(f) == nullptr;
    };
    if (isReal(multisampled) && isReal(resolved))
        return true;
    message = "Resampled frame buffer of " + juce::String(parameters.width.getValue()) + "x"
              + juce::String(parameters.height.getValue()) + " cannot be made";
    release();
    return false;
}

void GLResampledFrameBuffer::release()
{
    if (multisampled != nullptr)
        context->releaseManagedFrameBuffer(multisampled);
    if (resolved != nullptr)
        context->releaseManagedFrameBuffer(resolved);
    multisampled = resolved = nullptr;
}

bool GLResampledFrameBuffer::bind()
{
    return multisampled != nullptr && multisampled->bind();
}

void GLResampledFrameBuffer::unbind()
{
    if (multisampled == nullptr || resolved == nullptr || !multisampled->isBound())
        return;
    GLFunctions* functions = context->getCurrentFunctions();
    const GLuint target = resolved->getFramebufferForCurrentContext();
    if (functions != nullptr && target != 0)
    {
        // One blit per colour target: a blit reads one colour buffer and
        // writes it into every draw buffer, so a single blit would copy the
        // first target into all of them.
        for (int i = 0; i < resolved->getNumRenderTargets(); ++i)
            multisampled->blitColorTo(i, *resolved, i, 0);
        if (parameters.hasDepthRenderTarget())
        {
            const int width = parameters.width.getValue();
            const int height = parameters.height.getValue();
            const GLuint previousDraw = functions->getDrawFramebuffer();
            functions->bindDrawFramebuffer(target);
            functions->blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            functions->bindDrawFramebuffer(previousDraw);
        }
    }
    multisampled->unbind();
    if (parameters.enableMipMapping.getValue() && resolved->bind())
        resolved->unbind();
}

int GLResampledFrameBuffer::getNumRenderTargets() const
{
    return resolved != nullptr ? resolved->getNumRenderTargets() : 0;
}

Pixel2dBuffer* GLResampledFrameBuffer::getRenderTargetPixel2dBuffer(int index) const
{
    return resolved != nullptr ? resolved->getRenderTargetPixel2dBuffer(index) : nullptr;
}

PixelCubeMapBuffer* GLResampledFrameBuffer::getRenderTargetPixelCubeMapBuffer(int index) const
{
    return resolved != nullptr ? resolved->getRenderTargetPixelCubeMapBuffer(index) : nullptr;
}

void GLResampledFrameBuffer::blitColorTo(int sourceRenderTarget, FrameBuffer& target, int targetRenderTarget,
                                         int32_t filter)
{
    // While drawing goes on, the latest picture is the multisampled one; it
    // reaches the resolved targets only at unbind.
    GLFrameBuffer* source = multisampled != nullptr && multisampled->isBound() ? multisampled : resolved;
    if (source != nullptr)
        source->blitColorTo(sourceRenderTarget, target, targetRenderTarget, filter);
}

void GLResampledFrameBuffer::blitDepthTo(FrameBuffer& target)
{
    GLFrameBuffer* source = multisampled != nullptr && multisampled->isBound() ? multisampled : resolved;
    if (source != nullptr)
        source->blitDepthTo(target);
}

bool GLResampledFrameBuffer::downloadTo(Color2dBuffer& target, int renderTarget)
{
    return resolved != nullptr && resolved->downloadTo(target, renderTarget);
}
bool GLResampledFrameBuffer::copyToPixelBuffer(int renderTarget, Pixel2dBuffer& target, int level)
{
    return resolved != nullptr && resolved->copyToPixelBuffer(renderTarget, target, level);
}
} // namespace graphics
