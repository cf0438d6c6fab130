#include <Plugins/AVStreaming/Streamer/AudioVideoFileFormat.h>

#include <KavelSDK/File/DataRootDirectory.h>

namespace kavel
{
bool AudioVideoFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.getFullPathName().isNotEmpty() && input.nativeFile.exists();
}

qix::Object* AudioVideoFileFormat::read(FileFormatInput& input) const
{
    auto* factory = new AudioVideoStreamFactory();
    factory->file.setValue(input.file.nativeFile.getValue(), false);
    return factory;
}

juce::StringArray AudioFileFormat::getExtensions() const
{
    bool experimental = true;
    if (const auto* root = dynamic_cast<const DataRootDirectory*>(findDataRootDirectory(nullptr)))
        experimental =
            root->configuration.mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.getValue();
    return getExtensions(experimental);
}

juce::StringArray AudioFileFormat::getExtensions(bool withExperimentalFormats)
{
    if (!withExperimentalFormats)
        return {"wav", "aif", "aiff"};
    return {"wav", "aif", "aiff", "ogg", "flac", "wma", "ac3"};
}
} // namespace kavel
