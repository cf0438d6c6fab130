#pragma once

#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>

#include <KavelSDK/File/FileFormat.h>

namespace kavel
{
// The base of the media file formats: any existing file or folder reads
// into a stream factory that names it; nothing is opened until a streamer
// asks the factory for a stream.
class AudioVideoFileFormat : public FileFormatOf<AudioVideoStreamFactory>
{
public:
    bool canRead(FileFormatInput& input) const override;
    qix::Object* read(FileFormatInput& input) const override;

private:
    using Base = FileFormatOf<AudioVideoStreamFactory>;
    QIX_CLASS(AudioVideoFileFormat, Base, .abstract = true)
};

// Sound files: WAV and AIFF, and the formats FFmpeg decodes less surely
// (Ogg, FLAC, WMA, AC-3) while the data service's configuration enables
// experimental media formats.
class AudioFileFormat : public AudioVideoFileFormat
{
public:
    juce::String getFormatName() const override { return "audio"; }
    // Experimental formats are asked of the data root that serves the
    // calling thread; on by default.
    juce::StringArray getExtensions() const override;
    static juce::StringArray getExtensions(bool withExperimentalFormats);

    QIX_CLASS(AudioFileFormat, AudioVideoFileFormat)
};
} // namespace kavel
