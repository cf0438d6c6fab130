#pragma once

#include <qix/core/Library.h>

namespace graphics
{
// The module "Context": the bases of the shader stages, the graphics context
// interface and the shader source text.
class GraphicsContextLibrary : public qix::Library
{
public:
    GraphicsContextLibrary();
    juce::String getName() const override { return "Context"; }
};

qix::Library* createGraphicsContextLibrary();
} // namespace graphics
