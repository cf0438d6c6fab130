#include <graphics/GLBufferAdapter.h>
#include <graphics/GLBufferManager.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsEnumerations.h>

namespace graphics
{
GLBufferAdapter::GLBufferAdapter(GLBufferManager* manager, const juce::String& name, const qix::BufferLayout* given)
    : buffer(manager != nullptr ? std::make_shared<GLBuffer>(manager->getDeleter(), name) : nullptr)
{
    if (given != nullptr)
    {
        given->copyTo(layout);
        layoutGiven = true;
    }
}

bool GLBufferAdapter::allocate(uint64_t byteSize, const void* data, int32_t type, int32_t usage)
{
    if (buffer == nullptr)
        return false;
    GLFunctions* functions = buffer->getDeleter()->getCurrentFunctions();
    if (functions == nullptr)
        return false;
    return buffer->allocate(*functions, byteSize, data, type, usage);
}

void* GLBufferAdapter::map(GLbitfield access) const
{
    if (buffer == nullptr || buffer->getSize() == 0 || mapped)
        return nullptr;
    GLFunctions* functions = buffer->getDeleter()->getCurrentFunctions();
    if (functions == nullptr)
        return nullptr;
    previousBinding = buffer->bind(*functions);
    void* address = functions->mapBufferRange(getGLBufferTarget(buffer->getType()), 0,
                                              static_cast<GLsizeiptr>(buffer->getSize()), access);
    if (address == nullptr)
    {
        buffer->restoreBinding(*functions, previousBinding);
        return nullptr;
    }
    mapped = true;
    return address;
}

bool GLBufferAdapter::unmap() const
{
    if (!mapped)
        return false;
    GLFunctions* functions = buffer->getDeleter()->getCurrentFunctions();
    if (functions == nullptr)
        return false;
    // The mapping ends with the same binding it began with.
    buffer->bind(*functions);
    const bool kept = functions->unmapBuffer(getGLBufferTarget(buffer->getType())) == GL_TRUE;
    buffer->restoreBinding(*functions, previousBinding);
    mapped = false;
    return kept;
}

const void* GLBufferAdapter::beginRead() const
{
    return map(GL_MAP_READ_BIT);
}

bool GLBufferAdapter::endRead() const
{
    return unmap();
}

void* GLBufferAdapter::beginReadWrite()
{
    return map(GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
}

bool GLBufferAdapter::endReadWrite()
{
    return unmap();
}

void* GLBufferAdapter::beginWrite()
{
    return map(GL_MAP_WRITE_BIT);
}
} // namespace graphics
