#include <graphics/GLPixelBuffer.h>

namespace graphics
{
GLPixelBuffer::GLPixelBuffer(GLObjectDeleterPtr objectDeleter, GLenum textureTarget, GLuint name, bool ownsTexture)
    : deleter(std::move(objectDeleter)), target(textureTarget), texture(name), owned(ownsTexture)
{
}

GLPixelBuffer::~GLPixelBuffer()
{
    release();
}

GLFunctions::TextureTarget GLPixelBuffer::getCacheTarget(GLenum target)
{
    using T = GLFunctions::TextureTarget;
    switch (target)
    {
        case GL_TEXTURE_1D: return T::texture1d;
        case GL_TEXTURE_3D: return T::texture3d;
        case GL_TEXTURE_2D_ARRAY: return T::texture2dArray;
        case GL_TEXTURE_CUBE_MAP: return T::cubeMap;
        case GL_TEXTURE_RECTANGLE: return T::textureRectangle;
        default: return T::texture2d;
    }
}

GLuint GLPixelBuffer::bind(GLFunctions& functions) const
{
    GLTextureBindingCache& bindings = functions.getTextureBindings(getCacheTarget(target));
    const GLuint previous = bindings.getBoundTexture();
    if (previous != texture)
        bindings.bindTexture(texture);
    return previous;
}

void GLPixelBuffer::restoreBinding(GLFunctions& functions, GLuint previous) const
{
    GLTextureBindingCache& bindings = functions.getTextureBindings(getCacheTarget(target));
    if (bindings.getBoundTexture() != previous)
        bindings.bindTexture(previous);
}

void GLPixelBuffer::release()
{
    if (owned && deleter != nullptr)
        deleter->deleteObject(GLObjectDeleter::Kind::texture, texture);
    texture = 0;
}
} // namespace graphics
