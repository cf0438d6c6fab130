#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the edit helpers of shapes and masks: the
// ellipse editor and its axis handles.
class LayerHelperLibrary : public qix::Library
{
public:
    LayerHelperLibrary();
    ~LayerHelperLibrary() override;

    juce::String getName() const override { return "Helper"; }
};

qix::Library* createLayerHelperLibrary();
} // namespace kavel
