#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the edit helpers of shapes and masks; its classes join it as they are
// built.
class LayerHelperLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Helper"; }
};

qix::Library* createLayerHelperLibrary();
} // namespace kavel
