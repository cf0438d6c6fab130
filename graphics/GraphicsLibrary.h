#pragma once

#include <qix/core/Library.h>

namespace graphics
{
// The graphics library's registry: the sub-registries "Type", "Buffer",
// "Context", "Output" and "OpenGL", in that order (removed in the reverse
// order, as every registry is).
class GraphicsLibrary : public qix::Library
{
public:
    GraphicsLibrary();
    juce::String getName() const override { return "Graphics"; }
};

qix::Library* createGraphicsLibrary();
} // namespace graphics
