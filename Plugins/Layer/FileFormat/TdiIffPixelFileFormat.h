#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <graphics/ColorBuffer.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace kavel
{
// TDI Explore (Maya) IFF images: big-endian chunks, an image header and
// tiles of colour and depth, raw or run-length coded per byte plane. The
// colour is read; the depth is dropped.
class TdiIffPixelFileFormat : public PixelFileFormat
{
public:
    juce::String getFormatName() const override { return "TDI Explore IFF"; }
    juce::StringArray getExtensions() const override { return {"iff"}; }
    bool canRead(FileFormatInput& input) const override;
    graphics::Color2dBuffer* readPixels(juce::InputStream* stream, juce::String& error) const override;

    QIX_CLASS(TdiIffPixelFileFormat, PixelFileFormat)
};

// What the chunks of an image file hold: the header's fields, the buffers it
// made ("Color", "Depth", rows bottom to top) with the tiles written so far,
// and the clip range and eye ratio.
struct TdiIffImage
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t flags = 0;
    int32_t tileCount = 0;
    qix::Ref<graphics::OwnedColor2dBuffer> color;
    qix::Ref<graphics::OwnedColor2dBuffer> depth;
    float clipNear = 0.0f;
    float clipFar = 1.0f;
    float eyeX = 1.0f;
    float eyeY = 1.0f;
};

// Walks the chunks of a whole file's bytes into the image. False when the
// first chunk is no image group (nothing read); a damaged chunk later ends
// the walk with what was read before it.
bool readTdiIffChunks(const void* data, size_t size, TdiIffImage& image);

// The colour of a whole file's bytes, a new buffer; none for a file that is
// no image or has no colour. There is no message: error is left as it is.
graphics::Color2dBuffer* readTdiIffImage(const void* data, size_t size, juce::String& error);
} // namespace kavel
