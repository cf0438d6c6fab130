#include "kedid/FakeADL.h"

#include <algorithm>
#include <cstring>

namespace kedid::test
{
FakeADL* FakeADL::current = nullptr;

namespace
{
adl::MallocCallback allocate = nullptr;

FakeADL& table()
{
    return *FakeADL::current;
}

// Records the call; answers the code the test asked this entry point to fail with.
int enter(const char* name)
{
    table().calls.emplace_back(name);
    const auto failure = table().failures.find(name);
    return failure != table().failures.end() ? failure->second : adl::ok;
}

FakeAdapter* adapterAt(int index)
{
    if (index < 0 || index >= static_cast<int>(table().adapters.size()))
        return nullptr;
    return &table().adapters[static_cast<size_t>(index)];
}

template <typename T>
T* copyOut(const std::vector<T>& records)
{
    if (records.empty())
        return nullptr;
    auto* array = static_cast<T*>(allocate(static_cast<int>(records.size() * sizeof(T))));
    std::memcpy(static_cast<void*>(array), records.data(), records.size() * sizeof(T));
    return array;
}

constexpr int invalidAdapter = -5;

int mainControlCreate(adl::MallocCallback callback, int, adl::Context* context)
{
    if (const int code = enter("ADL2_Main_Control_Create"))
        return code;
    allocate = callback;
    table().contexts.push_back(std::make_unique<int>(++table().contextsCreated));
    *context = table().contexts.back().get();
    return adl::ok;
}

int mainControlRefresh(adl::Context)
{
    return enter("ADL2_Main_Control_Refresh");
}

int mainControlDestroy(adl::Context context)
{
    if (const int code = enter("ADL2_Main_Control_Destroy"))
        return code;
    auto& contexts = table().contexts;
    const auto found =
        std::find_if(contexts.begin(), contexts.end(), [context](const auto& held) { return held.get() == context; });
    if (found == contexts.end())
        return adl::errorFailed;
    contexts.erase(found);
    ++table().contextsDestroyed;
    return adl::ok;
}

int numberOfAdapters(adl::Context, int* count)
{
    if (const int code = enter("ADL2_Adapter_NumberOfAdapters_Get"))
        return code;
    *count = table().adapterCount >= 0 ? table().adapterCount : static_cast<int>(table().adapters.size());
    return adl::ok;
}

int adapterInfo(adl::Context, adl::AdapterInfo* records, int size)
{
    if (const int code = enter("ADL2_Adapter_AdapterInfo_Get"))
        return code;
    table().adapterInfoSize = size;
    const int count = size / static_cast<int>(sizeof(adl::AdapterInfo));
    for (int i = 0; i < count && i < static_cast<int>(table().adapters.size()); ++i)
    {
        records[i].iSize = sizeof(adl::AdapterInfo);
        records[i].iAdapterIndex = i;
        std::strncpy(records[i].strAdapterName, table().adapters[static_cast<size_t>(i)].name.c_str(),
                     adl::maxPath - 1);
    }
    return adl::ok;
}

int connectionState(adl::Context, int adapter, adl::DevicePort port, adl::ConnectionState* state)
{
    if (const int code = enter("ADL2_Adapter_ConnectionState_Get"))
        return code;
    if (adapterAt(adapter) == nullptr || port.iLinkNumber != 1)
        return invalidAdapter;
    *state = table().port(adapter, port.iConnectorIndex).state;
    return adl::ok;
}

int connectionDataGet(adl::Context, int adapter, adl::DevicePort port, int query, adl::ConnectionData* data)
{
    if (const int code = enter("ADL2_Adapter_ConnectionData_Get"))
        return code;
    if (adapterAt(adapter) == nullptr)
        return invalidAdapter;
    const FakePort& fake = table().port(adapter, port.iConnectorIndex);
    *data = query == adl::currentConnectionData ? fake.current : fake.display;
    return adl::ok;
}

int connectionDataSet(adl::Context, int adapter, adl::DevicePort port, adl::ConnectionData data)
{
    if (const int code = enter("ADL2_Adapter_ConnectionData_Set"))
        return code;
    if (adapterAt(adapter) == nullptr)
        return invalidAdapter;
    table().connectionDataSet.push_back(data);
    table().port(adapter, port.iConnectorIndex).current = data;
    return adl::ok;
}

int supportedConnections(adl::Context, int adapter, adl::DevicePort port, adl::SupportedConnections* supported)
{
    if (const int code = enter("ADL2_Adapter_SupportedConnections_Get"))
        return code;
    if (adapterAt(adapter) == nullptr)
        return invalidAdapter;
    *supported = table().port(adapter, port.iConnectorIndex).supported;
    return adl::ok;
}

int emulationModeSet(adl::Context, int adapter, adl::DevicePort port, int mode)
{
    if (const int code = enter("ADL2_Adapter_EmulationMode_Set"))
        return code;
    if (adapterAt(adapter) == nullptr)
        return invalidAdapter;
    table().emulationModesSet.push_back(mode);
    FakePort& fake = table().port(adapter, port.iConnectorIndex);
    fake.state.iEmulationMode = mode;
    if (mode != 0 && fake.state.iDisplayIndex == -1)
        fake.state.iDisplayIndex = 99;
    return adl::ok;
}

int connectionDataRemove(adl::Context, int adapter, adl::DevicePort port)
{
    if (const int code = enter("ADL2_Adapter_ConnectionData_Remove"))
        return code;
    if (adapterAt(adapter) == nullptr)
        return invalidAdapter;
    FakePort& fake = table().port(adapter, port.iConnectorIndex);
    fake.current = fake.display;
    return adl::ok;
}

int boardLayout(adl::Context, int adapter, int* validFlags, int* slotCount, adl::BracketSlotInfo** slots,
                int* connectorCount, adl::ConnectorInfo** connectors)
{
    if (const int code = enter("ADL2_Adapter_BoardLayout_Get"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr)
        return invalidAdapter;
    *validFlags = 0xF;
    *slotCount = 1;
    *slots = static_cast<adl::BracketSlotInfo*>(allocate(16));
    std::vector<adl::ConnectorInfo> records;
    for (const int index : fake->connectors)
        records.push_back({index, {}});
    *connectorCount = static_cast<int>(records.size());
    *connectors = copyOut(records);
    return adl::ok;
}

int activeGet(adl::Context, int, int*)
{
    return enter("ADL2_Adapter_Active_Get");
}

int identifierGet(adl::Context, int adapter, int* identifier)
{
    if (const int code = enter("ADL2_Adapter_ID_Get"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr)
        return invalidAdapter;
    *identifier = fake->identifier;
    return adl::ok;
}

int activeSet(adl::Context, int, int, int*)
{
    return enter("ADL2_Adapter_Active_Set");
}

int primarySet(adl::Context, int adapter)
{
    if (const int code = enter("ADL2_Adapter_Primary_Set"))
        return code;
    table().primaryAdapter = adapter;
    return adl::ok;
}

int edidManagementCaps(adl::Context, int adapter, int* supported)
{
    if (const int code = enter("ADL2_Adapter_EDIDManagement_Caps"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr)
        return invalidAdapter;
    *supported = fake->edidCapability;
    return adl::ok;
}

int displayInfo(adl::Context, int adapter, int* count, adl::DisplayInfo** displays, int)
{
    if (const int code = enter("ADL2_Display_DisplayInfo_Get"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr)
        return invalidAdapter;
    *count = static_cast<int>(fake->displays.size());
    *displays = copyOut(fake->displays);
    return adl::ok;
}

int modesGet(adl::Context, int adapter, int display, int* count, adl::Mode** modes)
{
    if (const int code = enter("ADL2_Display_Modes_Get"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr)
        return invalidAdapter;
    const auto& answer = fake->modes[display];
    *count = static_cast<int>(answer.size());
    *modes = copyOut(answer);
    return adl::ok;
}

int displayMapConfigGet(adl::Context, int adapter, int* mapCount, adl::DisplayMap** maps, int* targetCount,
                        adl::DisplayTarget** targets, int)
{
    if (const int code = enter("ADL2_Display_DisplayMapConfig_Get"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr)
        return invalidAdapter;
    *mapCount = static_cast<int>(fake->maps.size());
    *maps = copyOut(fake->maps);
    // Targets are only handed back; their layout is the library's business.
    *targetCount = 1;
    *targets = static_cast<adl::DisplayTarget*>(allocate(28));
    return adl::ok;
}

int displayMapConfigSet(adl::Context, int adapter, int mapCount, adl::DisplayMap* maps, int targetCount,
                        adl::DisplayTarget* targets)
{
    if (const int code = enter("ADL2_Display_DisplayMapConfig_Set"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr || targetCount != 1 || targets == nullptr)
        return invalidAdapter;
    table().mapsSet.assign(maps, maps + mapCount);
    fake->maps = table().mapsSet;
    for (const auto& map : fake->maps)
        fake->modes[map.displayMode.displayID.iDisplayLogicalIndex] = {map.displayMode};
    return adl::ok;
}

int modesSet(adl::Context, int adapter, int display, int count, adl::Mode* mode)
{
    if (const int code = enter("ADL2_Display_Modes_Set"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr || count != 1)
        return invalidAdapter;
    table().modesSet.push_back(*mode);
    // The driver settles on a mode of its own: it keeps the resolution and
    // rounds the refresh rate down.
    adl::Mode settled = *mode;
    settled.fRefreshRate = static_cast<float>(static_cast<int>(mode->fRefreshRate));
    fake->modes[display] = {settled};
    return adl::ok;
}

int memoryInfo(adl::Context, int adapter, adl::MemoryInfo* memory)
{
    if (const int code = enter("ADL2_Adapter_MemoryInfo_Get"))
        return code;
    FakeAdapter* fake = adapterAt(adapter);
    if (fake == nullptr)
        return invalidAdapter;
    memory->iMemorySize = fake->memory;
    return adl::ok;
}

const std::map<std::string, void*>& entryPoints()
{
    static const std::map<std::string, void*> functions = {
        {"ADL2_Main_Control_Create", reinterpret_cast<void*>(mainControlCreate)},
        {"ADL2_Main_Control_Refresh", reinterpret_cast<void*>(mainControlRefresh)},
        {"ADL2_Main_Control_Destroy", reinterpret_cast<void*>(mainControlDestroy)},
        {"ADL2_Adapter_NumberOfAdapters_Get", reinterpret_cast<void*>(numberOfAdapters)},
        {"ADL2_Adapter_AdapterInfo_Get", reinterpret_cast<void*>(adapterInfo)},
        {"ADL2_Adapter_ConnectionState_Get", reinterpret_cast<void*>(connectionState)},
        {"ADL2_Adapter_ConnectionData_Get", reinterpret_cast<void*>(connectionDataGet)},
        {"ADL2_Adapter_ConnectionData_Set", reinterpret_cast<void*>(connectionDataSet)},
        {"ADL2_Adapter_SupportedConnections_Get", reinterpret_cast<void*>(supportedConnections)},
        {"ADL2_Adapter_EmulationMode_Set", reinterpret_cast<void*>(emulationModeSet)},
        {"ADL2_Adapter_ConnectionData_Remove", reinterpret_cast<void*>(connectionDataRemove)},
        {"ADL2_Adapter_BoardLayout_Get", reinterpret_cast<void*>(boardLayout)},
        {"ADL2_Adapter_Active_Get", reinterpret_cast<void*>(activeGet)},
        {"ADL2_Adapter_ID_Get", reinterpret_cast<void*>(identifierGet)},
        {"ADL2_Adapter_Active_Set", reinterpret_cast<void*>(activeSet)},
        {"ADL2_Adapter_Primary_Set", reinterpret_cast<void*>(primarySet)},
        {"ADL2_Adapter_EDIDManagement_Caps", reinterpret_cast<void*>(edidManagementCaps)},
        {"ADL2_Display_DisplayInfo_Get", reinterpret_cast<void*>(displayInfo)},
        {"ADL2_Display_Modes_Get", reinterpret_cast<void*>(modesGet)},
        {"ADL2_Display_DisplayMapConfig_Get", reinterpret_cast<void*>(displayMapConfigGet)},
        {"ADL2_Display_DisplayMapConfig_Set", reinterpret_cast<void*>(displayMapConfigSet)},
        {"ADL2_Display_Modes_Set", reinterpret_cast<void*>(modesSet)},
        {"ADL2_Adapter_MemoryInfo_Get", reinterpret_cast<void*>(memoryInfo)},
    };
    return functions;
}

class FakeLoader : public adl::LibraryLoader
{
public:
    bool open(const char* name) override
    {
        table().openedLibrary = name;
        return table().present;
    }
    void* findFunction(const char* name) override
    {
        if (table().missing.count(name) != 0)
            return nullptr;
        const auto found = entryPoints().find(name);
        return found != entryPoints().end() ? found->second : nullptr;
    }
    void close() override {}
};
} // namespace

FakeADL::FakeADL()
{
    current = this;
}

FakeADL::~FakeADL()
{
    current = nullptr;
}

std::unique_ptr<adl::LibraryLoader> FakeADL::loader()
{
    return std::make_unique<FakeLoader>();
}

size_t FakeADL::count(const std::string& entryPoint) const
{
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), entryPoint));
}

FakeAdapter& FakeADL::addAdapter(const std::string& name, int identifier)
{
    adapters.push_back({});
    adapters.back().name = name;
    adapters.back().identifier = identifier;
    return adapters.back();
}

FakePort& FakeADL::port(int adapter, int connector)
{
    return adapters.at(static_cast<size_t>(adapter)).ports[connector];
}

adl::DisplayInfo FakeADL::display(int adapter, int logicalIndex, bool mapped, const char* name)
{
    adl::DisplayInfo info{};
    info.displayID = {logicalIndex, logicalIndex, adapter, adapter};
    info.iDisplayControllerIndex = 7;
    std::strncpy(info.strDisplayName, name, adl::maxPath - 1);
    std::strncpy(info.strDisplayManufacturerName, "KVL", adl::maxPath - 1);
    info.iDisplayType = 2;
    info.iDisplayOutputType = 3;
    info.iDisplayConnector = 10;
    info.iDisplayInfoMask = 0xFF;
    info.iDisplayInfoValue = mapped ? 0x3 : 0x1;
    return info;
}

adl::DisplayMap FakeADL::map(int adapter, int logicalIndex, int x, int y, int width, int height, float refreshRate)
{
    adl::DisplayMap map{};
    map.displayMode.iAdapterIndex = adapter;
    map.displayMode.displayID = {logicalIndex, logicalIndex, adapter, adapter};
    map.displayMode.iXPos = x;
    map.displayMode.iYPos = y;
    map.displayMode.iXRes = width;
    map.displayMode.iYRes = height;
    map.displayMode.iColourDepth = 32;
    map.displayMode.fRefreshRate = refreshRate;
    return map;
}

adl::ConnectionData FakeADL::connectionData(int libraryType, const std::vector<uint8_t>& edid)
{
    adl::ConnectionData data{};
    data.iConnectionType = libraryType;
    data.iDataSize = static_cast<int32_t>(edid.size());
    std::memcpy(data.EdidData, edid.data(), std::min(edid.size(), sizeof(data.EdidData)));
    return data;
}
} // namespace kedid::test
