#include <Plugins/Audio/AudioLibrary.h>

namespace kavel
{
juce::String AudioLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio device plugin") : juce::String();
}

PluginLibrary* createAudioLibrary()
{
    return new AudioLibrary();
}
} // namespace kavel
