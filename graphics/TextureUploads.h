#pragma once

#include <graphics/GLEntryPoints.h>

#include <cstdint>

namespace qix
{
class Buffer;
}

namespace graphics
{
class Color2dBuffer;
class Color3dBuffer;
class GLFunctions;
class PixelFormat;

// Sets the pack or unpack alignment and row length a transfer needs and puts
// them back at its end, through the table's cached values: the alignment is
// the largest of 8, 4 and 2 that divides the row bytes (1 for odd ones), and
// the row length is set only when the rows hold more pixels than the width.
class GLPixelStoreScope
{
public:
    GLPixelStoreScope(GLFunctions& table, bool packing, int64_t rowBytes, int width, uint64_t bytesPerPixel);
    ~GLPixelStoreScope();
    GLPixelStoreScope(const GLPixelStoreScope&) = delete;
    GLPixelStoreScope& operator=(const GLPixelStoreScope&) = delete;

    static GLint getAlignmentFor(int64_t rowBytes);

private:
    GLFunctions& table;
    const bool packing;
    GLint savedAlignment = 0;
    GLint savedRowLength = 0;
    bool rowLengthChanged = false;
};

// Uploads on the table of the current context. Compressed formats go through
// the compressed calls with the data size; the 1D forms and the 3D sub-image
// form do nothing for them. Each answers true: OpenGL's own errors show in
// the graphics context's checks.
bool texImage1D(GLFunctions& table, GLenum target, GLint level, int width, const PixelFormat& format, const void* data);
bool texImage2D(GLFunctions& table, GLenum target, GLint level, int width, int height, int64_t rowBytes,
                const PixelFormat& format, uint64_t dataSize, const void* data);
bool texImage3D(GLFunctions& table, GLenum target, GLint level, int width, int height, int depth, int64_t rowBytes,
                const PixelFormat& format, uint64_t dataSize, const void* data);
bool texSubImage1D(GLFunctions& table, GLenum target, GLint level, int x, int width, const PixelFormat& format,
                   const void* data);
bool texSubImage2D(GLFunctions& table, GLenum target, GLint level, int x, int y, int width, int height,
                   int64_t rowBytes, const PixelFormat& format, uint64_t dataSize, const void* data);
bool texSubImage3D(GLFunctions& table, GLenum target, GLint level, int x, int y, int z, int width, int height,
                   int depth, int64_t rowBytes, const PixelFormat& format, const void* data);
// Storage for the six faces of the bound cube map, without data.
bool allocateCubeMapFaces(GLFunctions& table, GLint level, int size, const PixelFormat& format);

// CPU colour buffers: the whole image to GL_TEXTURE_2D, or the image at the
// origin of GL_TEXTURE_2D or of the given target (a cube-map face); a 3D
// buffer to GL_TEXTURE_3D. The buffer is read between its begin and end.
bool texImage2D(GLFunctions& table, GLint level, const Color2dBuffer& buffer);
bool texSubImage2D(GLFunctions& table, GLint level, const Color2dBuffer& buffer);
bool texSubImage2D(GLFunctions& table, GLenum target, GLint level, const Color2dBuffer& buffer);
bool texImage3D(GLFunctions& table, GLint level, const Color3dBuffer& buffer);
// A buffer of 32-bit floats to GL_TEXTURE_1D, one red texel per element.
bool texImage1D(GLFunctions& table, GLint level, const qix::Buffer& floats);

// Generates the levels above baseLevel from it.
void generateMipmaps(GLFunctions& table, GLenum target, GLint baseLevel);

// Bytes of an image and, with mipmaps, of every smaller level; levels counts
// the levels added beyond the first.
uint64_t getMipChainSize1D(const PixelFormat& format, int width, bool withMipMaps, int& levels);
uint64_t getMipChainSize2D(const PixelFormat& format, int width, int height, int64_t rowBytes, bool withMipMaps,
                           int& levels);
uint64_t getMipChainSize3D(const PixelFormat& format, int width, int height, int depth, int64_t rowBytes,
                           int64_t sliceBytes, bool withMipMaps, int& levels);
} // namespace graphics
