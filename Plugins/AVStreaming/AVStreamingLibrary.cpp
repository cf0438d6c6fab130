#include <Plugins/AVStreaming/AVStreamingLibrary.h>

namespace kavel
{
juce::String AVStreamingLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio/Video Streaming effects") : juce::String();
}

PluginLibrary* createAVStreamingLibrary()
{
    return new AVStreamingLibrary();
}
} // namespace kavel
