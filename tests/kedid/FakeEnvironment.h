#pragma once

#include <kedid/ConcreteGraphicsEnvironment.h>
#include <kedid/GraphicsEnvironment.h>

#include <memory>
#include <string>
#include <vector>

// A display environment made of plain values, for tests that need other
// machines than the one they run on: several cards, cards without outputs,
// outputs that are not in use, outputs whose settings can change. Every
// change an output or a card is asked for is written to the environment's log.
namespace kedid::test
{
class FakeDeviceOutput : public DeviceOutput
{
public:
    FakeDeviceOutput(std::vector<std::string>& log_, std::string path_, int index_)
        : log(log_), path(std::move(path_)), index(index_)
    {
    }

    juce::String name = "output";
    bool plugged = true;
    bool forced = false;
    bool edidManagement = true;
    Position position;
    Resolution resolution{1920, 1080};
    float refreshRate = 60.0f;
    Edid edid;
    int connectionType = 0;
    int lanes = 0;
    int bitRate = 0;
    int bandwidth = 0;
    int colorDepth = 0;
    // Text of the setters that should fail; empty when they succeed.
    juce::String failure;

    int getIndex() override { return index; }
    bool canForceEdid() override { return edidManagement; }
    bool hasForcedEdid() override { return forced; }
    bool isPlugged() override { return plugged; }
    int getConnectionType() override { return connectionType; }
    int getNumberOfLanes() override { return lanes; }
    int getBitRate() override { return bitRate; }
    int getOutputBandwidth() override { return bandwidth; }
    int getColorDepth() override { return colorDepth; }
    void getEdid(Edid& out) override { out = edid; }
    void getDefaultEdid(Edid& out) override { out = edid; }
    Position getPosition() override { return position; }
    Resolution getResolution() override { return resolution; }
    int getBitsPerPixel() override { return 32; }
    float getRefreshRate() override { return refreshRate; }
    int getOrientation() override { return 0; }
    Resolution getNativeResolution() override { return resolution; }
    float getNativeRefreshRate() override { return refreshRate; }
    int getMaxPixelClock() override { return 0; }
    bool getRefreshRates(std::set<float>& out) override
    {
        out.insert(refreshRate);
        return true;
    }
    bool getResolutions(float, std::vector<Resolution>& out) override
    {
        out.push_back(resolution);
        return true;
    }
    bool getDisplayModes(std::vector<DisplayMode>& out) override
    {
        out.push_back({resolution.width, resolution.height, refreshRate});
        return true;
    }
    juce::String& getName(juce::String& out) override
    {
        out = name;
        return out;
    }

    bool setConnectionType(int type, int lanes_, int bitRate_, int bandwidth_, int colorDepth_,
                           juce::String& error) override
    {
        record("setConnectionType " + std::to_string(type));
        if (refused(error))
            return false;
        connectionType = type;
        lanes = lanes_;
        bitRate = bitRate_;
        bandwidth = bandwidth_;
        colorDepth = colorDepth_;
        return true;
    }
    bool forceEdid(const Edid& newEdid, juce::String& error, const EmulationMode& mode) override
    {
        record("forceEdid " + newEdid.getName().toStdString() + " " + std::to_string(static_cast<int>(mode)));
        if (refused(error))
            return false;
        edid = newEdid;
        forced = true;
        return true;
    }
    bool removeForcedEdid(juce::String& error) override
    {
        record("removeForcedEdid");
        if (refused(error))
            return false;
        forced = false;
        return true;
    }
    bool setResolutionAndRefreshRate(Resolution newResolution, float rate, juce::String& error) override
    {
        record("setResolutionAndRefreshRate " + std::to_string(newResolution.width) + "x"
               + std::to_string(newResolution.height) + "@" + std::to_string(static_cast<int>(rate)));
        if (refused(error))
            return false;
        resolution = newResolution;
        refreshRate = rate;
        return true;
    }
    bool setPosition(int x, int y, juce::String& error) override
    {
        record("setPosition " + std::to_string(x) + " " + std::to_string(y));
        if (refused(error))
            return false;
        position = {x, y};
        return true;
    }
    bool setPrimary(juce::String& error) override
    {
        record("setPrimary");
        return !refused(error);
    }

private:
    void record(const std::string& call) { log.push_back(path + " " + call); }
    bool refused(juce::String& error)
    {
        if (failure.isEmpty())
            return false;
        error = failure;
        return true;
    }

