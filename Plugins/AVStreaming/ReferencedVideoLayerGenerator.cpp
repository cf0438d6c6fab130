#include <Plugins/AVStreaming/ReferencedVideoLayerGenerator.h>

namespace kavel
{
Texture* ReferencedVideoLayerGenerator::getSourceTexture()
{
    return image.getOwnedPixelBuffer() != nullptr ? &image : nullptr;
}

juce::String ReferencedVideoLayerGenerator::getDefaultFriendlyName() const
{
    if (file.path.getValue().isNotEmpty())
        return file.getFileName();
    return Element::getDefaultFriendlyName();
}
} // namespace kavel
