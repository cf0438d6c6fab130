#pragma once

#include <graphics/GLPixelBuffer.h>
#include <graphics/GraphicsContextObject.h>
#include <graphics/PixelBuffer.h>
#include <graphics/TextureUploads.h>

#include <array>
#include <utility>
#include <vector>

namespace qix
{
class Buffer;
}

namespace graphics
{
class Color2dBuffer;
class Color3dBuffer;

// The parts every OpenGL texture class shares.
template <class Base>
class GLTexture : public Base
{
public:
    GLTexture(const juce::String& name, GLObjectDeleterPtr deleter, GLenum target, GLuint texture, bool owned,
              const PixelFormat& pixelFormat, int mipMapLevels)
        : Base(name), gl(std::move(deleter), target, texture, owned), levels(mipMapLevels)
    {
        pixelFormat.copyTo(format);
    }

    const PixelFormat& getPixelFormat() const override { return format; }
    uint32_t getTextureId() const override { return gl.getTexture(); }
    bool hasMipMaps() const override { return levels > 0; }
    int32_t getNumMipMapLevels() const override { return levels; }
    GLPixelBuffer* getGLPixelBuffer() override { return &gl; }

protected:
    GLPixelBuffer gl;
    PixelFormat format;
    int32_t levels;
};

class GLPixel1dBuffer : public GLTexture<Pixel1dBuffer>
{
public:
    GLPixel1dBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture, const PixelFormat& format,
                    int width, int levels);
    int getWidth() const override { return width; }

protected:
    int width;
};

class GLPixel2dBuffer : public GLTexture<Pixel2dBuffer>
{
public:
    GLPixel2dBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture, bool owned,
                    const PixelFormat& format, int width, int height, int levels);
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    bool downloadTo(Color2dBuffer& target) override;

protected:
    int width, height;

private:
    bool downloadCompressedTo(Color2dBuffer& target);
};

class GLPixel3dBuffer : public GLTexture<Pixel3dBuffer>
{
public:
    GLPixel3dBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture, const PixelFormat& format,
                    int width, int height, int depth, int levels);
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getDepth() const override { return depth; }

protected:
    int width, height, depth;
};

class GLPixel2dBufferArray : public GLTexture<Pixel2dBufferArray>
{
public:
    GLPixel2dBufferArray(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture,
                         const PixelFormat& format, int width, int height, int layers, int levels);
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getNumLayers() const override { return layers; }

private:
    int width, height, layers;
};

class GLPixelCubeMapBuffer : public GLTexture<PixelCubeMapBuffer>
{
public:
    GLPixelCubeMapBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture,
                         const PixelFormat& format, int size, int levels);
    int getSize() const override { return size; }

protected:
    int size;
};

class GLPixelRectangleBuffer : public GLTexture<PixelRectangleBuffer>
{
public:
    GLPixelRectangleBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture, bool owned,
                           const PixelFormat& format, int width, int height);
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }

private:
    int width, height;
};

// Makes a texture of the target on the current context, bound on the active
// unit, with linear filters (mipmapped ones when asked); 0 on failure.
GLuint createTexture(GLFunctions& functions, GLenum target, bool withMipMaps);

// Textures that show CPU buffers. Their pixels are uploaded when they are
// made or pointed at other buffers, on the context current then, so no
// upload is ever left pending; they still pass through the upload manager,
// which drops them at once. Releasing one detaches it from its sources.
template <class Texture, class Source>
class GLSourcedPixelBuffer : public Texture, public GLUploadableObject
{
public:
    // Uploads the first source (with its mipmaps when asked); an empty list
    // detaches.
    void setSources(const std::vector<Source*>& buffers)
    {
        sources = buffers;
        if (sources.empty() || sources.front() == nullptr)
            return;
        GLFunctions* functions = this->gl.getCurrentFunctions();
        if (functions == nullptr)
            return;
        const GLuint previous = this->gl.bind(*functions);
        upload(*functions, *sources.front());
        if (mipMaps)
            generateMipmaps(*functions, this->gl.getTarget(), 0);
        this->gl.restoreBinding(*functions, previous);
    }
    const std::vector<Source*>& getSources() const noexcept { return sources; }

    void releaseGraphicsResources() override { sources.clear(); }
    bool hasPendingUpload() const override { return false; }
    void cancelUpload() override {}
    qix::Object* getSharedObject() override { return this; }

protected:
    template <class... TextureArguments>
    explicit GLSourcedPixelBuffer(bool withMipMaps, TextureArguments&&... arguments)
        : Texture(std::forward<TextureArguments>(arguments)...), mipMaps(withMipMaps)
    {
    }
    // Sends the first source's pixels to the texture, bound on the active unit.
    virtual void upload(GLFunctions& functions, const Source& first) = 0;

    std::vector<Source*> sources;
    const bool mipMaps;
};

class GLColorPixel2dBuffer : public GLSourcedPixelBuffer<GLPixel2dBuffer, Color2dBuffer>
{
public:
    GLColorPixel2dBuffer(GLObjectDeleterPtr deleter, GLuint texture, const Color2dBuffer& first, bool withMipMaps);
    void describeMemory(qix::MemoryBlockDescription* block) override;
    int64_t getUploadSize() const override;

private:
    void upload(GLFunctions& functions, const Color2dBuffer& first) override;
};

class GLFloat32Pixel1dBuffer : public GLSourcedPixelBuffer<GLPixel1dBuffer, qix::Buffer>
{
public:
    GLFloat32Pixel1dBuffer(GLObjectDeleterPtr deleter, GLuint texture, int width, bool withMipMaps);
    void describeMemory(qix::MemoryBlockDescription* block) override;
    int64_t getUploadSize() const override { return static_cast<int64_t>(width) * 4; }

private:
    void upload(GLFunctions& functions, const qix::Buffer& first) override;
};

class GLColorPixel3dBuffer : public GLSourcedPixelBuffer<GLPixel3dBuffer, Color3dBuffer>
{
public:
    GLColorPixel3dBuffer(GLObjectDeleterPtr deleter, GLuint texture, const Color3dBuffer& first, bool withMipMaps);
    void describeMemory(qix::MemoryBlockDescription* block) override;
    int64_t getUploadSize() const override;

private:
    void upload(GLFunctions& functions, const Color3dBuffer& first) override;
};

class GLColorPixelCubeMapBuffer : public GLPixelCubeMapBuffer, public GLUploadableObject
{
public:
    GLColorPixelCubeMapBuffer(GLObjectDeleterPtr deleter, GLuint texture, const std::array<Color2dBuffer*, 6>& faces,
                              bool withMipMaps);

    void releaseGraphicsResources() override { faces.fill(nullptr); }
    void describeMemory(qix::MemoryBlockDescription* block) override;
    bool hasPendingUpload() const override { return false; }
    void cancelUpload() override {}
    int64_t getUploadSize() const override;
    qix::Object* getSharedObject() override { return this; }

private:
    std::array<Color2dBuffer*, 6> faces;
};
} // namespace graphics
