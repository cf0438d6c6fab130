#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's stylize family; its classes join it as they are built.
class LayerModifierStylizeLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Stylize"; }
};

qix::Library* createLayerModifierStylizeLibrary();
} // namespace kavel
