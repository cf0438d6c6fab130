#include <graphics/Color3dBuffer.h>
#include <graphics/ColorBuffer.h>
#include <graphics/GLPixelBuffers.h>
#include <graphics/TextureUploads.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/MemoryBlockDescription.h>

namespace graphics
{
GLuint createTexture(GLFunctions& functions, GLenum target, bool withMipMaps)
{
    GLuint texture = 0;
    functions.genTextures(1, &texture);
    if (texture == 0)
        return 0;
    functions.getTextureBindings(GLPixelBuffer::getCacheTarget(target)).bindTexture(texture);
    functions.texParameteri(target, GL_TEXTURE_MIN_FILTER, withMipMaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    functions.texParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (target != GL_TEXTURE_RECTANGLE)
        functions.texParameteri(target, GL_TEXTURE_MAX_LEVEL, withMipMaps ? 1000 : 0);
    return texture;
}

GLPixel1dBuffer::GLPixel1dBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture,
                                 const PixelFormat& pixelFormat, int w, int mipLevels)
    : GLTexture(name, std::move(deleter), GL_TEXTURE_1D, texture, true, pixelFormat, mipLevels), width(w)
{
}

GLPixel2dBuffer::GLPixel2dBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture, bool owned,
                                 const PixelFormat& pixelFormat, int w, int h, int mipLevels)
    : GLTexture(name, std::move(deleter), GL_TEXTURE_2D, texture, owned, pixelFormat, mipLevels), width(w), height(h)
{
}

bool GLPixel2dBuffer::downloadTo(Color2dBuffer& target)
{
    const PixelFormat& targetFormat = target.getPixelFormat();
    if (targetFormat.isCompressed())
        return downloadCompressedTo(target);
    if (target.getWidth() != width || target.getHeight() != height || gl.getTexture() == 0 || !target.hasReadableRows())
        return false;
    GLFunctions* functions = gl.getCurrentFunctions();
    if (functions == nullptr)
        return false;
    uint8_t* pixels = target.beginWrite();
    if (pixels == nullptr)
        return false;
    // The pixels go to client memory, not to a pack buffer someone left bound.
    const GLuint packBuffer = functions->getBufferBinding(GL_PIXEL_PACK_BUFFER_BINDING);
    if (packBuffer != 0)
        functions->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    const GLuint previous = gl.bind(*functions);
    {
        GLPixelStoreScope scope(*functions, true, target.getRowSize(), width, targetFormat.getBytesPerPixel());
        functions->getTexImage(GL_TEXTURE_2D, 0, targetFormat.getGLFormat(), targetFormat.getGLType(), pixels);
    }
    gl.restoreBinding(*functions, previous);
    if (packBuffer != 0)
        functions->bindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    target.endWrite(pixels);
    target.changed();
    return true;
}

bool GLPixel2dBuffer::downloadCompressedTo(Color2dBuffer& target)
{
    // The blocks as the texture stores them: only into a buffer of the same
    // compression and size with room for all of them.
    const PixelFormat& targetFormat = target.getPixelFormat();
    if (target.getWidth() != width || target.getHeight() != height || gl.getTexture() == 0
        || targetFormat.getCompression() != format.getCompression())
        return false;
    const uint64_t bytes = targetFormat.getImageSize(width, height, 0);
    if (bytes == 0 || target.getStorageSize() < bytes)
        return false;
    GLFunctions* functions = gl.getCurrentFunctions();
    if (functions == nullptr)
        return false;
    const GLuint previous = gl.bind(*functions);
    GLint stored = 0;
    functions->getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &stored);
    if (stored <= 0 || static_cast<uint64_t>(stored) > target.getStorageSize())
    {
        gl.restoreBinding(*functions, previous);
        return false;
    }
    uint8_t* pixels = target.beginWrite();
    if (pixels == nullptr)
    {
        gl.restoreBinding(*functions, previous);
        return false;
    }
    const GLuint packBuffer = functions->getBufferBinding(GL_PIXEL_PACK_BUFFER_BINDING);
    if (packBuffer != 0)
        functions->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    functions->getCompressedTexImage(GL_TEXTURE_2D, 0, pixels);
    if (packBuffer != 0)
        functions->bindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    gl.restoreBinding(*functions, previous);
    target.endWrite(pixels);
    target.changed();
    return true;
}

GLPixel3dBuffer::GLPixel3dBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture,
                                 const PixelFormat& pixelFormat, int w, int h, int d, int mipLevels)
    : GLTexture(name, std::move(deleter), GL_TEXTURE_3D, texture, true, pixelFormat, mipLevels),
      width(w),
      height(h),
      depth(d)
{
}

GLPixel2dBufferArray::GLPixel2dBufferArray(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture,
                                           const PixelFormat& pixelFormat, int w, int h, int l, int mipLevels)
    : GLTexture(name, std::move(deleter), GL_TEXTURE_2D_ARRAY, texture, true, pixelFormat, mipLevels),
      width(w),
      height(h),
      layers(l)
{
}

GLPixelCubeMapBuffer::GLPixelCubeMapBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture,
                                           const PixelFormat& pixelFormat, int faceSize, int mipLevels)
    : GLTexture(name, std::move(deleter), GL_TEXTURE_CUBE_MAP, texture, true, pixelFormat, mipLevels), size(faceSize)
{
}

GLPixelRectangleBuffer::GLPixelRectangleBuffer(const juce::String& name, GLObjectDeleterPtr deleter, GLuint texture,
                                               bool owned, const PixelFormat& pixelFormat, int w, int h)
    : GLTexture(name, std::move(deleter), GL_TEXTURE_RECTANGLE, texture, owned, pixelFormat, 0), width(w), height(h)
{
}

