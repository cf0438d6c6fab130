#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace kavel
{
// Writes the image to the file in the image format its extension names (JPEG
// at quality 0.75). The old file is replaced only by a whole new one. False,
// with the reason in error, when nothing was written.
bool saveTextureToImageFile(const juce::Image& image, const juce::File& file, juce::String& error);

// The picture of an image file that may come from anywhere, as the image
// library would load it (RGB, or premultiplied ARGB when the file has
// alpha); a null image for a file that cannot be decoded or is no PNG, JPEG
// or GIF file. PNG and JPEG files are decoded here, so that a damaged file is
// reported as not loadable: the image library's own decoders, over the
// system's libpng and libjpeg, jump into a returned frame or go on after a
// fatal error. Pictures of more than
// maxLoadedImagePixels pixels are refused.
juce::Image loadImageFile(const juce::File& file);
// The same, for the bytes of such a file.
juce::Image loadImageData(const juce::MemoryBlock& data);
inline constexpr int64_t maxLoadedImagePixels = int64_t{1} << 28;
} // namespace kavel
