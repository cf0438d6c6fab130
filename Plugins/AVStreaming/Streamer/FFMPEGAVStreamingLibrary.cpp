#include <Plugins/AVStreaming/Streamer/FFMPEGAVStreamingLibrary.h>

namespace kavel
{
AVStreamingStreamerFFMPEGAVStreamingLibrary::~AVStreamingStreamerFFMPEGAVStreamingLibrary()
{
    removeEverything();
}

juce::String AVStreamingStreamerFFMPEGAVStreamingLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio/Video Streaming effects") : juce::String();
}

qix::Library* createAVStreamingStreamerFFMPEGAVStreamingLibrary()
{
    return new AVStreamingStreamerFFMPEGAVStreamingLibrary();
}
} // namespace kavel
