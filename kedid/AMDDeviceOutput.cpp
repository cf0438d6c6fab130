#include <kedid/AMDDeviceOutput.h>

#include <kedid/AMDConcreteGraphicsEnvironment.h>

#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <cstring>

namespace kedid
{
namespace
{
// The EDID the connection data carries; its size field comes from the library.
Edid edidFromConnectionData(const adl::ConnectionData& data)
{
    const int size = std::clamp(data.iDataSize, 0, static_cast<int>(adl::maxEdidData));
    return Edid(static_cast<uint64_t>(size), reinterpret_cast<const uint8_t*>(data.EdidData));
}

bool refuseWithoutMode(const char* message, juce::String& error)
{
    error = message;
    return false;
}
} // namespace

AMDDeviceOutput::AMDDeviceOutput(AMDDisplayLibrary& library_, AMDGraphicsCard& card_, int adapterIndex_,
                                 adl::DevicePort port_, adl::Mode* mode_, bool edidManagement_,
                                 const adl::DisplayInfo& display_)
    : AMDDeviceOutput(library_, card_, adapterIndex_, port_, mode_, edidManagement_)
{
    display = display_;
}

AMDDeviceOutput::AMDDeviceOutput(AMDDisplayLibrary& library_, AMDGraphicsCard& card_, int adapterIndex_,
                                 adl::DevicePort port_, adl::Mode* mode_, bool edidManagement_)
    : library(library_),
      card(card_),
      adapterIndex(adapterIndex_),
      edidManagement(edidManagement_),
      port(port_),
      mode(mode_)
{
}

AMDDeviceOutput::~AMDDeviceOutput()
{
    library.destroyContext(context);
}

bool AMDDeviceOutput::initialize()
{
    if (!library.createContext(context) || !readConnectionState())
        return false;
    if (deviceConnected && !readDefaultEdid())
        return false;
    if (deviceConnected || emulationOn)
    {
        if (library.call(&adl::EntryPoints::adapterConnectionDataGet, context, adapterIndex, port,
                         adl::currentConnectionData, &connectionData)
            != adl::ok)
            return false;
        connectionType = toConnectionType(connectionData.iConnectionType);
        currentEdid = edidFromConnectionData(connectionData);
    }
    if (library.call(&adl::EntryPoints::adapterSupportedConnectionsGet, context, adapterIndex, port,
                     &supportedConnections)
        != adl::ok)
        supportedConnections = {};
    initialized = true;
    return true;
}

bool AMDDeviceOutput::deinitialize()
{
    const bool released = library.destroyContext(context);
    context = nullptr;
    initialized = false;
    return released;
}

bool AMDDeviceOutput::readConnectionState()
{
    adl::ConnectionState state{};
    if (library.call(&adl::EntryPoints::adapterConnectionStateGet, context, adapterIndex, port, &state) != adl::ok)
        return false;
    if (state.iDisplayIndex == -1)
    {
        emulationOn = false;
        deviceConnected = false;
        return true;
    }
    emulationOn = state.iEmulationMode >= 1 && state.iEmulationMode <= 3;
    deviceConnected = (state.iEmulationStatus & 0x1) != 0;
    return true;
}

bool AMDDeviceOutput::readDefaultEdid()
{
    adl::ConnectionData data{};
    if (library.call(&adl::EntryPoints::adapterConnectionDataGet, context, adapterIndex, port,
                     adl::displayConnectionData, &data)
        != adl::ok)
        return false;
    Edid read = edidFromConnectionData(data);
    // The display's EDID is read again at every update of the card: what is
    // wrong with it is told once, when a different one arrives.
    if (!(read == defaultEdid))
        reportEdidProblems(read, "EDID of the display on adapter " + juce::String(adapterIndex),
                           qix::getCurrentExecutionContext());
    defaultEdid = std::move(read);
    return true;
}

void AMDDeviceOutput::setDisplay(const adl::DisplayInfo* newDisplay, adl::Mode* newMode, int cardAdapterIndex)
{
    if (newDisplay != nullptr)
    {
        display = *newDisplay;
        adapterIndex = newDisplay->displayID.iDisplayLogicalAdapterIndex;
        mode = newMode;
        return;
    }
    adapterIndex = cardAdapterIndex;
    mode = nullptr;
}

bool AMDDeviceOutput::update()
{
    if (!library.refreshContext(context) || !readConnectionState())
        return false;
    if (deviceConnected)
        return readDefaultEdid();
    if (emulationOn)
        defaultEdid = Edid();
    return true;
}

bool AMDDeviceOutput::updateState(juce::String& error)
{
    if (!library.refreshContext(context) || !readConnectionState())
    {
        error = "Error to update the output state.";
        return false;
    }
    return true;
}

// --- connection ---------------------------------------------------------------------

bool AMDDeviceOutput::supportsProperty(int property) const
{
    const int type = connectionData.iConnectionType;
    if (type < 0 || type >= adl::connectionTypeCount)
        return false;
    return (supportedConnections.iSupportedProperties[type] & property) != 0;
}

int AMDDeviceOutput::getNumberOfLanes()
{
    return supportsProperty(adl::propertyNumberOfLanes) ? connectionData.aConnectionProperties.iNumberOfLanes : 0;
}

int AMDDeviceOutput::getBitRate()
{
    return supportsProperty(adl::propertyBitRate) ? connectionData.aConnectionProperties.iBitrate : 0;
}

int AMDDeviceOutput::getOutputBandwidth()
{
    return supportsProperty(adl::propertyOutputBandwidth) ? connectionData.aConnectionProperties.iOutputBandwidth : 0;
}

int AMDDeviceOutput::getColorDepth()
{
    return supportsProperty(adl::propertyColorDepth) ? connectionData.aConnectionProperties.iColorDepth : 0;
}

bool AMDDeviceOutput::prepareConnectionType(int libraryType, juce::String& error)
{
    const int code = library.call(&adl::EntryPoints::adapterSupportedConnectionsGet, context, adapterIndex, port,
                                  &supportedConnections);
    if (code != adl::ok)
    {
        error = "Can't verify if the connection type is supported by the graphic card.\n" + adl::getStatusText(code);
        return false;
    }
    auto& properties = connectionData.aConnectionProperties;
    properties.iValidProperties = 0;
    properties.iStereo3DCaps = 0;
    if ((supportedConnections.iSupportedConnections & (1 << libraryType)) == 0)
    {
        error = "Provided connection type is not supported on this port.";
        return false;
    }
    connectionData.iConnectionType = libraryType;
    for (const int property : {adl::propertyBitRate, adl::propertyColorDepth, adl::propertyNumberOfLanes,
                               adl::propertyOutputBandwidth, adl::property3DCaps})
        if (supportsProperty(property))
            properties.iValidProperties |= property;
    return true;
}

bool AMDDeviceOutput::setConnectionType(int type, int lanes, int bitRate, int bandwidth, int colorDepth,
                                        juce::String& error)
{
    int libraryType = 0;
    if (!toADLConnectionType(type, libraryType))
    {
        error = "The connector type can't be used.";
        return false;
    }
    auto& properties = connectionData.aConnectionProperties;
    properties.iOutputBandwidth = bandwidth;
    properties.iColorDepth = colorDepth;
    properties.iNumberOfLanes = lanes;
    properties.iBitrate = bitRate;
    if (!prepareConnectionType(libraryType, error))
        return false;
    connectionType = type;
    return true;
}

// --- EDID ---------------------------------------------------------------------------------

bool AMDDeviceOutput::validateEdid(const Edid& edid, juce::String& error)
{
    if (!edidManagement)
    {
        error = "Edid is not supported for this output type.";
        return false;
    }
    if (connectionType == 0)
    {
        error = "The output have no type.";
        return false;
    }
    if (edid.getSize() == 0 || edid.getSize() > adl::maxEdidData)
    {
        error = "The edid emulated is not standard (empty or too big).";
        return false;
    }
    if (edid.getName() == currentEdid.getName())
        error = "It's necessary to change the name before initialize from new value.";
    return true;
}

void AMDDeviceOutput::writeEdidIntoConnectionData(const Edid& edid)
{
    // Only the bytes the EDID holds; the rest of the field is zero.
    std::memset(connectionData.EdidData, 0, sizeof(connectionData.EdidData));
    connectionData.iDataSize = static_cast<int32_t>(edid.getSize());
    if (edid.hasData())
        std::memcpy(connectionData.EdidData, edid.getData(), static_cast<size_t>(edid.getSize()));
}

bool AMDDeviceOutput::forceEdid(const Edid& edid, juce::String& error, const EmulationMode& emulationMode)
{
    if (!validateEdid(edid, error))
        return false;
    writeEdidIntoConnectionData(edid);
    int code = library.call(&adl::EntryPoints::adapterConnectionDataSet, context, adapterIndex, port, connectionData);
    if (code == adl::ok)
        code = library.call(&adl::EntryPoints::adapterEmulationModeSet, context, adapterIndex, port,
                            toADLEmulationMode(static_cast<int>(emulationMode)));
    if (code != adl::ok)
    {
        writeEdidIntoConnectionData(currentEdid);
        error = "Echec to force Edid.\n" + adl::getStatusText(code);
        return false;
    }
    currentEdid = edid;
    emulationOn = true;
    return card.update(error);
}

bool AMDDeviceOutput::removeForcedEdid(juce::String& error)
{
    if (!edidManagement)
    {
        error = "Edid is not supported for that output type.";
        return false;
    }
    if (!emulationOn)
        return true;
    if (!updateState(error))
        return false;
    int code = library.call(&adl::EntryPoints::adapterConnectionDataRemove, context, adapterIndex, port);
    if (code == adl::ok)
        code = library.call(&adl::EntryPoints::adapterEmulationModeSet, context, adapterIndex, port, 0);
    if (code != adl::ok)
    {
        error = "Error during the remove of forced edid.\n" + adl::getStatusText(code);
        return false;
    }
    if (!recoverDefaultEdid(error))
        return false;
    emulationOn = false;
    return card.update(error);
}

bool AMDDeviceOutput::recoverDefaultEdid(juce::String& error)
{
    if (!deviceConnected)
    {
        currentEdid = Edid();
        defaultEdid = Edid();
        return true;
    }
    const int code = library.call(&adl::EntryPoints::adapterConnectionDataGet, context, adapterIndex, port,
                                  adl::currentConnectionData, &connectionData);
    if (code != adl::ok)
    {
        error = "Error to recover the default edid.\n" + adl::getStatusText(code);
        return false;
    }
    currentEdid = edidFromConnectionData(connectionData);
    defaultEdid = currentEdid;
    return true;
}

juce::String& AMDDeviceOutput::getName(juce::String& out)
{
    out = currentEdid.getName();
    return out;
}

bool AMDDeviceOutput::setPrimary(juce::String& error)
{
    if (!deviceConnected && !emulationOn)
    {
        error = "This output can't be primary screen (not emulated or not active).";
        return false;
    }
    const int code = library.call(&adl::EntryPoints::adapterPrimarySet, context, adapterIndex);
    if (code != adl::ok)
    {
        error = "Error during the primary setting.\n" + adl::getStatusText(code);
        return false;
    }
    return true;
}

// --- modes ----------------------------------------------------------------------------------

Position AMDDeviceOutput::getPosition()
{
    return mode != nullptr ? Position{mode->iXPos, mode->iYPos} : Position{};
}

Resolution AMDDeviceOutput::getResolution()
{
    if (mode == nullptr)
        return {};
    return {static_cast<uint64_t>(std::max(mode->iXRes, 0)), static_cast<uint64_t>(std::max(mode->iYRes, 0))};
}

bool AMDDeviceOutput::getRefreshRates(std::set<float>& out)
{
    std::vector<DisplayMode> modes;
    if (!getDisplayModes(modes))
        return false;
    for (const DisplayMode& displayMode : modes)
        out.insert(displayMode.refreshRate);
    return true;
}

bool AMDDeviceOutput::getResolutions(float rate, std::vector<Resolution>& out)
{
    std::vector<DisplayMode> modes;
    if (!getDisplayModes(modes))
        return false;
    for (const DisplayMode& displayMode : modes)
        if (displayMode.refreshRate == rate)
            out.push_back({displayMode.width, displayMode.height});
    return true;
}

bool AMDDeviceOutput::applyMode(juce::String& error)
{
    const int code =
        library.call(&adl::EntryPoints::displayModesSet, context, display.displayID.iDisplayLogicalAdapterIndex,
                     display.displayID.iDisplayLogicalIndex, 1, mode);
    if (code != adl::ok)
    {
        error = "Error in the application of your settings.";
        return false;
    }
    return readMode(error);
}

bool AMDDeviceOutput::readMode(juce::String& error)
{
    if (mode == nullptr)
        return true;
    int count = 0;
    adl::Mode* modes = nullptr;
    const int code =
        library.call(&adl::EntryPoints::displayModesGet, context, display.displayID.iDisplayLogicalAdapterIndex,
                     display.displayID.iDisplayLogicalIndex, &count, &modes);
    if (code != adl::ok)
    {
        adl::freeArray(modes);
        error = "Error in the update of the new values settings.";
        return false;
    }
    if (modes != nullptr && count > 0)
        *mode = modes[0];
    adl::freeArray(modes);
    return true;
}

bool AMDDeviceOutput::setResolution(int width, int height, juce::String& error)
{
    if (mode == nullptr)
        return refuseWithoutMode("Unable to set resolution, the output is not actived.", error);
    mode->iXRes = width;
    mode->iYRes = height;
    return applyMode(error);
}

bool AMDDeviceOutput::setRefreshRate(float rate, juce::String& error)
{
    if (mode == nullptr)
        return refuseWithoutMode("Unable to set refresh rate, the output is not actived.", error);
    mode->fRefreshRate = rate;
    return applyMode(error);
}

bool AMDDeviceOutput::setOrientation(int orientation, juce::String& error)
{
    if (mode == nullptr)
        return refuseWithoutMode("Unable to set orientation, the output is not actived.", error);
    mode->iOrientation = orientation;
    return applyMode(error);
}

bool AMDDeviceOutput::setResolutionAndRefreshRate(Resolution resolution, float rate, juce::String& error)
{
    if (mode == nullptr)
        return refuseWithoutMode("Unable to resolution, the output is not actived.", error);
    mode->iXRes = static_cast<int32_t>(static_cast<uint32_t>(resolution.width));
    mode->iYRes = static_cast<int32_t>(static_cast<uint32_t>(resolution.height));
    mode->fRefreshRate = rate;
    return applyMode(error);
}

bool AMDDeviceOutput::setDisplayMode(const DisplayMode& displayMode, juce::String& error)
{
    return setResolutionAndRefreshRate({displayMode.width, displayMode.height}, displayMode.refreshRate, error);
}

bool AMDDeviceOutput::setPosition(int x, int y, juce::String& error)
{
    if (mode == nullptr)
        return refuseWithoutMode("Unable to set position, the output is not actived.", error);
    mode->iXPos = x;
    mode->iYPos = y;
    return true;
}
} // namespace kedid
