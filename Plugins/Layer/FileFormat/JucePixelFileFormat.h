#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace kavel
{
// The JPEG family through JUCE's image loader.
class JucePixelFileFormat : public PixelFileFormat
{
public:
    juce::String getFormatName() const override { return "Juce's Image Loader"; }
    juce::StringArray getExtensions() const override { return {"jpg", "jpe", "jpeg"}; }
    bool canRead(FileFormatInput& input) const override;
    graphics::Color2dBuffer* readPixels(juce::InputStream* stream, juce::String& error) const override;

    QIX_CLASS(JucePixelFileFormat, PixelFileFormat)
};

// The width and height an image's header claims, for the JPEG, PNG and GIF
// files JUCE decodes; none for anything else. The stream's position is kept.
std::optional<std::pair<int64_t, int64_t>> findClaimedImageSize(juce::InputStream& stream);
} // namespace kavel
