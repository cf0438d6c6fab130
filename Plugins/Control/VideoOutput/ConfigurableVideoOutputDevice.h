#pragma once

#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Tool/FramePerSecond.h>

#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>

#include <utility>
#include <vector>

namespace kavel
{
// A frequency the owning configurable output offers, in the framework's
// shortest decimal form.
class VideoOutputFrequencyChoice : public qix::ConfigurableString
{
public:
    VideoOutputFrequencyChoice() = default;

    // Empty unless the owner is a configurable output.
    void getChoices(juce::StringArray& choices) const override;

    QIX_CLASS(VideoOutputFrequencyChoice, ConfigurableString)
};

// A resolution the owning configurable output offers at its chosen
// frequency: "Full HD - 1920x1080 - 16:9".
class VideoOutputResolutionChoice : public qix::ConfigurableString
{
public:
    VideoOutputResolutionChoice() = default;

    // Empty unless the owner is a configurable output.
    void getChoices(juce::StringArray& choices) const override;
    // The preset's name, the size and, for a ratio of small terms, the ratio.
    static juce::String makeChoiceText(int width, int height);

    QIX_CLASS(VideoOutputResolutionChoice, ConfigurableString)
};

// An output of a graphics card whose timing, EDID and link can be set. Only
// its data is described here: the outputs themselves come with a concrete
// class.
class ConfigurableVideoOutputDevice : public VideoOutputDevice
{
public:
    ConfigurableVideoOutputDevice() = default;
    explicit ConfigurableVideoOutputDevice(const DeviceIdentifier& deviceIdentifier)
        : VideoOutputDevice(deviceIdentifier)
    {
    }

    qix::Boolean plugged;
    qix::PositiveInteger indexAdapter;
    qix::PositiveInteger indexOutput;

    // The frequencies the output offers.
    virtual std::vector<double> getOfferedFrequencies() const = 0;
    // The (width, height) pairs the output offers at that frequency.
    virtual std::vector<std::pair<int, int>> getOfferedResolutions(double frequency) const = 0;
    // The chosen frequency, none when the output has no such choice.
    virtual const VideoOutputFrequencyChoice* getFrequencyChoice() const = 0;

    QIX_CLASS(ConfigurableVideoOutputDevice, VideoOutputDevice, .abstract = true,
              .members = {{QIX_MEMBER(plugged), .readOnly = true},
                          {QIX_MEMBER(indexAdapter), .readOnly = true},
                          {QIX_MEMBER(indexOutput), .readOnly = true}})
};

// The 0-based number of a configurable output: "Output 1", or "Output 1
// (Emulated)" for the emulating factories.
class ConfigurableVideoOutputDeviceIdentifier : public AtomicDeviceIdentifier<qix::PositiveInteger>
{
public:
    ConfigurableVideoOutputDeviceIdentifier() = default;
    ConfigurableVideoOutputDeviceIdentifier(const juce::String& factoryName, int number)
        : AtomicDeviceIdentifier(factoryName, qix::PositiveInteger(number))
    {
    }

    juce::String toString() const override;

    QIX_CLASS(ConfigurableVideoOutputDeviceIdentifier, DeviceIdentifier,
              .members = {{.name = "value",
                           .member = static_cast<qix::PositiveInteger ConfigurableVideoOutputDeviceIdentifier::*>(
                               &ConfigurableVideoOutputDeviceIdentifier::value)}})
};

class VideoOutputTiming : public qix::Object
{
public:
    qix::PositiveInteger width;
    qix::PositiveInteger height;
    FramePerSecond frequency;

    QIX_CLASS(VideoOutputTiming, Object,
              .members = {{QIX_MEMBER(width)}, {QIX_MEMBER(height)}, {QIX_MEMBER(frequency)}})
};

// The name, without extension, of an EDID file of the user's "Edids" folder.
class VideoOutputEdidChoice : public qix::ConfigurableString
{
public:
    VideoOutputEdidChoice() = default;

    void getChoices(juce::StringArray& choices) const override;
    // The folder the choices list.
    static juce::File getEdidDirectory();

