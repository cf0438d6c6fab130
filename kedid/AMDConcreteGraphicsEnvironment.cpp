#include <kedid/AMDConcreteGraphicsEnvironment.h>

#include <kedid/AMDDeviceOutput.h>

#include <algorithm>
#include <iostream>
#include <limits>

namespace kedid
{
namespace
{
struct FreeArray
{
    void operator()(void* array) const { adl::freeArray(array); }
};
template <typename T>
using LibraryArray = std::unique_ptr<T, FreeArray>;

const juce::String cardsNotLoaded = "Faild to load the AMD graphics cards.\n";
} // namespace

// --- environment --------------------------------------------------------------------

AMDConcreteGraphicsEnvironment::AMDConcreteGraphicsEnvironment()
    : AMDConcreteGraphicsEnvironment(adl::createPlatformLoader())
{
}

AMDConcreteGraphicsEnvironment::AMDConcreteGraphicsEnvironment(std::unique_ptr<adl::LibraryLoader> loader)
    : library(std::move(loader))
{
}

AMDConcreteGraphicsEnvironment::~AMDConcreteGraphicsEnvironment()
{
    // The holder deletes an environment whose initialize failed without
    // deinitializing it: its cards and library contexts are released here.
    if (!cards.empty() || context != nullptr)
        deinitialize();
}

bool AMDConcreteGraphicsEnvironment::initialize(juce::String& error)
{
    if (!library.load())
    {
        error = "No Support of AMD Display Library (for Station Outputs)";
        return false;
    }
    if (!library.createContext(context))
    {
        error = "Your graphic card can't give the necessary environment";
        return false;
    }
    int count = 0;
    int code = library.call(&adl::EntryPoints::adapterNumberOfAdaptersGet, context, &count);
    if (code != adl::ok)
    {
        error = cardsNotLoaded + adl::getStatusText(code);
        return false;
    }
    count = std::max(count, 0);
    constexpr int recordSize = static_cast<int>(sizeof(adl::AdapterInfo));
    if (count > std::numeric_limits<int>::max() / recordSize)
    {
        error = cardsNotLoaded;
        return false;
    }
    std::vector<adl::AdapterInfo> adapters(static_cast<size_t>(count));
    if (count > 0)
    {
        code = library.call(&adl::EntryPoints::adapterAdapterInfoGet, context, adapters.data(), count * recordSize);
        if (code != adl::ok)
        {
            error = cardsNotLoaded + adl::getStatusText(code);
            return false;
        }
    }
    return createCards(adapters, error);
}

bool AMDConcreteGraphicsEnvironment::createCards(const std::vector<adl::AdapterInfo>& adapters, juce::String& error)
{
    for (size_t i = 0; i < adapters.size(); ++i)
    {
        const int index = static_cast<int>(i);
        int identifier = 0;
        const int code = library.call(&adl::EntryPoints::adapterIdGet, context, index, &identifier);
        if (code != adl::ok)
        {
            error = "Failed to initialize AMD graphic card " + juce::String(index) + ".\n" + adl::getStatusText(code);
            continue;
        }
        if (identifier == 0)
            continue;
        // Several records of one adapter share its identifier: the first makes the card.
        const bool known = std::any_of(cards.begin(), cards.end(),
                                       [identifier](const auto& card) { return card->getIdentifier() == identifier; });
        if (known)
            continue;
        auto card =
            std::make_unique<AMDGraphicsCard>(library, index, identifier, adl::recordText(adapters[i].strAdapterName));
        if (!card->initialize())
        {
            error = "Failed to initialize AMD graphic card.\n" + adl::getStatusText(adl::ok);
            card.reset();
            deinitialize();
            return false;
        }
        cards.push_back(std::move(card));
    }
    return !cards.empty();
}

bool AMDConcreteGraphicsEnvironment::deinitialize()
{
    bool released = true;
    for (auto& card : cards)
    {
        if (!card->deinitialize())
            released = false;
        card.reset();
    }
    cards.clear();
    if (!library.destroyContext(context))
        released = false;
    context = nullptr;
    return released;
}

GraphicsCard* AMDConcreteGraphicsEnvironment::getGraphicsCard(size_t index)
{
    return index < cards.size() ? cards[index].get() : nullptr;
}

bool AMDConcreteGraphicsEnvironment::printDisplayInformation()
{
    int adapterCount = 0;
    int code = library.call(&adl::EntryPoints::adapterNumberOfAdaptersGet, context, &adapterCount);
    if (code != adl::ok)
        std::cout << adl::getStatusName(code) << std::endl;
    int displayCount = 0;
    adl::DisplayInfo* displays = nullptr;
    code = library.call(&adl::EntryPoints::displayDisplayInfoGet, context, 0, &displayCount, &displays, 0);
    const LibraryArray<adl::DisplayInfo> displayArray(displays);
    if (code != adl::ok)
    {
        std::cout << adl::getStatusName(code) << std::endl;
        return true;
    }
    for (int i = 0; displays != nullptr && i < displayCount; ++i)
    {
        if ((displays[i].iDisplayInfoValue & adl::displayMapped) == 0)
            continue;
        std::cout << "\n" << std::endl;
        adl::printDisplayInfo(std::cout, displays[i]);
    }
    return true;
}

// --- card -----------------------------------------------------------------------------

AMDGraphicsCard::AMDGraphicsCard(AMDDisplayLibrary& library_, int adapterIndex_, int adapterIdentifier_,
                                 const juce::String& name_)
    : library(library_), adapterIndex(adapterIndex_), name(name_), adapterIdentifier(adapterIdentifier_)
{
}

AMDGraphicsCard::~AMDGraphicsCard()
{
    // Outputs left by a deinitialize that stopped early destroy their own contexts.
    outputs.clear();
    releaseDisplayMaps();
    library.destroyContext(context);
}

juce::String& AMDGraphicsCard::getName(juce::String& out)
{
    out = name;
    return out;
}

DeviceOutput* AMDGraphicsCard::getOutput(size_t index)
{
    return index < outputs.size() ? outputs[index].get() : nullptr;
}

bool AMDGraphicsCard::initialize()
{
    if (!library.createContext(context) || !refresh(RefreshMode::create))
        return false;
    initialized = true;
    return true;
}

bool AMDGraphicsCard::deinitialize()
{
    while (!outputs.empty())
    {
        if (!outputs.front()->deinitialize())
            return false;
        outputs.erase(outputs.begin());
    }
    releaseDisplayMaps();
    const bool released = library.destroyContext(context);
    context = nullptr;
    initialized = false;
    return released;
}

void AMDGraphicsCard::releaseDisplayMaps()
{
    adl::freeArray(displayMaps);
    adl::freeArray(displayTargets);
    displayMaps = nullptr;
    displayTargets = nullptr;
    displayMapCount = 0;
    displayTargetCount = 0;
}

bool AMDGraphicsCard::refresh(RefreshMode mode)
{
    int validFlags = 0;
    int slotCount = 0;
    adl::BracketSlotInfo* slots = nullptr;
    int connectorsFound = 0;
    adl::ConnectorInfo* connectors = nullptr;
    int code = library.call(&adl::EntryPoints::adapterBoardLayoutGet, context, adapterIndex, &validFlags, &slotCount,
                            &slots, &connectorsFound, &connectors);
    adl::freeArray(slots);
    const LibraryArray<adl::ConnectorInfo> connectorArray(connectors);
    if (code != adl::ok)
        return false;
    connectorCount = connectors != nullptr ? std::max(connectorsFound, 0) : 0;

    int displayCount = 0;
    adl::DisplayInfo* displays = nullptr;
    code = library.call(&adl::EntryPoints::displayDisplayInfoGet, context, adapterIndex, &displayCount, &displays, 0);
    LibraryArray<adl::DisplayInfo> displayArray(displays);
    if (code != adl::ok)
        return false;
    std::vector<adl::DisplayInfo> mappedDisplays;
    for (int i = 0; displays != nullptr && i < displayCount; ++i)
        if ((displays[i].iDisplayInfoValue & adl::displayMapped) != 0)
            mappedDisplays.push_back(displays[i]);
    displayArray.reset();

    // The outputs' modes point into the maps about to be released: until the
    // connectors give them modes in the new maps, they have none.
    for (auto& output : outputs)
        output->forgetMode();
    releaseDisplayMaps();
    code = library.call(&adl::EntryPoints::displayDisplayMapConfigGet, context, adapterIndex, &displayMapCount,
                        &displayMaps, &displayTargetCount, &displayTargets, 1);
    if (code != adl::ok)
    {
        releaseDisplayMaps();
        return false;
    }
    if (displayMaps == nullptr || displayMapCount < 0)
        displayMapCount = 0;
    if (displayTargets == nullptr || displayTargetCount < 0)
        displayTargetCount = 0;

    int capability = 0;
    code = library.call(&adl::EntryPoints::adapterEdidManagementCaps, context, adapterIndex, &capability);
    if (code != adl::ok)
        return false;
    const bool edidManagement = capability == 1;

    for (int c = connectorCount - 1; c >= 0; --c)
        if (!processConnector(connectors[c], mode, mappedDisplays, edidManagement))
            return false;
    return true;
}

adl::Mode* AMDGraphicsCard::findMode(const adl::DisplayInfo& display)
{
    for (int i = 0; i < displayMapCount; ++i)
        if (displayMaps[i].displayMode.displayID.iDisplayLogicalAdapterIndex
            == display.displayID.iDisplayLogicalAdapterIndex)
            return &displayMaps[i].displayMode;
    return nullptr;
}

bool AMDGraphicsCard::processConnector(const adl::ConnectorInfo& connector, RefreshMode mode,
                                       const std::vector<adl::DisplayInfo>& mappedDisplays, bool edidManagement)
{
    adl::DevicePort port{};
    port.iConnectorIndex = connector.iConnectorIndex;
    port.iLinkNumber = 1;
    adl::ConnectionState state{};
    if (library.call(&adl::EntryPoints::adapterConnectionStateGet, context, adapterIndex, port, &state) != adl::ok)
        return false;
    const auto found = std::find_if(mappedDisplays.begin(), mappedDisplays.end(), [&state](const auto& display) {
        return display.displayID.iDisplayLogicalIndex == state.iDisplayIndex;
    });
    const adl::DisplayInfo* display = found != mappedDisplays.end() ? &*found : nullptr;
    adl::Mode* displayMode = display != nullptr ? findMode(*display) : nullptr;

    if (mode == RefreshMode::create)
    {
        auto output =
            display != nullptr
                ? std::make_unique<AMDDeviceOutput>(library, *this, display->displayID.iDisplayLogicalAdapterIndex,
                                                    port, displayMode, edidManagement, *display)
                : std::make_unique<AMDDeviceOutput>(library, *this, adapterIndex, port, nullptr, edidManagement);
        if (!output->initialize())
            return false;
        outputs.push_back(std::move(output));
        return true;
    }
    // The output made for this connector (the list runs from the last
    // connector to the first, so its position is not the connector index).
    const auto output = std::find_if(outputs.begin(), outputs.end(), [&port](const auto& candidate) {
        return candidate->getIndex() == port.iConnectorIndex;
    });
    if (output == outputs.end())
        return false;
    (*output)->setDisplay(display, displayMode, adapterIndex);
    return (*output)->update();
}

bool AMDGraphicsCard::update(juce::String& error)
{
    if (!library.refreshContext(context) || !refresh(RefreshMode::update))
    {
        error = "Error to update graphic card.";
        return false;
    }
    return true;
}

bool AMDGraphicsCard::applyDisplaySettings(juce::String& error)
{
    const int code = library.call(&adl::EntryPoints::displayDisplayMapConfigSet, context, adapterIndex, displayMapCount,
                                  displayMaps, displayTargetCount, displayTargets);
    if (code != adl::ok)
    {
        error = "Fail to edit the current displays settings.\n" + adl::getStatusText(code);
        return false;
    }
    return updateOutputs(error);
}

bool AMDGraphicsCard::updateOutputs(juce::String& error)
{
    for (auto& output : outputs)
        if (!output->readMode(error))
            return false;
    return true;
}

uint64_t AMDGraphicsCard::getVideoMemory()
{
    adl::MemoryInfo memory{};
    if (library.call(&adl::EntryPoints::adapterMemoryInfoGet, context, adapterIndex, &memory) != adl::ok)
        return 0;
    return memory.iMemorySize > 0 ? static_cast<uint64_t>(memory.iMemorySize) : 0;
}
} // namespace kedid
