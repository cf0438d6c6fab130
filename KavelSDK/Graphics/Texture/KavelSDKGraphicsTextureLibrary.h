#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the textures that shaders compose; its classes join it as they
// are written.
class KavelSDKGraphicsTextureLibrary : public qix::Library
{
public:
    KavelSDKGraphicsTextureLibrary();

    juce::String getName() const override { return "Texture"; }
};

qix::Library* createKavelSDKGraphicsTextureLibrary();
} // namespace kavel
