#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kavel
{
// Writes the image to the file in the image format its extension names (JPEG
// at quality 0.75). The old file is replaced only by a whole new one. False,
// with the reason in error, when nothing was written.
bool saveTextureToImageFile(const juce::Image& image, const juce::File& file, juce::String& error);
} // namespace kavel
