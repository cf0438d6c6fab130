#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the encoders that pack textures into video pixel formats.
class KavelSDKGraphicsPixelEncoderLibrary : public qix::Library
{
public:
    KavelSDKGraphicsPixelEncoderLibrary();

    juce::String getName() const override { return "PixelEncoder"; }
};

qix::Library* createKavelSDKGraphicsPixelEncoderLibrary();
} // namespace kavel
