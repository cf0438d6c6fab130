#include <graphics/GLColor2dBuffer.h>
#include <graphics/GLFunctions.h>

namespace graphics
{
GLColor2dBuffer::GLColor2dBuffer(GLObjectDeleterPtr deleter, const PixelFormat& pixelFormat, int w, int h, int row,
                                 bool reallocate, int32_t usage)
    : width(w),
      height(h),
      rowSize(row),
      reallocateOnWrite(reallocate),
      pack(usage == BufferUsage::staticRead || usage == BufferUsage::dynamicRead),
      buffer(std::make_shared<GLBuffer>(deleter, "GLColor2dBuffer"))
{
    pixelFormat.copyTo(format);
    if (GLFunctions* functions = deleter != nullptr ? deleter->getCurrentFunctions() : nullptr)
    {
        const uint64_t bytes = format.getImageSize(width, height, rowSize);
        buffer->allocate(*functions, bytes, nullptr, pack ? BufferType::pixelDownload : BufferType::pixelUpload, usage);
    }
}

uint8_t* GLColor2dBuffer::map(GLbitfield access) const
{
    GLFunctions* functions = buffer->getDeleter() != nullptr ? buffer->getDeleter()->getCurrentFunctions() : nullptr;
    if (functions == nullptr || buffer->getGLName() == 0 || buffer->getSize() == 0)
        return nullptr;
    lock.enter();
    // A nested access of the same thread shares the mapping.
    if (mapDepth > 0)
    {
        ++mapDepth;
        return mapped;
    }
    previousBinding = buffer->bind(*functions);
    const GLenum target = getGLBufferTarget(buffer->getType());
    mapped =
        static_cast<uint8_t*>(functions->mapBufferRange(target, 0, static_cast<GLsizeiptr>(buffer->getSize()), access));
    if (mapped == nullptr)
    {
        buffer->restoreBinding(*functions, previousBinding);
        lock.exit();
        return nullptr;
    }
    mapDepth = 1;
    return mapped;
}

bool GLColor2dBuffer::unmap() const
{
    if (mapDepth == 0)
        return false;
    if (--mapDepth > 0)
    {
        lock.exit();
        return true;
    }
    GLFunctions* functions = buffer->getDeleter()->getCurrentFunctions();
    bool kept = false;
    if (functions != nullptr)
    {
        buffer->bind(*functions);
        kept = functions->unmapBuffer(getGLBufferTarget(buffer->getType())) == GL_TRUE;
        buffer->restoreBinding(*functions, previousBinding);
    }
    mapped = nullptr;
    lock.exit();
    return kept;
}

const uint8_t* GLColor2dBuffer::beginRead() const
{
    return map(GL_MAP_READ_BIT);
}

bool GLColor2dBuffer::endRead(const uint8_t*) const
{
    return unmap();
}

uint8_t* GLColor2dBuffer::beginReadWrite()
{
    return map(GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
}

bool GLColor2dBuffer::endReadWrite(uint8_t*)
{
    return unmap();
}

uint8_t* GLColor2dBuffer::beginWrite()
{
    return map(reallocateOnWrite ? GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_WRITE_BIT);
}

bool GLColor2dBuffer::endWrite(uint8_t*)
{
    return unmap();
}

GLuint GLColor2dBuffer::lockAndBindForUnpack(GLFunctions& functions) const
{
    lock.enter();
    const GLuint previous = functions.getBufferBinding(GL_PIXEL_UNPACK_BUFFER_BINDING);
    functions.bindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer->getGLName());
    return previous;
}

void GLColor2dBuffer::unbindAndUnlock(GLFunctions& functions, GLuint previous) const
{
    functions.bindBuffer(GL_PIXEL_UNPACK_BUFFER, previous);
    lock.exit();
}
} // namespace graphics
