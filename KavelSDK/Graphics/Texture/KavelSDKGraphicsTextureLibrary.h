#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the textures that shaders compose, their
// samplers and alpha interpreters, and the depth, directional and 3D maps.
class KavelSDKGraphicsTextureLibrary : public qix::Library
{
public:
    KavelSDKGraphicsTextureLibrary();

    juce::String getName() const override { return "Texture"; }
};

qix::Library* createKavelSDKGraphicsTextureLibrary();
} // namespace kavel
