#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the interactive shader files; its classes join it as they are
// built.
class LayerIsfLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Isf"; }
};

qix::Library* createLayerIsfLibrary();
} // namespace kavel
