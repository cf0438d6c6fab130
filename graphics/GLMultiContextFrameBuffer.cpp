#include <graphics/GLFunctions.h>
#include <graphics/GLMultiContextFrameBuffer.h>

namespace graphics
{
void GLNativeFrameBuffer::destroy(GLFunctions& functions)
{
    if (framebuffer != 0)
        functions.deleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
    attached = false;
}

GLMultiContextFrameBuffer::GLMultiContextFrameBuffer(const juce::String& bufferName, MultiContextFrameBufferPool& owner)
    : name(bufferName), pool(owner)
{
}

GLNativeFrameBuffer* GLMultiContextFrameBuffer::getNativeFrameBuffer(GLFunctions* functions)
{
    if (functions == nullptr)
        return nullptr;
    GLNativeFrameBuffer* native = pool.get(functions, *this);
    if (native->framebuffer == 0)
        functions->genFramebuffers(1, &native->framebuffer);
    return native->framebuffer != 0 ? native : nullptr;
}
} // namespace graphics
