#pragma once

#include <kedid/ConcreteGraphicsEnvironment.h>

#include <platform/DisplayRecords.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kedid
{
// The platform's own display environment: the cards and outputs the X server
// reports through XRandR, read once at initialize. It is read-only: it reports
// names, desktop positions and sizes and video memory; every setter answers
// "not supported".
//
// Cards are the RandR providers, named by the provider's name; a screen
// without providers (a virtual server such as Xvfb) is one card named
// "X screen <n>" holding all of the screen's outputs. Outputs are named by
// their RandR output names. Video memory comes from the DRM sysfs files where
// the driver publishes them, else it is 0.
class XRandRConcreteGraphicsEnvironment : public ConcreteGraphicsEnvironment
{
public:
    // Reads the records of every card; false when the platform cannot be opened.
    using RecordReader = std::function<bool(std::vector<platform::DisplayCardRecord>&, std::string&)>;
    // The memory in use as a card's record names it.
    using UsedMemoryReader = std::function<uint64_t(const std::string& file)>;

    // Reads the X server named by $DISPLAY.
    XRandRConcreteGraphicsEnvironment();
    // Reads whatever the given readers answer (other machines, in tests).
    XRandRConcreteGraphicsEnvironment(RecordReader recordReader, UsedMemoryReader usedMemoryReader);
    ~XRandRConcreteGraphicsEnvironment() override;

    // Writes nothing into the error text: a server that cannot be opened
    // only makes it answer false.
    bool initialize(juce::String& error) override;
    // False when it was not initialized.
    bool deinitialize() override;
    size_t getNumGraphicsCards() override { return cards.size(); }
    GraphicsCard* getGraphicsCard(size_t index) override;
    bool printDisplayInformation() override { return true; }

private:
    RecordReader recordReader;
    UsedMemoryReader usedMemoryReader;
    bool initialized = false;
    std::vector<std::unique_ptr<GraphicsCard>> cards;
};

class XRandRDeviceOutput;

class XRandRGraphicsCard : public GraphicsCard
{
public:
    XRandRGraphicsCard(const platform::DisplayCardRecord& record, int index,
                       XRandRConcreteGraphicsEnvironment::UsedMemoryReader usedMemoryReader);
    ~XRandRGraphicsCard() override;

    juce::String& getName(juce::String& out) override;
    size_t getNumOutputs() override { return outputs.size(); }
    DeviceOutput* getOutput(size_t index) override;
    // The card's position in the enumeration.
    int getIdentifier() override { return index; }
    // The driver's figure of memory in use, at most the dedicated memory.
    uint64_t getUsedVideoMemory() override;
    uint64_t getVideoMemory() override { return videoMemory; }

private:
    juce::String name;
    int index;
    uint64_t videoMemory;
    std::string usedVideoMemoryFile;
    XRandRConcreteGraphicsEnvironment::UsedMemoryReader usedMemoryReader;
    std::vector<std::unique_ptr<XRandRDeviceOutput>> outputs;
};

class XRandRDeviceOutput : public DeviceOutput
{
public:
    XRandRDeviceOutput(const platform::DisplayOutputRecord& record, int index);

    int getIndex() override { return index; }
    bool hasForcedEdid() override { return false; }
    // Connected and driven by a CRTC, so it shows part of the desktop.
    bool isPlugged() override { return plugged; }
    void getEdid(Edid&) override {}
    void getDefaultEdid(Edid&) override {}
    Position getPosition() override { return position; }
    Resolution getResolution() override { return resolution; }
    int getBitsPerPixel() override { return 0; }
    float getRefreshRate() override { return 0.0f; }
    int getOrientation() override { return 0; }
    Resolution getNativeResolution() override { return resolution; }
    float getNativeRefreshRate() override { return 0.0f; }
    int getMaxPixelClock() override { return 0; }
    bool getRefreshRates(std::set<float>&) override { return false; }
    bool getResolutions(float, std::vector<Resolution>&) override { return false; }
    bool getDisplayModes(std::vector<DisplayMode>&) override { return false; }
    juce::String& getName(juce::String& out) override;

private:
    juce::String name;
    int index;
    bool plugged;
    Position position;
    Resolution resolution;
};
} // namespace kedid
