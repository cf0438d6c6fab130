#pragma once

#include <kedid/AMDDisplayLibrary.h>
#include <kedid/ConcreteGraphicsEnvironment.h>

#include <memory>
#include <vector>

namespace kedid
{
class AMDGraphicsCard;
class AMDDeviceOutput;

// The display environment over the AMD Display Library: one card per AMD
// adapter, one output per connector of the adapter's board. Outputs can have
// an EDID forced, their connection type, mode and position changed, and be
// made the primary screen.
//
// On this platform the library is never there, so initialize reports "No
// Support of AMD Display Library (for Station Outputs)"; a loader given to the
// constructor supplies another library.
class AMDConcreteGraphicsEnvironment : public ConcreteGraphicsEnvironment
{
public:
    AMDConcreteGraphicsEnvironment();
    explicit AMDConcreteGraphicsEnvironment(std::unique_ptr<adl::LibraryLoader> loader);
    // Releases what a missing deinitialize left (cards, contexts), then closes the library.
    ~AMDConcreteGraphicsEnvironment() override;

    bool initialize(juce::String& error) override;
    bool deinitialize() override;
    size_t getNumGraphicsCards() override { return cards.size(); }
    GraphicsCard* getGraphicsCard(size_t index) override;
    bool printDisplayInformation() override;

private:
    bool createCards(const std::vector<adl::AdapterInfo>& adapters, juce::String& error);

    AMDDisplayLibrary library;
    adl::Context context = nullptr;
    std::vector<std::unique_ptr<AMDGraphicsCard>> cards;
};

class AMDGraphicsCard : public GraphicsCard
{
public:
    enum class RefreshMode
    {
        create = 1,
        update = 2
    };

    AMDGraphicsCard(AMDDisplayLibrary& library, int adapterIndex, int adapterIdentifier, const juce::String& name);
    ~AMDGraphicsCard() override;

    juce::String& getName(juce::String& out) override;
    size_t getNumOutputs() override { return outputs.size(); }
    DeviceOutput* getOutput(size_t index) override;
    int getIdentifier() override { return adapterIdentifier; }
    bool update(juce::String& error) override;
    bool applyDisplaySettings(juce::String& error) override;
    bool updateOutputs(juce::String& error) override;
    uint64_t getVideoMemory() override;

    bool initialize();
    bool isInitialized() const { return initialized; }
    bool deinitialize();
    bool refresh(RefreshMode mode);

    int getAdapterIndex() const { return adapterIndex; }

private:
    bool processConnector(const adl::ConnectorInfo& connector, RefreshMode mode,
                          const std::vector<adl::DisplayInfo>& mappedDisplays, bool edidManagement);
    adl::Mode* findMode(const adl::DisplayInfo& display);
    void releaseDisplayMaps();

    AMDDisplayLibrary& library;
    bool initialized = false;
    adl::Context context = nullptr;
    int adapterIndex;
    juce::String name;
    int adapterIdentifier;
    std::vector<std::unique_ptr<AMDDeviceOutput>> outputs;
    int connectorCount = 0;
    int displayMapCount = 0;
    adl::DisplayMap* displayMaps = nullptr;
    int displayTargetCount = 0;
    adl::DisplayTarget* displayTargets = nullptr;
};
} // namespace kedid
