#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>

#include <Plugins/AVStreaming/Streamer/FFMPEGAVStreamingLibrary.h>

namespace kavel
{
AVStreamingStreamerLibrary::AVStreamingStreamerLibrary()
{
    addSubLibrary(createAVStreamingStreamerFFMPEGAVStreamingLibrary());
}

AVStreamingStreamerLibrary::~AVStreamingStreamerLibrary()
{
    removeEverything();
}

juce::String AVStreamingStreamerLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio/Video Streaming effects") : juce::String();
}

qix::Library* createAVStreamingStreamerLibrary()
{
    return new AVStreamingStreamerLibrary();
}
} // namespace kavel
