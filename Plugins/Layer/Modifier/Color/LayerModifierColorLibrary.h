#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's colour family: the colour blocks, the layer and
// fragment modifiers made from them and the structs they embed, in one
// fixed order.
class LayerModifierColorLibrary : public qix::Library
{
public:
    LayerModifierColorLibrary();
    ~LayerModifierColorLibrary() override;

    juce::String getName() const override { return "Color"; }
};

qix::Library* createLayerModifierColorLibrary();
} // namespace kavel
