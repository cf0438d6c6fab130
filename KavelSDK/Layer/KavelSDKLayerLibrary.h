#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the layer module: layers, their generators, modifiers and
// renderers, compositions, masks, 2D placements and shapes, and the records
// and shader interfaces they share.
class KavelSDKLayerLibrary : public qix::Library
{
public:
    KavelSDKLayerLibrary();

    juce::String getName() const override { return "Layer"; }

private:
    template <class T>
    void declareWithClass(qix::Class* classObject);
};

qix::Library* createKavelSDKLayerLibrary();
} // namespace kavel
