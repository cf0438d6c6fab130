#pragma once

#include <kedid/DisplayTypes.h>
#include <kedid/Edid.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

// The display environment: the machine's graphics cards, the display outputs
// of each card, and the settings of each output.
//
// Every operation that can fail takes an error text by reference; on failure
// it stores its message there and returns false, on success it leaves the
// text as it was (unless it says otherwise). An environment owns its cards and
// a card its outputs; they live from the environment's initialize until its
// deinitialize, which the owner always calls before deleting it.
namespace kedid
{
class GraphicsCard;
class DeviceOutput;

// The text setters of the base classes leave in the error.
inline constexpr const char* notSupported = "not supported";

class ConcreteGraphicsEnvironment
{
public:
    virtual ~ConcreteGraphicsEnvironment() = default;

    // Opens the platform and enumerates the cards and their outputs.
    virtual bool initialize(juce::String& error) = 0;
    // Deletes every card and releases the platform; true when it was released cleanly.
    virtual bool deinitialize() = 0;
    virtual size_t getNumGraphicsCards() = 0;
    // The card at index in enumeration order; null past the end.
    virtual GraphicsCard* getGraphicsCard(size_t index) = 0;
    // Diagnostic records of the displays on the standard output.
    virtual bool printDisplayInformation() = 0;
};

class GraphicsCard
{
public:
    virtual ~GraphicsCard() = default;

    // Name lookups compare it exactly (letter case included).
    virtual juce::String& getName(juce::String& out) = 0;
    virtual size_t getNumOutputs() = 0;
    // The output at index; null past the end.
    virtual DeviceOutput* getOutput(size_t index) = 0;
    virtual int getIdentifier() = 0;

    // Whether the card's outputs take part in the output arrangement.
    virtual void excludeFromArrangement() { includedInArrangement = false; }
    virtual void includeInArrangement() { includedInArrangement = true; }
    virtual bool isIncludedInArrangement() { return includedInArrangement; }

    // Re-reads the card and its outputs from the platform.
    virtual bool update(juce::String& error);
    // Commits the outputs' pending mode changes, then updateOutputs.
    virtual bool applyDisplaySettings(juce::String& error);
    // Re-reads every output's current mode.
    virtual bool updateOutputs(juce::String& error);
    // Bytes of the card's own video memory in use now, and in all.
    virtual uint64_t getUsedVideoMemory() { return 0; }
    virtual uint64_t getVideoMemory() { return 0; }

protected:
    bool includedInArrangement = true;
};

class DeviceOutput
{
public:
    virtual ~DeviceOutput() = default;

    // Index among the card's connectors.
    virtual int getIndex() = 0;
    virtual bool canForceEdid() { return false; }
    virtual bool hasForcedEdid() = 0;
    // A real display is connected and in use.
    virtual bool isPlugged() = 0;

    // The emulated connection; 0 for none.
    virtual int getConnectionType() { return 0; }
    virtual int getNumberOfLanes() { return 0; }
    virtual int getBitRate() { return 0; }
    virtual int getOutputBandwidth() { return 0; }
    virtual int getColorDepth() { return 0; }
    virtual bool setConnectionType(int type, int lanes, int bitRate, int bandwidth, int colorDepth,
                                   juce::String& error);

    // The EDID the output presents now (the forced one while forced).
    virtual void getEdid(Edid& out) = 0;
    // The EDID read from the connected display.
    virtual void getDefaultEdid(Edid& out) = 0;

    virtual Position getPosition() = 0;
    virtual Resolution getResolution() = 0;
    virtual bool setResolution(int width, int height, juce::String& error);
    virtual int getBitsPerPixel() = 0;
    virtual float getRefreshRate() = 0;
    virtual bool setRefreshRate(float rate, juce::String& error);
    virtual int getOrientation() = 0;
    virtual bool setOrientation(int orientation, juce::String& error);

    // The preferred timing of the display's own EDID.
    virtual Resolution getNativeResolution() = 0;
    virtual float getNativeRefreshRate() = 0;
    // In 10 kHz units.
    virtual int getMaxPixelClock() = 0;

    virtual bool getRefreshRates(std::set<float>& out) = 0;
    // Resolutions of the modes whose refresh rate equals rate exactly.
    virtual bool getResolutions(float rate, std::vector<Resolution>& out) = 0;
    virtual bool getDisplayModes(std::vector<DisplayMode>& out) = 0;
    virtual juce::String& getName(juce::String& out) = 0;

    virtual bool forceEdid(const Edid& edid, juce::String& error, const EmulationMode& mode);
    virtual bool removeForcedEdid(juce::String& error);
    virtual bool setPrimary(juce::String& error);
    virtual bool setDisplayMode(const DisplayMode& mode, juce::String& error);
    virtual bool setResolutionAndRefreshRate(Resolution resolution, float rate, juce::String& error);
    virtual bool setPosition(int x, int y, juce::String& error);

    // Forced or plugged: the card choice and the arrangement consider only these.
    bool isActive() { return hasForcedEdid() || isPlugged(); }
};
} // namespace kedid
