#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of the audio device, its spectra and the sound tracks.
class AudioLibrary : public PluginLibrary
{
public:
    AudioLibrary();
    ~AudioLibrary() override;

    juce::String getName() const override { return "Audio"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createAudioLibrary();
} // namespace kavel