    std::vector<std::string>& log;
    std::string path;
    int index;
};

class FakeGraphicsCard : public GraphicsCard
{
public:
    FakeGraphicsCard(std::vector<std::string>& log_, juce::String name_, int index_)
        : name(std::move(name_)), log(log_), index(index_)
    {
    }

    juce::String name;
    uint64_t videoMemory = 0;
    uint64_t usedVideoMemory = 0;
    juce::String applyFailure;
    std::vector<std::unique_ptr<FakeDeviceOutput>> outputs;

    FakeDeviceOutput& addOutput(const juce::String& outputName, bool plugged, Position position = {},
                                Resolution resolution = {1920, 1080})
    {
        const int outputIndex = static_cast<int>(outputs.size());
        outputs.push_back(std::make_unique<FakeDeviceOutput>(
            log, "card" + std::to_string(index) + "/output" + std::to_string(outputIndex), outputIndex));
        FakeDeviceOutput& output = *outputs.back();
        output.name = outputName;
        output.plugged = plugged;
        output.position = position;
        output.resolution = resolution;
        return output;
    }

    juce::String& getName(juce::String& out) override
    {
        out = name;
        return out;
    }
    size_t getNumOutputs() override { return outputs.size(); }
    DeviceOutput* getOutput(size_t i) override { return i < outputs.size() ? outputs[i].get() : nullptr; }
    int getIdentifier() override { return index; }
    bool applyDisplaySettings(juce::String& error) override
    {
        log.push_back("card" + std::to_string(index) + " applyDisplaySettings");
        if (applyFailure.isNotEmpty())
        {
            error = applyFailure;
            return false;
        }
        return true;
    }
    bool updateOutputs(juce::String&) override
    {
        log.push_back("card" + std::to_string(index) + " updateOutputs");
        return true;
    }
    uint64_t getUsedVideoMemory() override { return usedVideoMemory; }
    uint64_t getVideoMemory() override { return videoMemory; }

private:
    std::vector<std::string>& log;
    int index;
};

class FakeEnvironment : public ConcreteGraphicsEnvironment
{
public:
    std::vector<std::string> log;
    std::vector<std::unique_ptr<FakeGraphicsCard>> cards;
    // What initialize answers, and the text it writes when it fails.
    bool initializeSucceeds = true;
    juce::String initializeFailure;
    int initializeCalls = 0;
    int deinitializeCalls = 0;

    FakeGraphicsCard& addCard(const juce::String& name, uint64_t videoMemory = 0)
    {
        cards.push_back(std::make_unique<FakeGraphicsCard>(log, name, static_cast<int>(cards.size())));
        cards.back()->videoMemory = videoMemory;
        return *cards.back();
    }

    bool initialize(juce::String& error) override
    {
        ++initializeCalls;
        if (!initializeSucceeds && initializeFailure.isNotEmpty())
            error = initializeFailure;
        return initializeSucceeds;
    }
    bool deinitialize() override
    {
        ++deinitializeCalls;
        return true;
    }
    size_t getNumGraphicsCards() override { return cards.size(); }
    GraphicsCard* getGraphicsCard(size_t i) override { return i < cards.size() ? cards[i].get() : nullptr; }
    bool printDisplayInformation() override { return true; }
};

// Factories that hand a holder environments built by a function, counting how
// often each was asked for.
struct FakeFactories
{
    std::function<std::unique_ptr<FakeEnvironment>()> makeVendor;
    std::function<std::unique_ptr<FakeEnvironment>()> makePlatform;
    int vendorMade = 0;
    int platformMade = 0;

    GraphicsEnvironment::EnvironmentFactories get()
    {
        GraphicsEnvironment::EnvironmentFactories factories;
        if (makeVendor)
            factories.vendor = [this]() -> std::unique_ptr<ConcreteGraphicsEnvironment> {
                ++vendorMade;
                return makeVendor();
            };
        if (makePlatform)
            factories.platform = [this]() -> std::unique_ptr<ConcreteGraphicsEnvironment> {
                ++platformMade;
                return makePlatform();
            };
        return factories;
    }
};
} // namespace kedid::test
