#pragma once

#include <graphics/GLBuffer.h>

#include <qix/containers/Buffer.h>

#include <memory>

namespace graphics
{
class GLBufferManager;

// A CPU-side view of a buffer that lives on the graphics card: reads and
// writes map the buffer, which needs a context of its share group current.
class GLBufferAdapter : public qix::Buffer
{
public:
    GLBufferAdapter() = default;
    GLBufferAdapter(GLBufferManager* manager, const juce::String& name, const qix::BufferLayout* layout);

    // Allocates the storage with the data; false when OpenGL ran out of
    // memory or no context is current.
    bool allocate(uint64_t byteSize, const void* data, int32_t type, int32_t usage);

    const std::shared_ptr<GLBuffer>& getGLBuffer() const noexcept { return buffer; }
    bool hasLayout() const noexcept { return layoutGiven; }
    const qix::BufferLayout& getLayout() const noexcept { return layout; }

    uint64_t getDataSize() const override { return buffer != nullptr ? buffer->getSize() : 0; }
    const void* beginRead() const override;
    bool endRead() const override;
    void* beginReadWrite() override;
    bool endReadWrite() override;
    void* beginWrite() override;

private:
    void* map(GLbitfield access) const;
    bool unmap() const;

    std::shared_ptr<GLBuffer> buffer;
    qix::BufferLayout layout;
    bool layoutGiven = false;
    mutable GLuint previousBinding = 0;
    mutable bool mapped = false;

    QIX_CLASS(GLBufferAdapter, qix::Buffer)
};
} // namespace graphics
