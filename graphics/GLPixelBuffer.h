#pragma once

#include <graphics/GLFunctions.h>
#include <graphics/GLObjectDeleter.h>

namespace graphics
{
// The OpenGL texture of a pixel buffer. Textures are shared by the native
// contexts of one share group, so the same name binds everywhere; an owned
// texture is deleted with the pixel buffer (later, when released where no
// context of ours is current), a referenced one is left to its owner.
class GLPixelBuffer
{
public:
    GLPixelBuffer(GLObjectDeleterPtr deleter, GLenum target, GLuint texture, bool owned);
    ~GLPixelBuffer();
    GLPixelBuffer(const GLPixelBuffer&) = delete;
    GLPixelBuffer& operator=(const GLPixelBuffer&) = delete;

    // The texture to bind in the context whose table is given.
    GLuint getTextureName(GLFunctions& /*functions*/) const noexcept { return texture; }
    GLuint getTexture() const noexcept { return texture; }
    GLenum getTarget() const noexcept { return target; }
    bool isOwned() const noexcept { return owned; }

    // Binds on the active unit; answers the texture bound there before.
    GLuint bind(GLFunctions& functions) const;
    void restoreBinding(GLFunctions& functions, GLuint previous) const;
    // Deletes an owned texture now or later; the name becomes 0.
    void release();

    // The functions of a context of ours current on the calling thread, or none.
    GLFunctions* getCurrentFunctions() const { return deleter != nullptr ? deleter->getCurrentFunctions() : nullptr; }

    static GLFunctions::TextureTarget getCacheTarget(GLenum target);

private:
    GLObjectDeleterPtr deleter;
    const GLenum target;
    GLuint texture;
    const bool owned;
};
} // namespace graphics
