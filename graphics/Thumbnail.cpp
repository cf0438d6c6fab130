#include <graphics/Thumbnail.h>

#include <graphics/JuceImageColor2dBuffer.h>

#include <qix/containers/ObjectConverter.h>

namespace graphics
{
namespace
{
void convert(const Color2dBuffer& source, OwnedColor2dBuffer& target)
{
    if (auto* converters = qix::ObjectConverters::getInstanceIfExists())
        converters->convert(source, target);
    else
        target.convertFrom(source);
}

void convertImage(const juce::Image& image, OwnedColor2dBuffer& target)
{
    if (!image.isValid())
        return;
    JuceImageColor2dBuffer wrapped(image);
    convert(wrapped, target);
}
} // namespace

juce::Rectangle<int> getThumbnailCrop(int imageWidth, int imageHeight, int width, int height)
{
    const juce::Rectangle<int> whole(imageWidth, imageHeight);
    if (imageWidth <= 0 || imageHeight <= 0 || width <= 0 || height <= 0)
        return whole;
    // Aspect ratios compared in single precision, crops truncated toward zero.
    const float source = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
    const float target = static_cast<float>(width) / static_cast<float>(height);
    if (source > target)
    {
        // A crop is at least one pixel, however extreme the source.
        const int cropWidth = juce::jmax(1, static_cast<int>(static_cast<float>(imageHeight) * target));
        return {(imageWidth - cropWidth) / 2, 0, cropWidth, imageHeight};
    }
    if (source < target)
    {
        const int cropHeight = juce::jmax(1, static_cast<int>(static_cast<float>(imageWidth) / target));
        return {0, (imageHeight - cropHeight) / 2, imageWidth, cropHeight};
    }
    return whole;
}

juce::Image createThumbnailImage(const juce::Image& image, int width, int height)
{
    if (!image.isValid() || width <= 0 || height <= 0 || (image.getWidth() == width && image.getHeight() == height))
        return {};
    const juce::Rectangle<int> crop = getThumbnailCrop(image.getWidth(), image.getHeight(), width, height);
    juce::Image result = image;
    if (crop != image.getBounds())
        result = image.getClippedImage(crop).createCopy();
    if (result.getWidth() != width || result.getHeight() != height)
        result = result.rescaled(width, height, juce::Graphics::highResamplingQuality);
    return result;
}

void setThumbnailImage(OwnedColor2dBuffer& target, const Color2dBuffer& source)
{
    const juce::Image thumbnail =
        createThumbnailImage(Color2dBuffer::copyToJuceImage(source), thumbnailWidth, thumbnailHeight);
    if (thumbnail.isValid())
        convertImage(thumbnail, target);
    else
        convert(source, target);
}

void setThumbnailImage(OwnedColor2dBuffer& target, const juce::Image& image)
{
    const juce::Image thumbnail = createThumbnailImage(image, thumbnailWidth, thumbnailHeight);
    convertImage(thumbnail.isValid() ? thumbnail : image, target);
}
} // namespace graphics
