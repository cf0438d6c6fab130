#pragma once

#include <graphics/GLEntryPoints.h>
#include <graphics/MultiContextObjectPool.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace graphics
{
// The frame buffer object of one native context. Its attachments are made
// by the frame buffer that uses it, the first time it binds there.
class GLNativeFrameBuffer
{
public:
    GLNativeFrameBuffer() = default;
    GLNativeFrameBuffer(const GLNativeFrameBuffer&) = delete;
    GLNativeFrameBuffer& operator=(const GLNativeFrameBuffer&) = delete;

    // Deletes the frame buffer object; functions must be those of its context.
    void destroy(GLFunctions& functions);

    GLuint framebuffer = 0;
    bool attached = false;
};

// A frame buffer usable on every native context: each gets its own frame
// buffer object from the pool, made on first use.
class GLMultiContextFrameBuffer : public std::enable_shared_from_this<GLMultiContextFrameBuffer>
{
public:
    GLMultiContextFrameBuffer(const juce::String& name, MultiContextFrameBufferPool& pool);

    const juce::String& getName() const noexcept { return name; }
    // None when no frame buffer object can be made.
    GLNativeFrameBuffer* getNativeFrameBuffer(GLFunctions* functions);

private:
    const juce::String name;
    MultiContextFrameBufferPool& pool;
};
} // namespace graphics
