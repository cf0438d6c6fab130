#include <Plugins/AVStreaming/AVStreamingLibrary.h>

#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>
#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

namespace kavel
{
AVStreamingLibrary::AVStreamingLibrary()
{
    addSubLibrary(createAVStreamingStreamerLibrary());
}

AVStreamingLibrary::~AVStreamingLibrary()
{
    removeSubLibrary(juce::String("Streamer"));
    removeEverything();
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
