#pragma once

#include <qix/core/Library.h>

namespace graphics
{
// The module "OpenGL": the classes that exist only with OpenGL (the buffer
// held by the graphics card).
class GraphicsOpenGLLibrary : public qix::Library
{
public:
    GraphicsOpenGLLibrary();
    juce::String getName() const override { return "OpenGL"; }
};

qix::Library* createGraphicsOpenGLLibrary();
} // namespace graphics
