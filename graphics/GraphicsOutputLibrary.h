#pragma once

#include <qix/Library.h>

namespace graphics
{
// The module "Output": the output callback, the output and the window.
class GraphicsOutputLibrary : public qix::Library
{
public:
    GraphicsOutputLibrary();
    juce::String getName() const override { return "Output"; }
};

qix::Library* createGraphicsOutputLibrary();
} // namespace graphics
