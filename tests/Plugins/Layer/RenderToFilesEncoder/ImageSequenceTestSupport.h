#pragma once

// Pictures for the image-sequence encoders: a gradient that moves from frame
// to frame with an alpha that varies across it, as planes in the layout the
// encoders read back (blue, green, red, alpha; bottom row first, or top row
// first for the flipped case), and the files the encoders write read back
// through FreeImage and compared with the picture.

#include <Plugins/Layer/RenderToFilesEncoder/FreeImageImageSequenceEncoders.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/Buffer.h>

#include <FreeImage.h>

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace sequencetest
{
using Rgba = std::array<int, 4>;

// Frame f's pixel at column x, row y from the top: smooth ramps that move
// with f and stay inside 0..255.
inline Rgba pictureAt(int frame, int x, int y, int width, int height)
{
    return {x * 180 / width + frame, y * 180 / height + frame, (x + y) * 120 / (width + height) + 2 * frame,
            40 + x * 100 / width + 2 * frame + y % 7};
}

inline graphics::PixelFormat planeFormat(bool withAlpha, bool bottomToTop,
                                         int64_t componentType = qix::BufferComponentType::int8)
{
    return graphics::PixelFormat(withAlpha ? graphics::PixelColorSpace::bgra : graphics::PixelColorSpace::bgr,
                                 bottomToTop ? graphics::PixelFormat::bottomToTopFlag : 0,
                                 graphics::PixelSubSampling::none, componentType, graphics::PixelCompression::none);
}

// Frame f of the picture as a plane, its rows padded to a row size larger
// than they are so that the copy must go row by row.
inline std::unique_ptr<graphics::OwnedColor2dBuffer> makePlane(int frame, int width, int height, bool withAlpha,
                                                               bool bottomToTop)
{
    const int bytes = withAlpha ? 4 : 3;
    const int rowSize = width * bytes + 5;
    auto plane =
        std::make_unique<graphics::OwnedColor2dBuffer>(planeFormat(withAlpha, bottomToTop), width, height, rowSize);
    uint8_t* pixels = plane->beginWrite();
    for (int row = 0; row < height; ++row)
    {
        const int y = bottomToTop ? height - 1 - row : row;
        uint8_t* p = pixels + static_cast<size_t>(row) * static_cast<size_t>(rowSize);
        for (int x = 0; x < width; ++x, p += bytes)
        {
            const Rgba c = pictureAt(frame, x, y, width, height);
            p[0] = static_cast<uint8_t>(c[2]);
            p[1] = static_cast<uint8_t>(c[1]);
            p[2] = static_cast<uint8_t>(c[0]);
            if (withAlpha)
                p[3] = static_cast<uint8_t>(c[3]);
        }
    }
    plane->endWrite(pixels);
    return plane;
}

struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const
    {
        if (bitmap != nullptr)
            FreeImage_Unload(bitmap);
    }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// The file as FreeImage reads it, by its contents; none when it cannot.
inline Bitmap loadImage(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || bytes.getSize() == 0)
        return nullptr;
    FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(bytes.getData()), static_cast<DWORD>(bytes.getSize()));
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    Bitmap bitmap(format == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(format, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

inline FREE_IMAGE_FORMAT formatOfFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || bytes.getSize() == 0)
        return FIF_UNKNOWN;
    FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(bytes.getData()), static_cast<DWORD>(bytes.getSize()));
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    FreeImage_CloseMemory(memory);
    return format;
}

// The bitmap's pixel at column x, row y from the top (alpha 255 without).
inline Rgba pixelOf(FIBITMAP* bitmap, int x, int y)
{
    const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
    const int bytes = static_cast<int>(FreeImage_GetBPP(bitmap)) / 8;
    const BYTE* p = FreeImage_GetScanLine(bitmap, height - 1 - y) + x * bytes;
    return {p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE], bytes == 4 ? p[FI_RGBA_ALPHA] : 255};
}

// How many pixels of the bitmap differ from frame f of the picture; every
// pixel when the sizes differ. Alpha is compared when the bitmap has it.
inline int64_t differingPixels(FIBITMAP* bitmap, int frame, int width, int height)
{
    if (bitmap == nullptr || static_cast<int>(FreeImage_GetWidth(bitmap)) != width
        || static_cast<int>(FreeImage_GetHeight(bitmap)) != height)
        return static_cast<int64_t>(width) * height;
    const bool alpha = FreeImage_GetBPP(bitmap) == 32;
    int64_t differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba expected = pictureAt(frame, x, y, width, height);
            const Rgba got = pixelOf(bitmap, x, y);
            if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2]
                || (alpha && got[3] != expected[3]))
                ++differing;
        }
    return differing;
}

// The peak signal-to-noise ratio of the bitmap's colour against frame f of
// the picture, in decibels; 0 when the sizes differ.
inline double psnrOf(FIBITMAP* bitmap, int frame, int width, int height)
{
    if (bitmap == nullptr || static_cast<int>(FreeImage_GetWidth(bitmap)) != width
        || static_cast<int>(FreeImage_GetHeight(bitmap)) != height || FreeImage_GetBPP(bitmap) < 24)
        return 0.0;
    double squares = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba expected = pictureAt(frame, x, y, width, height);
            const Rgba got = pixelOf(bitmap, x, y);
            for (int c = 0; c < 3; ++c)
                squares += static_cast<double>((got[c] - expected[c]) * (got[c] - expected[c]));
        }
    const double mean = squares / (3.0 * width * height);
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// The names in the folder, sorted.
inline juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(file.getFileName());
    names.sort(false);
    return names;
}

// IMG_000001 ... IMG_<count> with the extension.
inline juce::StringArray frameNames(int count, const juce::String& extension)
{
    juce::StringArray names;
    for (int n = 1; n <= count; ++n)
        names.add("IMG_" + juce::String(n).paddedLeft('0', 6) + extension);
    return names;
}
} // namespace sequencetest
