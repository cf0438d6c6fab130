#include <graphics/GLColor2dBuffer.h>
#include <graphics/TextureUploads.h>

#include <graphics/Color3dBuffer.h>
#include <graphics/ColorBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/Buffer.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace graphics
{
GLint GLPixelStoreScope::getAlignmentFor(int64_t rowBytes)
{
    if (rowBytes % 8 == 0)
        return 8;
    if (rowBytes % 4 == 0)
        return 4;
    if (rowBytes % 2 != 0)
        return 1;
    return 2;
}

GLPixelStoreScope::GLPixelStoreScope(GLFunctions& table_, bool packing_, int64_t rowBytes, int width,
                                     uint64_t bytesPerPixel)
    : table(table_), packing(packing_)
{
    savedAlignment = table.getPixelStore(GLFunctions::PixelStore::alignment, packing);
    const GLint alignment = getAlignmentFor(rowBytes);
    if (alignment != savedAlignment)
        table.pixelStore(GLFunctions::PixelStore::alignment, packing, alignment);
    const int64_t rowPixels = bytesPerPixel != 0 ? rowBytes / static_cast<int64_t>(bytesPerPixel) : width;
    if (rowPixels != width)
    {
        savedRowLength = table.getPixelStore(GLFunctions::PixelStore::rowLength, packing);
        table.pixelStore(GLFunctions::PixelStore::rowLength, packing, static_cast<GLint>(rowPixels));
        rowLengthChanged = true;
    }
}

GLPixelStoreScope::~GLPixelStoreScope()
{
    if (table.getPixelStore(GLFunctions::PixelStore::alignment, packing) != savedAlignment)
        table.pixelStore(GLFunctions::PixelStore::alignment, packing, savedAlignment);
    if (rowLengthChanged)
        table.pixelStore(GLFunctions::PixelStore::rowLength, packing, savedRowLength);
}

namespace
{
GLsizei compressedSize(uint64_t dataSize)
{
    return static_cast<GLsizei>(std::min<uint64_t>(dataSize, 0x7fffffff));
}

// Mesa's software rasterizers fill a texture from BGRA bytes, in every
// packing OpenGL offers for them, through a conversion pass that costs them
// twenty to fifty times a plain copy of RGBA bytes. There the bgra and argb
// byte formats are turned into RGBA rows on the way: the texels are the same,
// and the driver only copies. Other drivers take the BGRA forms natively.
// Pixels that come from a buffer object stay where they are.
bool uploadsAsRgbaRows(GLFunctions& table, const PixelFormat& format)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    const int64_t colorSpace = format.getColorSpace();
    return (colorSpace == PixelColorSpace::bgra || colorSpace == PixelColorSpace::argb)
           && format.getComponentType() == qix::BufferComponentType::int8 && !format.isCompressed()
           && table.isSoftwareRasterizer() && table.getBufferBinding(GL_PIXEL_UNPACK_BUFFER_BINDING) == 0;
}

void toRgbaRow(int64_t colorSpace, const uint8_t* source, uint8_t* target, int width)
{
    // One pixel as a little-endian word: bgra bytes read A R G B from the
    // top, argb bytes B G R A.
    for (int i = 0; i < width; ++i, source += 4, target += 4)
    {
        uint32_t pixel = 0;
        std::memcpy(&pixel, source, 4);
        pixel = colorSpace == PixelColorSpace::bgra
                    ? (pixel & 0xFF00FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu)
                    : (pixel >> 8) | (pixel << 24);
        std::memcpy(target, &pixel, 4);
    }
}

// Converts rows of a slice into a band small enough to stay in the cache
// until the driver has copied it, and hands each band on as packed RGBA rows:
// upload (first row, row count, bytes).
template <class Upload>
void uploadRgbaBands(GLFunctions& table, const PixelFormat& format, int width, int height, int64_t rowBytes,
                     const uint8_t* pixels, Upload&& upload)
{
    constexpr int64_t bandBytes = 256 * 1024;
    const int64_t packedRow = int64_t{width} * 4;
    const int bandRows = static_cast<int>(std::clamp<int64_t>(bandBytes / std::max<int64_t>(packedRow, 1), 1, height));
    thread_local std::vector<uint8_t> band;
    band.resize(static_cast<size_t>(bandRows * packedRow));
    GLPixelStoreScope scope(table, false, packedRow, width, 4);
    for (int first = 0; first < height; first += bandRows)
    {
        const int rows = std::min(bandRows, height - first);
        for (int row = 0; row < rows; ++row)
            toRgbaRow(format.getColorSpace(), pixels + (first + row) * rowBytes, band.data() + row * packedRow, width);
        upload(first, rows, band.data());
    }
}

bool hasWholeRows(int width, int64_t rowBytes)
{
    return width > 0 && rowBytes >= int64_t{width} * 4;
}
} // namespace

