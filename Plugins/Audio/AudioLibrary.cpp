#include <Plugins/Audio/AudioLibrary.h>

#include <Plugins/Audio/AudioFunctionShapes.h>
#include <Plugins/Audio/AudioSpectrum.h>
#include <Plugins/Audio/JuceAudioDevice.h>
#include <Plugins/Audio/OscillatorSoundTrack.h>

namespace kavel
{
AudioLibrary::AudioLibrary()
{
    declare<JuceAudioDeviceIdentifier>();
    declare<AudioSpectrumWindow>();
    declare<JuceAudioDevice>();
    declare<JuceAudioDeviceFactory>();
    declare<AudioFunctionShape>();
    declare<WaveformAudioFunctionShape>();
    declare<SpectrumAudioFunctionShape>();
    declare<AudioSpectrumExtractorMethod>();
    declare<AudioSpectrumExtractor>();
    declare<AudioSpectrumLinkSource>();
    declare<OscillatorSoundTrack>();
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
