#pragma once

#include <graphics/GraphicsModuleLibrary.h>

namespace graphics
{
// The module "Buffer": the colour buffers, then the sub-library
// "Color2dBuffer" with the buffer over JUCE images.
class GraphicsBufferLibrary : public GraphicsModuleLibrary
{
public:
    GraphicsBufferLibrary();
    ~GraphicsBufferLibrary() override;
    juce::String getName() const override { return "Buffer"; }
};

class GraphicsBufferColor2dBufferLibrary : public GraphicsModuleLibrary
{
public:
    GraphicsBufferColor2dBufferLibrary();
    ~GraphicsBufferColor2dBufferLibrary() override;
    juce::String getName() const override { return "Color2dBuffer"; }
};

qix::Library* createGraphicsBufferLibrary();
} // namespace graphics
