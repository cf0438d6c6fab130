#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the stage module: the rendering options and their
// enumerations, the stage elements, nodes and root, surfaces, LED screens,
// stage cameras, mapping elements and video projectors, and the shader-side
// pixel locator.
class KavelSDKStageLibrary : public qix::Library
{
public:
    KavelSDKStageLibrary();

    juce::String getName() const override { return "Stage"; }
};

qix::Library* createKavelSDKStageLibrary();
} // namespace kavel
