#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>

namespace kavel
{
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
