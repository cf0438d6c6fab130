#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the renderer's uniform block, vertex
// records and vertex shaders.
class KavelSDKGraphicsRendererLibrary : public qix::Library
{
public:
    KavelSDKGraphicsRendererLibrary();

    juce::String getName() const override { return "Renderer"; }
};

qix::Library* createKavelSDKGraphicsRendererLibrary();
} // namespace kavel
