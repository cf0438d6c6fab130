#pragma once

#include <qix/core/Library.h>

namespace graphics
{
// The module "Type": the graphics enumerations, the pixel format, the
// configuration, frame-buffer and sampling records, the graphics card choice,
// the vector, matrix and vector-buffer values, the "Vector3d" generator and
// the converters of object-library values into graphics vectors.
class GraphicsTypeLibrary : public qix::Library
{
public:
    GraphicsTypeLibrary();
    juce::String getName() const override { return "Type"; }
};

qix::Library* createGraphicsTypeLibrary();
} // namespace graphics
