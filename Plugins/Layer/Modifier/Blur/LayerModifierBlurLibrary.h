#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's blur family: the blur modifier with its shapes and
// passes, the motion blur, the depth of field and the anti-aliasing.
class LayerModifierBlurLibrary : public qix::Library
{
public:
    LayerModifierBlurLibrary();
    ~LayerModifierBlurLibrary() override;

    juce::String getName() const override { return "Blur"; }
};

qix::Library* createLayerModifierBlurLibrary();
} // namespace kavel
