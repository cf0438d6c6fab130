#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the graphics module: its shared vocabulary (blending
// modes, the renderer interface, 2D transforms, wrap modes, fragment
// shaders, the pipe output, the standard resources, the blending-technique
// interface and the custom-shader helpers), then its seven sub-registries.
class KavelSDKGraphicsLibrary : public qix::Library
{
public:
    KavelSDKGraphicsLibrary();
    ~KavelSDKGraphicsLibrary() override;

    juce::String getName() const override { return "Graphics"; }
};

qix::Library* createKavelSDKGraphicsLibrary();
} // namespace kavel
