#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's stylize family: ambient occlusion, sharpen, emboss,
// Sobel edges, the colour separations, tiles, sparkles and pixelate, with
// their blocks and enumerations.
class LayerModifierStylizeLibrary : public qix::Library
{
public:
    LayerModifierStylizeLibrary();
    ~LayerModifierStylizeLibrary() override;

    juce::String getName() const override { return "Stylize"; }
};

qix::Library* createLayerModifierStylizeLibrary();
} // namespace kavel