namespace
{
int64_t colorBytes(const ColorBuffer* buffer)
{
    return buffer != nullptr ? static_cast<int64_t>(buffer->getDataSize()) : 0;
}

void describeTexture(qix::MemoryBlockDescription* block, const PixelBuffer& texture, int64_t bytes)
{
    if (block != nullptr)
        block->addChild(new qix::MemoryBlockDescription(texture.getName(), static_cast<uint64_t>(bytes)));
}
} // namespace

GLColorPixel2dBuffer::GLColorPixel2dBuffer(GLObjectDeleterPtr deleter, GLuint texture, const Color2dBuffer& first,
                                           bool withMipMaps)
    : GLSourcedPixelBuffer(withMipMaps, first.getName(), std::move(deleter), texture, true, first.getPixelFormat(),
                           first.getWidth(), first.getHeight(), 0)
{
    if (withMipMaps)
        getMipChainSize2D(format, width, height, first.getRowSize(), true, levels);
}

void GLColorPixel2dBuffer::upload(GLFunctions& functions, const Color2dBuffer& first)
{
    if (first.getWidth() == width && first.getHeight() == height)
        texSubImage2D(functions, 0, first);
    else
    {
        width = first.getWidth();
        height = first.getHeight();
        texImage2D(functions, 0, first);
    }
}

int64_t GLColorPixel2dBuffer::getUploadSize() const
{
    return sources.empty() ? 0 : colorBytes(sources.front());
}

void GLColorPixel2dBuffer::describeMemory(qix::MemoryBlockDescription* block)
{
    int chainLevels = 0;
    describeTexture(
        block, *this,
        static_cast<int64_t>(getMipChainSize2D(format, width, height, format.getRowSize(width), mipMaps, chainLevels)));
}

GLFloat32Pixel1dBuffer::GLFloat32Pixel1dBuffer(GLObjectDeleterPtr deleter, GLuint texture, int w, bool withMipMaps)
    : GLSourcedPixelBuffer(withMipMaps, juce::String(), std::move(deleter), texture,
                           PixelFormat(PixelColorSpace::grayScale, 0, PixelSubSampling::none,
                                       qix::BufferComponentType::float32, PixelCompression::none),
                           w, 0)
{
    if (withMipMaps)
        getMipChainSize1D(format, width, true, levels);
}

void GLFloat32Pixel1dBuffer::upload(GLFunctions& functions, const qix::Buffer& first)
{
    width = static_cast<int>(first.getDataSize() / sizeof(float));
    texImage1D(functions, 0, first);
}

void GLFloat32Pixel1dBuffer::describeMemory(qix::MemoryBlockDescription* block)
{
    describeTexture(block, *this, static_cast<int64_t>(width) * 4);
}

GLColorPixel3dBuffer::GLColorPixel3dBuffer(GLObjectDeleterPtr deleter, GLuint texture, const Color3dBuffer& first,
                                           bool withMipMaps)
    : GLSourcedPixelBuffer(withMipMaps, first.getName(), std::move(deleter), texture, first.getPixelFormat(),
                           first.getWidth(), first.getHeight(), first.getDepth(), 0)
{
    if (withMipMaps)
        getMipChainSize3D(format, width, height, depth, first.getRowSize(), first.getSliceSize(), true, levels);
}

void GLColorPixel3dBuffer::upload(GLFunctions& functions, const Color3dBuffer& first)
{
    width = first.getWidth();
    height = first.getHeight();
    depth = first.getDepth();
    texImage3D(functions, 0, first);
}

int64_t GLColorPixel3dBuffer::getUploadSize() const
{
    return sources.empty() ? 0 : colorBytes(sources.front());
}

void GLColorPixel3dBuffer::describeMemory(qix::MemoryBlockDescription* block)
{
    describeTexture(block, *this, getUploadSize());
}

GLColorPixelCubeMapBuffer::GLColorPixelCubeMapBuffer(GLObjectDeleterPtr deleter, GLuint texture,
                                                     const std::array<Color2dBuffer*, 6>& cubeFaces, bool withMipMaps)
    : GLPixelCubeMapBuffer(cubeFaces[0]->getName(), std::move(deleter), texture, cubeFaces[0]->getPixelFormat(),
                           cubeFaces[0]->getWidth(), 0),
      faces(cubeFaces)
{
    GLFunctions* functions = gl.getCurrentFunctions();
    if (functions == nullptr)
        return;
    const GLuint previous = gl.bind(*functions);
    allocateCubeMapFaces(*functions, 0, size, format);
    for (size_t face = 0; face < faces.size(); ++face)
        if (faces[face] != nullptr && faces[face]->getWidth() == size && faces[face]->getHeight() == size)
            texSubImage2D(*functions, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, *faces[face]);
    if (withMipMaps)
    {
        generateMipmaps(*functions, GL_TEXTURE_CUBE_MAP, 0);
        int chainLevels = 0;
        getMipChainSize2D(format, size, size, format.getRowSize(size), true, chainLevels);
        levels = chainLevels;
    }
    gl.restoreBinding(*functions, previous);
}

int64_t GLColorPixelCubeMapBuffer::getUploadSize() const
{
    int64_t total = 0;
    for (const Color2dBuffer* face : faces)
        total += colorBytes(face);
    return total;
}

void GLColorPixelCubeMapBuffer::describeMemory(qix::MemoryBlockDescription* block)
{
    describeTexture(block, *this, getUploadSize());
}
} // namespace graphics