bool texImage1D(GLFunctions& table, GLenum target, GLint level, int width, const PixelFormat& format, const void* data)
{
    if (format.isCompressed())
        return true;
    const uint64_t bytesPerPixel = format.getBytesPerPixel();
    if (uploadsAsRgbaRows(table, format))
    {
        table.texImage1D(target, level, format.getGLInternalFormat(), width, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (data != nullptr && width > 0)
            texSubImage1D(table, target, level, 0, width, format, data);
        return true;
    }
    GLPixelStoreScope scope(table, false, static_cast<int64_t>(width * bytesPerPixel), width, bytesPerPixel);
    table.texImage1D(target, level, format.getGLInternalFormat(), width, 0, format.getGLFormat(), format.getGLType(),
                     data);
    return true;
}

bool texImage2D(GLFunctions& table, GLenum target, GLint level, int width, int height, int64_t rowBytes,
                const PixelFormat& format, uint64_t dataSize, const void* data)
{
    if (format.isCompressed())
    {
        table.compressedTexImage2D(target, level, static_cast<GLenum>(format.getGLInternalFormat()), width, height, 0,
                                   compressedSize(dataSize), data);
        return true;
    }
    if (uploadsAsRgbaRows(table, format) && (data == nullptr || hasWholeRows(width, rowBytes)))
    {
        // Made as RGBA, so that the driver keeps RGBA texels and copies.
        table.texImage2D(target, level, format.getGLInternalFormat(), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        if (data != nullptr)
            texSubImage2D(table, target, level, 0, 0, width, height, rowBytes, format, dataSize, data);
        return true;
    }
    GLPixelStoreScope scope(table, false, rowBytes, width, format.getBytesPerPixel());
    table.texImage2D(target, level, format.getGLInternalFormat(), width, height, 0, format.getGLFormat(),
                     format.getGLType(), data);
    return true;
}

bool texImage3D(GLFunctions& table, GLenum target, GLint level, int width, int height, int depth, int64_t rowBytes,
                const PixelFormat& format, uint64_t dataSize, const void* data)
{
    if (format.isCompressed())
    {
        table.compressedTexImage3D(target, level, static_cast<GLenum>(format.getGLInternalFormat()), width, height,
                                   depth, 0, compressedSize(dataSize), data);
        return true;
    }
    if (uploadsAsRgbaRows(table, format) && (data == nullptr || hasWholeRows(width, rowBytes)))
    {
        table.texImage3D(target, level, format.getGLInternalFormat(), width, height, depth, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        if (data != nullptr)
            texSubImage3D(table, target, level, 0, 0, 0, width, height, depth, rowBytes, format, data);
        return true;
    }
    GLPixelStoreScope scope(table, false, rowBytes, width, format.getBytesPerPixel());
    table.texImage3D(target, level, format.getGLInternalFormat(), width, height, depth, 0, format.getGLFormat(),
                     format.getGLType(), data);
    return true;
}

bool texSubImage1D(GLFunctions& table, GLenum target, GLint level, int x, int width, const PixelFormat& format,
                   const void* data)
{
    if (format.isCompressed())
        return true;
    const uint64_t bytesPerPixel = format.getBytesPerPixel();
    if (data != nullptr && width > 0 && uploadsAsRgbaRows(table, format))
    {
        uploadRgbaBands(table, format, width, 1, int64_t{width} * 4, static_cast<const uint8_t*>(data),
                        [&](int, int, const uint8_t* rgba) {
                            table.texSubImage1D(target, level, x, width, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                        });
        return true;
    }
    GLPixelStoreScope scope(table, false, static_cast<int64_t>(width * bytesPerPixel), width, bytesPerPixel);
    table.texSubImage1D(target, level, x, width, format.getGLFormat(), format.getGLType(), data);
    return true;
}

bool texSubImage2D(GLFunctions& table, GLenum target, GLint level, int x, int y, int width, int height,
                   int64_t rowBytes, const PixelFormat& format, uint64_t dataSize, const void* data)
{
    if (format.isCompressed())
    {
        table.compressedTexSubImage2D(target, level, x, y, width, height,
                                      static_cast<GLenum>(format.getGLInternalFormat()), compressedSize(dataSize),
                                      data);
        return true;
    }
    if (data != nullptr && hasWholeRows(width, rowBytes) && uploadsAsRgbaRows(table, format))
    {
        uploadRgbaBands(table, format, width, height, rowBytes, static_cast<const uint8_t*>(data),
                        [&](int first, int rows, const uint8_t* rgba) {
                            table.texSubImage2D(target, level, x, y + first, width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                                                rgba);
                        });
        return true;
    }
    GLPixelStoreScope scope(table, false, rowBytes, width, format.getBytesPerPixel());
    table.texSubImage2D(target, level, x, y, width, height, format.getGLFormat(), format.getGLType(), data);
    return true;
}

bool texSubImage3D(GLFunctions& table, GLenum target, GLint level, int x, int y, int z, int width, int height,
                   int depth, int64_t rowBytes, const PixelFormat& format, const void* data)
{
    if (format.isCompressed())
        return true;
    if (data != nullptr && hasWholeRows(width, rowBytes) && uploadsAsRgbaRows(table, format))
    {
        const auto* pixels = static_cast<const uint8_t*>(data);
        for (int slice = 0; slice < depth; ++slice)
            uploadRgbaBands(table, format, width, height, rowBytes, pixels + int64_t{slice} * height * rowBytes,
                            [&](int first, int rows, const uint8_t* rgba) {
                                table.texSubImage3D(target, level, x, y + first, z + slice, width, rows, 1, GL_RGBA,
                                                    GL_UNSIGNED_BYTE, rgba);
                            });
        return true;
    }
    GLPixelStoreScope scope(table, false, rowBytes, width, format.getBytesPerPixel());
    table.texSubImage3D(target, level, x, y, z, width, height, depth, format.getGLFormat(), format.getGLType(), data);
    return true;
}

bool allocateCubeMapFaces(GLFunctions& table, GLint level, int size, const PixelFormat& format)
{
    const uint64_t dataSize = format.isCompressed() ? format.getImageSize(size, size, 0) : 0;
    const int64_t rowBytes = static_cast<int64_t>(size * format.getBytesPerPixel());
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
        texImage2D(table, face, level, size, size, rowBytes, format, dataSize, nullptr);
    return true;
}

bool texImage2D(GLFunctions& table, GLint level, const Color2dBuffer& buffer)
{
    if (const auto* onCard = dynamic_cast<const GLColor2dBuffer*>(&buffer))
    {
        // Straight from the buffer object: offset 0 of the unpack buffer.
        const GLuint previous = onCard->lockAndBindForUnpack(table);
        texImage2D(table, GL_TEXTURE_2D, level, buffer.getWidth(), buffer.getHeight(), buffer.getRowSize(),
                   buffer.getPixelFormat(), buffer.getDataSize(), nullptr);
        onCard->unbindAndUnlock(table, previous);
        return true;
    }
    const uint8_t* pixels = buffer.beginRead();
    texImage2D(table, GL_TEXTURE_2D, level, buffer.getWidth(), buffer.getHeight(), buffer.getRowSize(),
               buffer.getPixelFormat(), buffer.getDataSize(), pixels);
    buffer.endRead(pixels);
    return true;
}

bool texSubImage2D(GLFunctions& table, GLint level, const Color2dBuffer& buffer)
{
    return texSubImage2D(table, GL_TEXTURE_2D, level, buffer);
}

bool texSubImage2D(GLFunctions& table, GLenum target, GLint level, const Color2dBuffer& buffer)
{
    if (const auto* onCard = dynamic_cast<const GLColor2dBuffer*>(&buffer))
    {
        const GLuint previous = onCard->lockAndBindForUnpack(table);
        texSubImage2D(table, target, level, 0, 0, buffer.getWidth(), buffer.getHeight(), buffer.getRowSize(),
                      buffer.getPixelFormat(), buffer.getDataSize(), nullptr);
        onCard->unbindAndUnlock(table, previous);
        return true;
    }
    const uint8_t* pixels = buffer.beginRead();
    texSubImage2D(table, target, level, 0, 0, buffer.getWidth(), buffer.getHeight(), buffer.getRowSize(),
                  buffer.getPixelFormat(), buffer.getDataSize(), pixels);
    buffer.endRead(pixels);
    return true;
}

bool texImage3D(GLFunctions& table, GLint level, const Color3dBuffer& buffer)
{
    const uint8_t* pixels = buffer.beginRead();
    texImage3D(table, GL_TEXTURE_3D, level, buffer.getWidth(), buffer.getHeight(), buffer.getDepth(),
               buffer.getRowSize(), buffer.getPixelFormat(), buffer.getDataSize(), pixels);
    buffer.endRead(pixels);
    return true;
}

bool texImage1D(GLFunctions& table, GLint level, const qix::Buffer& floats)
{
    static const PixelFormat float32(PixelColorSpace::grayScale, 0, PixelSubSampling::none,
                                     qix::BufferComponentType::float32, PixelCompression::none);
    const auto width = static_cast<int>(std::min<uint64_t>(floats.getDataSize() / sizeof(float), 0x7fffffff));
    const void* values = floats.beginRead();
    texImage1D(table, GL_TEXTURE_1D, level, width, float32, values);
    floats.endRead();
    return true;
}

void generateMipmaps(GLFunctions& table, GLenum target, GLint baseLevel)
{
    if (baseLevel != 0)
        table.texParameterIiv(target, GL_TEXTURE_BASE_LEVEL, &baseLevel);
    table.generateMipmap(target);
    if (baseLevel != 0)
    {
        const GLint zero = 0;
        table.texParameterIiv(target, GL_TEXTURE_BASE_LEVEL, &zero);
    }
}

uint64_t getMipChainSize1D(const PixelFormat& format, int width, bool withMipMaps, int& levels)
{
    levels = 0;
    auto sizeOf = [&](int w) { return static_cast<uint64_t>(std::max<int64_t>(format.getRowSize(w), 0)); };
    uint64_t size = sizeOf(width);
    if (!withMipMaps)
        return size;
    while (width >= 2)
    {
        width /= 2;
        size += sizeOf(width);
        ++levels;
    }
    return size;
}

uint64_t getMipChainSize2D(const PixelFormat& format, int width, int height, int64_t rowBytes, bool withMipMaps,
                           int& levels)
{
    levels = 0;
    uint64_t size = format.getImageSize(width, height, rowBytes);
    if (!withMipMaps)
        return size;
    const auto bytesPerPixel = static_cast<int64_t>(format.getBytesPerPixel());
    width /= 2;
    height /= 2;
    while (width + height != 0)
    {
        const int levelWidth = std::max(width, 1);
        const int levelHeight = std::max(height, 1);
        size += format.getImageSize(levelWidth, levelHeight, levelWidth * bytesPerPixel);
        ++levels;
        width /= 2;
        height /= 2;
    }
    return size;
}

uint64_t getMipChainSize3D(const PixelFormat& format, int width, int height, int depth, int64_t rowBytes,
                           int64_t sliceBytes, bool withMipMaps, int& levels)
{
    levels = 0;
    uint64_t size = format.getVolumeSize(width, height, depth, rowBytes, sliceBytes);
    if (!withMipMaps)
        return size;
    const auto bytesPerPixel = static_cast<int64_t>(format.getBytesPerPixel());
    width /= 2;
    height /= 2;
    depth /= 2;
    while (width + height + depth != 0)
    {
        const int levelWidth = std::max(width, 1);
        const int levelHeight = std::max(height, 1);
        const int levelDepth = std::max(depth, 1);
        const int64_t levelRow = levelWidth * bytesPerPixel;
        size += format.getVolumeSize(levelWidth, levelHeight, levelDepth, levelRow, levelRow * levelHeight);
        ++levels;
        width /= 2;
        height /= 2;
        depth /= 2;
    }
    return size;
}
} // namespace graphics
