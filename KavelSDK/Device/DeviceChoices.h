#pragma once

#include <qix/values/StringObject.h>

namespace qix
{
class SuccessStatus;
}

namespace kavel
{
class ClockDevice;
class ClockInputConfiguration;
class VideoInputDevice;
class VideoOutputDevice;
class VideoOutputDeviceConfiguration;

// The choices below list what the serving engine's configuration holds when
// they are asked, and resolve a chosen name by exact comparison.

// The name of an input channel of the engine's audio input device.
class AudioInputChannelChoice : public qix::ConfigurableString
{
public:
    AudioInputChannelChoice() = default;
    explicit AudioInputChannelChoice(const juce::String& text) : ConfigurableString(text) {}

    void getChoices(juce::StringArray& choices) const override;
    // The position of the chosen name among the channels, -1 when it is not
    // there or there is no engine or device.
    int getChannelIndex() const;

    QIX_CLASS(AudioInputChannelChoice, ConfigurableString)
};

// The name of a configured clock input.
class ClockInputChoice : public qix::ConfigurableString
{
public:
    ClockInputChoice() = default;
    explicit ClockInputChoice(const juce::String& text) : ConfigurableString(text) {}

    void getChoices(juce::StringArray& choices) const override;
    // "None" for no choice, else the name of the chosen input's device.
    juce::String getChoiceLabel(const juce::String& choice) const override;
    ClockInputConfiguration* getConfiguration() const;
    ClockDevice* getClockDevice() const;

    QIX_CLASS(ClockInputChoice, ConfigurableString)
};

// Whether the choice names a live clock device, or, when no clock is
// required, names nothing; the status tells why not.
bool checkClockDeviceChoice(const ClockInputChoice& choice, bool required, qix::SuccessStatus& status);

// The name of a configured graphics window, or "<No Output>".
class GraphicsWindowChoice : public qix::ConfigurableString
{
public:
    GraphicsWindowChoice() = default;
    explicit GraphicsWindowChoice(const juce::String& text) : ConfigurableString(text) {}

    static constexpr const char* noOutput = "<No Output>";

    void getChoices(juce::StringArray& choices) const override;
    bool isNoOutput() const;

    QIX_CLASS(GraphicsWindowChoice, ConfigurableString)
};

// The name of a configured video input.
class VideoInputDeviceChoice : public qix::ConfigurableString
{
public:
    VideoInputDeviceChoice() = default;
    explicit VideoInputDeviceChoice(const juce::String& text) : ConfigurableString(text) {}

    void getChoices(juce::StringArray& choices) const override;
    VideoInputDevice* getVideoInputDevice() const;

    QIX_CLASS(VideoInputDeviceChoice, ConfigurableString)
};

// The name of a built-in or additional video output, or of an output of a
// machine reached through a network device.
class VideoOutputDeviceChoice : public qix::ConfigurableString
{
public:
    VideoOutputDeviceChoice() = default;
    explicit VideoOutputDeviceChoice(const juce::String& text) : ConfigurableString(text) {}

    void getChoices(juce::StringArray& choices) const override;
    VideoOutputDeviceConfiguration* getConfiguration() const;
    VideoOutputDevice* getVideoOutputDevice() const;
    bool isRemoteOutput() const;
    // Each connected machine's name, then its outputs as "machine - output".
    void collectRemoteOutputs(juce::StringArray& outputs) const;

    QIX_CLASS(VideoOutputDeviceChoice, ConfigurableString)
};
} // namespace kavel
