#include <Plugins/Audio/AudioLibrary.h>

#include <Plugins/Audio/AudioSpectrum.h>
#include <Plugins/Audio/JuceAudioDevice.h>

namespace kavel
{
AudioLibrary::AudioLibrary()
{
    declare<JuceAudioDeviceIdentifier>();
    declare<AudioSpectrumWindow>();
    declare<JuceAudioDevice>();
    declare<JuceAudioDeviceFactory>();
    declare<AudioSpectrumExtractorMethod>();
    declare<AudioSpectrumExtractor>();
}

AudioLibrary::~AudioLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

juce::String AudioLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio device plugin") : juce::String();
}

PluginLibrary* createAudioLibrary()
{
    return new AudioLibrary();
}
} // namespace kavel
