#pragma once

// Image files made by the tests: bitmaps filled by a function of the pixel
// (columns from the left, rows from the top) and written by FreeImage or by
// JUCE into memory.

#include <FreeImage.h>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace imagetest
{
using Rgba = std::array<int, 4>;
using PixelFunction = std::function<Rgba(int x, int y)>;

struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const
    {
        if (bitmap != nullptr)
            FreeImage_Unload(bitmap);
    }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// An 8-bit grey (the red of the function), 24-bit or 32-bit standard bitmap.
inline Bitmap makeBitmap(int width, int height, int bitsPerPixel, const PixelFunction& pixel)
{
    Bitmap bitmap(FreeImage_Allocate(width, height, bitsPerPixel));
    if (bitmap == nullptr)
        return bitmap;
    const int bytes = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y)
    {
        // FreeImage's rows run from the bottom up.
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x)
        {
            const Rgba c = pixel(x, y);
            BYTE* p = row + x * bytes;
            if (bytes == 1)
                p[0] = static_cast<BYTE>(c[0]);
            else
            {
                p[FI_RGBA_RED] = static_cast<BYTE>(c[0]);
                p[FI_RGBA_GREEN] = static_cast<BYTE>(c[1]);
                p[FI_RGBA_BLUE] = static_cast<BYTE>(c[2]);
                if (bytes == 4)
                    p[FI_RGBA_ALPHA] = static_cast<BYTE>(c[3]);
            }
        }
    }
    return bitmap;
}

// A 16-bit grey bitmap: the red of the function times 257.
inline Bitmap makeGrey16Bitmap(int width, int height, const PixelFunction& pixel)
{
    Bitmap bitmap(FreeImage_AllocateT(FIT_UINT16, width, height));
    if (bitmap == nullptr)
        return bitmap;
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(bitmap.get(), height - 1 - y));
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uint16_t>(pixel(x, y)[0] * 257);
    }
    return bitmap;
}

// An 8-bit bitmap with a palette of the colours of the function's pixels
// (at most 256 pixels).
inline Bitmap makePaletteBitmap(int width, int height, const PixelFunction& pixel)
{
    Bitmap bitmap(FreeImage_Allocate(width, height, 8));
    if (bitmap == nullptr)
        return bitmap;
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (int y = 0; y < height; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x)
        {
            const int index = y * width + x;
            const Rgba c = pixel(x, y);
            palette[index].rgbRed = static_cast<BYTE>(c[0]);
            palette[index].rgbGreen = static_cast<BYTE>(c[1]);
            palette[index].rgbBlue = static_cast<BYTE>(c[2]);
            row[x] = static_cast<BYTE>(index);
        }
    }
    return bitmap;
}

// A floating-point RGB bitmap of one colour.
inline Bitmap makeFloatBitmap(int width, int height, float value)
{
    Bitmap bitmap(FreeImage_AllocateT(FIT_RGBF, width, height));
    if (bitmap == nullptr)
        return bitmap;
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap.get(), y));
        for (int x = 0; x < width; ++x)
            row[x] = {value, value, value};
    }
    return bitmap;
}

// The file FreeImage writes of the bitmap; empty when it writes none.
inline juce::MemoryBlock saveWithFreeImage(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0)
{
    juce::MemoryBlock bytes;
    if (bitmap == nullptr)
        return bytes;
    FIMEMORY* memory = FreeImage_OpenMemory();
    if (FreeImage_SaveToMemory(format, bitmap, memory, flags))
    {
        BYTE* data = nullptr;
        DWORD size = 0;
        if (FreeImage_AcquireMemory(memory, &data, &size))
            bytes.append(data, size);
    }
    FreeImage_CloseMemory(memory);
    return bytes;
}

// An RGB JUCE image filled by the function.
inline juce::Image makeJuceImage(int width, int height, const PixelFunction& pixel)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba c = pixel(x, y);
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(c[0]), static_cast<juce::uint8>(c[1]),
                                          static_cast<juce::uint8>(c[2])));
        }
    return image;
}

// The JPEG file JUCE's own writer makes of the image, at the best quality.
inline juce::MemoryBlock saveJpegWithJuce(const juce::Image& image)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out(bytes, false);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(1.0f);
    if (!jpeg.writeImageToStream(image, out))
        bytes.reset();
    out.flush();
    return bytes;
}

inline bool writeFile(const juce::File& file, const juce::MemoryBlock& bytes)
{
    return !bytes.isEmpty() && file.replaceWithData(bytes.getData(), bytes.getSize());
}
} // namespace imagetest
