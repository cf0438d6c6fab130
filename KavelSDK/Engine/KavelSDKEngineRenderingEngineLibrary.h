#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the part of the engine module that exists only on the
// rendering side: the rendering pipe output, the graphics windows'
// callbacks and the off-screen tasks. A sub-library of the engine module's
// registry.
class KavelSDKEngineRenderingEngineLibrary : public qix::Library
{
public:
    KavelSDKEngineRenderingEngineLibrary();

    juce::String getName() const override { return "RenderingEngine"; }
};
} // namespace kavel
