#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the renderer's shaders and uniform block; its classes join it as they
// are written.
class KavelSDKGraphicsRendererLibrary : public qix::Library
{
public:
    KavelSDKGraphicsRendererLibrary();

    juce::String getName() const override { return "Renderer"; }
};

qix::Library* createKavelSDKGraphicsRendererLibrary();
} // namespace kavel
