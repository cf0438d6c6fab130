#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the engine module: the frame clock, the rendering contexts
// and spaces, the engine, its configuration and the rendering service.
class KavelSDKEngineLibrary : public qix::Library
{
public:
    KavelSDKEngineLibrary();
    ~KavelSDKEngineLibrary() override;

    juce::String getName() const override { return "Engine"; }
};

qix::Library* createKavelSDKEngineLibrary();
} // namespace kavel