    QIX_CLASS(VideoOutputEdidChoice, ConfigurableString)
};

class VideoOutputConnectorType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        noType = 0,
        vga = 1,
        dvi = 2,
        dviSingleLink = 3,
        displayPort = 4,
        hdmi = 5,
        displayPortToDviSingleLinkActiveAdaptater = 6,
        displayPortToDviDoubleLinkActiveAdaptater = 7,
        displayPortToHdmiActiveAdaptater = 8,
        displayPortToVgaActiveAdaptater = 9,
        displayPortToHdmiPassiveAdaptater = 10,
        displayPortToDviPassiveAdaptater = 11,
        mst = 12,
        activeAdaptater = 13,
        virtualConnector = 14
    };

    QIX_ENUMERATION(VideoOutputConnectorType,
                    .elements = {
                        {"noType", noType},
                        {"vga", vga},
                        {"dvi", dvi},
                        {"dviSingleLink", dviSingleLink},
                        {"displayPort", displayPort},
                        {"hdmi", hdmi},
                        {"displayPortToDviSingleLinkActiveAdaptater", displayPortToDviSingleLinkActiveAdaptater},
                        {"displayPortToDviDoubleLinkActiveAdaptater", displayPortToDviDoubleLinkActiveAdaptater},
                        {"displayPortToHdmiActiveAdaptater", displayPortToHdmiActiveAdaptater},
                        {"displayPortToVgaActiveAdaptater", displayPortToVgaActiveAdaptater},
                        {"displayPortToHdmiPassiveAdaptater", displayPortToHdmiPassiveAdaptater},
                        {"displayPortToDviPassiveAdaptater", displayPortToDviPassiveAdaptater},
                        {"mst", mst},
                        {"activeAdaptater", activeAdaptater},
                        {"virtualConnector", virtualConnector}})
};

class LaneCount : public qix::Enumeration
{
public:
    enum : int32_t
    {
        unknownLaneCount = 0,
        lane1 = 1,
        lane2 = 2,
        lane4 = 3,
        lane8 = 4
    };

    QIX_ENUMERATION(LaneCount, .elements = {{"unknownLaneCount", unknownLaneCount, "Unknown"},
                                            {"lane1", lane1, "1"},
                                            {"lane2", lane2, "2"},
                                            {"lane4", lane4, "4"},
                                            {"lane8", lane8, "8"}})
};

class BitRate : public qix::Enumeration
{
public:
    enum : int32_t
    {
        bitRateUnknown = 0,
        bitRate_1_67Ghz = 1,
        bitRate_2_7Ghz = 2,
        bitRate_3_24Ghz = 3,
        bitRate_5_4Ghz = 4
    };

    QIX_ENUMERATION(BitRate, .elements = {{"bitRateUnknown", bitRateUnknown, "Unknown"},
                                          {"bitRate_1_67Ghz", bitRate_1_67Ghz, "1.67Ghz"},
                                          {"bitRate_2_7Ghz", bitRate_2_7Ghz, "2.7Ghz"},
                                          {"bitRate_3_24Ghz", bitRate_3_24Ghz, "3.24Ghz"},
                                          {"bitRate_5_4Ghz", bitRate_5_4Ghz, "5.4Ghz"}})
};

class ColorDepth : public qix::Enumeration
{
public:
    enum : int32_t
    {
        colorDepthUnknown = 0,
        colorDepth6bits = 1,
        colorDepth8bits = 2,
        colorDepth10bits = 3,
        colorDepth12bits = 4,
        colorDepth14bits = 5,
        colorDepth16bits = 6
    };

    QIX_ENUMERATION(ColorDepth, .elements = {{"colorDepthUnknown", colorDepthUnknown, "Unknown"},
                                             {"colorDepth6bits", colorDepth6bits, "6 Bits"},
                                             {"colorDepth8bits", colorDepth8bits, "8 Bits"},
                                             {"colorDepth10bits", colorDepth10bits, "10 Bits"},
                                             {"colorDepth12bits", colorDepth12bits, "12 Bits"},
                                             {"colorDepth14bits", colorDepth14bits, "14 Bits"},
                                             {"colorDepth16bits", colorDepth16bits, "16 Bits"}})
};
} // namespace kavel
