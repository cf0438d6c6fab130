#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the interactive shader files: their
// input values, content, file, format and rendering.
class LayerIsfLibrary : public qix::Library
{
public:
    LayerIsfLibrary();
    ~LayerIsfLibrary() override;

    juce::String getName() const override { return "Isf"; }
};

qix::Library* createLayerIsfLibrary();
} // namespace kavel
