#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's utility family: the structural modifiers (reference,
// group, mask and its converter, rasterize, composition-based, freeze), the
// pixel utilities and the frame-history modifiers, in one fixed order.
class LayerModifierUtilityLibrary : public qix::Library
{
public:
    LayerModifierUtilityLibrary();
    ~LayerModifierUtilityLibrary() override;

    juce::String getName() const override { return "Utility"; }
};

qix::Library* createLayerModifierUtilityLibrary();
} // namespace kavel
