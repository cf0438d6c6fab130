#pragma once

#include <kedid/AMDDisplayLibrary.h>
#include <kedid/ConcreteGraphicsEnvironment.h>

namespace kedid
{
class AMDGraphicsCard;

// One connector of an AMD adapter, with or without a display. Its mode is the
// mode record inside one of its card's display maps: the mode setters change
// that record and send it, setPosition only changes it (the card's
// applyDisplaySettings sends every map at once).
class AMDDeviceOutput : public DeviceOutput
{
public:
    // A connector that drives a mapped display.
    AMDDeviceOutput(AMDDisplayLibrary& library, AMDGraphicsCard& card, int adapterIndex, adl::DevicePort port,
                    adl::Mode* mode, bool edidManagement, const adl::DisplayInfo& display);
    // A connector without a display.
    AMDDeviceOutput(AMDDisplayLibrary& library, AMDGraphicsCard& card, int adapterIndex, adl::DevicePort port,
                    adl::Mode* mode, bool edidManagement);
    // Destroys the context when deinitialize did not.
    ~AMDDeviceOutput() override;

    int getIndex() override { return port.iConnectorIndex; }
    bool canForceEdid() override { return edidManagement; }
    bool hasForcedEdid() override { return emulationOn; }
    bool isPlugged() override { return deviceConnected; }
    int getConnectionType() override { return connectionType; }
    int getNumberOfLanes() override;
    int getBitRate() override;
    int getOutputBandwidth() override;
    int getColorDepth() override;
    bool setConnectionType(int type, int lanes, int bitRate, int bandwidth, int colorDepth,
                           juce::String& error) override;
    void getEdid(Edid& out) override { out = currentEdid; }
    void getDefaultEdid(Edid& out) override { out = defaultEdid; }
    Position getPosition() override;
    Resolution getResolution() override;
    bool setResolution(int width, int height, juce::String& error) override;
    int getBitsPerPixel() override { return mode != nullptr ? mode->iColourDepth : 0; }
    float getRefreshRate() override { return mode != nullptr ? mode->fRefreshRate : 0.0f; }
    bool setRefreshRate(float rate, juce::String& error) override;
    int getOrientation() override { return mode != nullptr ? mode->iOrientation : 0; }
    bool setOrientation(int orientation, juce::String& error) override;
    Resolution getNativeResolution() override { return defaultEdid.getPreferredResolution(); }
    float getNativeRefreshRate() override { return defaultEdid.getRefreshRate(); }
    int getMaxPixelClock() override { return defaultEdid.getMaxPixelClock(); }
    bool getRefreshRates(std::set<float>& out) override;
    bool getResolutions(float rate, std::vector<Resolution>& out) override;
    bool getDisplayModes(std::vector<DisplayMode>& out) override { return currentEdid.getDisplayModes(out); }
    juce::String& getName(juce::String& out) override;
    bool forceEdid(const Edid& edid, juce::String& error, const EmulationMode& mode) override;
    bool removeForcedEdid(juce::String& error) override;
    bool setPrimary(juce::String& error) override;
    bool setDisplayMode(const DisplayMode& mode, juce::String& error) override;
    bool setResolutionAndRefreshRate(Resolution resolution, float rate, juce::String& error) override;
    bool setPosition(int x, int y, juce::String& error) override;

    uint64_t getNativeWidth() { return getNativeResolution().width; }
    uint64_t getNativeHeight() { return getNativeResolution().height; }

    bool initialize();
    bool isInitialized() const { return initialized; }
    // The card's update gives the output its display and mode anew.
    void setDisplay(const adl::DisplayInfo* display, adl::Mode* mode, int cardAdapterIndex);
    // Forgets the mode before the card releases the display maps it lies in.
    void forgetMode() { mode = nullptr; }
    bool update();
    bool deinitialize();
    bool readMode(juce::String& error);

private:
    bool readConnectionState();
    bool readDefaultEdid();
    bool recoverDefaultEdid(juce::String& error);
    bool updateState(juce::String& error);
    bool applyMode(juce::String& error);
    bool prepareConnectionType(int libraryType, juce::String& error);
    bool validateEdid(const Edid& edid, juce::String& error);
    bool supportsProperty(int property) const;
    void writeEdidIntoConnectionData(const Edid& edid);

    AMDDisplayLibrary& library;
    bool initialized = false;
    AMDGraphicsCard& card;
    int adapterIndex;
    bool edidManagement;
    bool emulationOn = false;
    bool deviceConnected = false;
    Edid currentEdid;
    Edid defaultEdid;
    int connectionType = 0;
    adl::Context context = nullptr;
    adl::DisplayInfo display{};
    adl::DevicePort port;
    adl::ConnectionData connectionData{};
    adl::SupportedConnections supportedConnections{};
    adl::Mode* mode;
};
} // namespace kedid
