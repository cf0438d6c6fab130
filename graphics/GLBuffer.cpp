#include <graphics/GLBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsEnumerations.h>

namespace graphics
{
GLBuffer::GLBuffer(GLObjectDeleterPtr objectDeleter, const juce::String& bufferName)
    : deleter(std::move(objectDeleter)), name(bufferName)
{
}

GLBuffer::~GLBuffer()
{
    if (deleter == nullptr)
        return;
    // The view goes first: it holds on to the buffer's storage.
    if (bufferTexture != 0)
        deleter->deleteObject(GLObjectDeleter::Kind::texture, bufferTexture);
    deleter->deleteObject(GLObjectDeleter::Kind::buffer, buffer);
}

GLuint GLBuffer::bind(GLFunctions& functions) const
{
    const GLenum target = getGLBufferTarget(type);
    // The index binding belongs to the bound vertex array, so the table's
    // record of it cannot be trusted across vertex arrays.
    if (target == GL_ELEMENT_ARRAY_BUFFER)
    {
        GLint previous = 0;
        functions.getIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous);
        functions.bindBufferUncached(target, buffer);
        return static_cast<GLuint>(previous);
    }
    const GLuint previous = functions.getBufferBinding(getGLBufferBindingQuery(type));
    functions.bindBuffer(target, buffer);
    return previous;
}

void GLBuffer::restoreBinding(GLFunctions& functions, GLuint previous) const
{
    const GLenum target = getGLBufferTarget(type);
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        functions.bindBufferUncached(target, previous);
    else
        functions.bindBuffer(target, previous);
}

bool GLBuffer::allocate(GLFunctions& functions, uint64_t byteSize, const void* data, int32_t bufferType,
                        int32_t bufferUsage)
{
    type = bufferType;
    usage = bufferUsage;
    if (buffer == 0)
        functions.genBuffers(1, &buffer);
    if (buffer == 0)
        return false;
    functions.drainErrors();
    const GLuint previous = bind(functions);
    functions.bufferData(getGLBufferTarget(type), static_cast<GLsizeiptr>(byteSize), data, getGLBufferUsage(usage));
    restoreBinding(functions, previous);
    if (functions.hasErrorQueued(GL_OUT_OF_MEMORY))
    {
        size = 0;
        return false;
    }
    size = byteSize;
    return true;
}

bool GLBuffer::upload(GLFunctions& functions, uint64_t byteSize, const void* data)
{
    if (buffer == 0 || byteSize != size || data == nullptr)
        return allocate(functions, byteSize, data, type, usage);
    const GLuint previous = bind(functions);
    functions.bufferSubData(getGLBufferTarget(type), 0, static_cast<GLsizeiptr>(byteSize), data);
    restoreBinding(functions, previous);
    return true;
}

GLuint GLBuffer::getBufferTexture(GLFunctions& functions, GLenum internalFormat)
{
    if (buffer == 0)
        return 0;
    const bool created = bufferTexture == 0;
    if (created)
        functions.genTextures(1, &bufferTexture);
    if (bufferTexture == 0)
        return 0;
    // The view follows the buffer object through reallocations of its
    // storage; only a new format needs it attached again.
    if (created || bufferTextureFormat != internalFormat)
    {
        GLTextureBindingCache& bindings = functions.getTextureBindings(GLFunctions::TextureTarget::textureBuffer);
        const GLuint previous = bindings.getBoundTexture();
        if (previous != bufferTexture)
            bindings.bindTexture(bufferTexture);
        functions.texBuffer(GL_TEXTURE_BUFFER, internalFormat, buffer);
        bufferTextureFormat = internalFormat;
        if (previous != bufferTexture)
            bindings.bindTexture(previous);
    }
    return bufferTexture;
}
} // namespace graphics
