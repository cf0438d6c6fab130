#pragma once

#include <graphics/ColorBuffer.h>

namespace graphics
{
// The size of the preview thumbnails.
constexpr int thumbnailWidth = 320;
constexpr int thumbnailHeight = 180;

// The image cropped about its centre to the aspect ratio of width by height and
// scaled to that size; null when it already has exactly that size.
juce::Image createThumbnailImage(const juce::Image& image, int width, int height);
// The area of an image of the given size that a thumbnail keeps.
juce::Rectangle<int> getThumbnailCrop(int imageWidth, int imageHeight, int width, int height);

// The owned buffer receives a 320 by 180 thumbnail of the source, or the
// source itself when no thumbnail can be made or it has that size already.
void setThumbnailImage(OwnedColor2dBuffer& target, const Color2dBuffer& source);
void setThumbnailImage(OwnedColor2dBuffer& target, const juce::Image& image);
} // namespace graphics
