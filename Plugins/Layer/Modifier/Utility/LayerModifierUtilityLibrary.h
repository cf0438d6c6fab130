#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's utility family; its classes join it as they are built.
class LayerModifierUtilityLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Utility"; }
};

qix::Library* createLayerModifierUtilityLibrary();
} // namespace kavel
