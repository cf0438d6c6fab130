#pragma once

#include <qix/Library.h>

namespace kavel
{
// The registry of the engine module: the frame clock, the rendering contexts
// and spaces, the engine, its configuration and the rendering service.
class KavelSDKEngineLibrary : public qix::Library
{
public:
    KavelSDKEngineLibrary();

    juce::String getName() const override { return "Engine"; }
};

qix::Library* createKavelSDKEngineLibrary();
} // namespace kavel
