#pragma once

#include <juce_core/juce_core.h>

#include <glm/vec2.hpp>

namespace graphics
{
class OwnedColor2dBuffer;
}

namespace kavel
{
// A texture of a graphics context that can be read back into a CPU image,
// as the renderer's texture read-back does.
class TextureReadBack
{
public:
    virtual ~TextureReadBack() = default;

    // The texture scaled to the size, or none with the error text ("Could
    // not encode texture"); the caller deletes the image.
    virtual graphics::OwnedColor2dBuffer* readBackTexture(const glm::ivec2& size, juce::String& errorText) = 0;
};
} // namespace kavel
