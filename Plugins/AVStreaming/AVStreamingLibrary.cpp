#include <Plugins/AVStreaming/AVStreamingLibrary.h>

#include <Plugins/AVStreaming/ExternalProcess.h>
#include <Plugins/AVStreaming/MediaFileConverters.h>
#include <Plugins/AVStreaming/ReferencedFileSoundTrack.h>
#include <Plugins/AVStreaming/ReferencedVideoLayerGenerator.h>
#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>
#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>
#include <Plugins/AVStreaming/VideoInputLayerGenerator.h>

namespace kavel
{
AVStreamingLibrary::AVStreamingLibrary()
{
    addSubLibrary(createAVStreamingStreamerLibrary());
    declare<ReferencedFileSoundTrack>();
    declare<FileToReferencedFileSoundTrack>();
    declare<VideoInputLayerGenerator>();
    declare<ReferencedVideoLayerGenerator>();
    declare<FileToReferencedVideoLayerGenerator>();
    declare<ExternalProcessTask>();
    declare<FFMpegParameters>();
}

AVStreamingLibrary::~AVStreamingLibrary()
{
    // The classes go, last declared first, before the "Streamer" registry
    // whose classes they name.
    while (!getClasses().empty())
        undeclareClass(getClasses().back());
    removeSubLibrary(juce::String("Streamer"));
}

void AVStreamingLibrary::initialize()
{
    // FFmpeg 5 registers its formats and codecs and locks its own state by
    // itself: there is nothing to set up for the process.
}

void AVStreamingLibrary::deinitialize()
{
    StorageDeviceManagers::deleteInstance();
}

juce::String AVStreamingLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio/Video Streaming effects") : juce::String();
}

PluginLibrary* createAVStreamingLibrary()
{
    return new AVStreamingLibrary();
}
} // namespace kavel
