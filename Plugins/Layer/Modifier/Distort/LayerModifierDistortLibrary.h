#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's distort family: the "2D Transform" modifier, then
// each shader transform followed by the modifier made from it, in one fixed
// order.
class LayerModifierDistortLibrary : public qix::Library
{
public:
    LayerModifierDistortLibrary();
    ~LayerModifierDistortLibrary() override;

    juce::String getName() const override { return "Distort"; }
};

qix::Library* createLayerModifierDistortLibrary();
} // namespace kavel
