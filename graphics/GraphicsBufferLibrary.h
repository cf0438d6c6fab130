#pragma once

#include <qix/core/Library.h>

namespace graphics
{
// The module "Buffer": the colour buffers, the textures and their samplers,
// the frame buffer, then the sub-library "Color2dBuffer" with the buffer over
// JUCE images.
class GraphicsBufferLibrary : public qix::Library
{
public:
    GraphicsBufferLibrary();
    juce::String getName() const override { return "Buffer"; }
};

class GraphicsBufferColor2dBufferLibrary : public qix::Library
{
public:
    GraphicsBufferColor2dBufferLibrary();
    juce::String getName() const override { return "Color2dBuffer"; }
};

qix::Library* createGraphicsBufferLibrary();
} // namespace graphics
