#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the decoders that turn video pixel formats into textures.
class KavelSDKGraphicsPixelDecoderLibrary : public qix::Library
{
public:
    KavelSDKGraphicsPixelDecoderLibrary();

    juce::String getName() const override { return "PixelDecoder"; }
};

qix::Library* createKavelSDKGraphicsPixelDecoderLibrary();
} // namespace kavel
