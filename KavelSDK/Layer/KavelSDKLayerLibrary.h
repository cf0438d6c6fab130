#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the layer module: layer generators.
class KavelSDKLayerLibrary : public qix::Library
{
public:
    KavelSDKLayerLibrary();

    juce::String getName() const override { return "Layer"; }
};

qix::Library* createKavelSDKLayerLibrary();
} // namespace kavel
