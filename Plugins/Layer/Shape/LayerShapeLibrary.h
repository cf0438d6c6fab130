#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the shapes and their signed distances; its classes join it as they are
// built.
class LayerShapeLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Shape"; }
};

qix::Library* createLayerShapeLibrary();
} // namespace kavel
