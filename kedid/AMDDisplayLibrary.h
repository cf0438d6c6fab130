#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>

// The AMD Display Library as the display environment uses it: the records it
// exchanges, its 23 entry points, its contexts and its result texts.
//
// The library exists for Windows only ("atiadlxx.dll"); its records below
// have the sizes and layouts of that Windows library. On this platform no
// loader finds it, so the AMD environment always reports it missing; its
// logic runs over any loader that answers the entry points (tests use a
// table of their own).
namespace kedid
{
namespace adl
{
constexpr size_t maxPath = 256;

struct AdapterInfo
{
    int32_t iSize;
    int32_t iAdapterIndex;
    char strUDID[maxPath];
    int32_t iBusNumber;
    int32_t iDeviceNumber;
    int32_t iFunctionNumber;
    int32_t iVendorID;
    char strAdapterName[maxPath];
    char strDisplayName[maxPath];
    int32_t iPresent;
    int32_t iExist;
    char strDriverPath[maxPath];
    char strDriverPathExt[maxPath];
    char strPNPString[maxPath];
    int32_t iOSDisplayIndex;
};
static_assert(sizeof(AdapterInfo) == 1572);

struct DisplayID
{
    int32_t iDisplayLogicalIndex;
    int32_t iDisplayPhysicalIndex;
    int32_t iDisplayLogicalAdapterIndex;
    int32_t iDisplayPhysicalAdapterIndex;
};

// Bit of iDisplayInfoValue marking a display that is mapped to the desktop.
constexpr int32_t displayMapped = 0x2;

struct DisplayInfo
{
    DisplayID displayID;
    int32_t iDisplayControllerIndex;
    char strDisplayName[maxPath];
    char strDisplayManufacturerName[maxPath];
    int32_t iDisplayType;
    int32_t iDisplayOutputType;
    int32_t iDisplayConnector;
    int32_t iDisplayInfoMask;
    int32_t iDisplayInfoValue;
};
static_assert(sizeof(DisplayInfo) == 552);

struct ConnectorInfo
{
    int32_t iConnectorIndex;
    // Fields the display environment does not read.
    int32_t reserved[5];
};
static_assert(sizeof(ConnectorInfo) == 24);

struct DevicePort
{
    int32_t iConnectorIndex;
    int32_t iLinkNumber;
    char rad[15];
};
static_assert(sizeof(DevicePort) == 24);

struct ConnectionState
{
    int32_t iEmulationStatus;
    int32_t iEmulationMode;
    // -1 when no display is there.
    int32_t iDisplayIndex;
};

struct Mode
{
    int32_t iAdapterIndex;
    DisplayID displayID;
    int32_t iXPos;
    int32_t iYPos;
    int32_t iXRes;
    int32_t iYRes;
    int32_t iColourDepth;
    float fRefreshRate;
    int32_t iOrientation;
    int32_t iModeFlag;
    int32_t iModeMask;
    int32_t iModeValue;
};
static_assert(sizeof(Mode) == 60);

struct DisplayMap
{
    int32_t iDisplayMapIndex;
    Mode displayMode;
    int32_t iNumDisplayTarget;
    int32_t iFirstDisplayTargetArrayIndex;
    int32_t iDisplayMapMask;
    int32_t iDisplayMapValue;
};
static_assert(sizeof(DisplayMap) == 80);

struct MemoryInfo
{
    int64_t iMemorySize;
    char strMemoryType[maxPath];
    int64_t iMemoryBandwidth;
};
static_assert(sizeof(MemoryInfo) == 272);

// Property bits of the connection masks.
enum ConnectionProperty : int32_t
{
    propertyBitRate = 0x1,
    propertyNumberOfLanes = 0x2,
    property3DCaps = 0x4,
    propertyOutputBandwidth = 0x8,
    propertyColorDepth = 0x10
};

struct ConnectionProperties
{
    int32_t iValidProperties;
    int32_t iBitrate;
    int32_t iNumberOfLanes;
    int32_t iColorDepth;
    int32_t iStereo3DCaps;
    int32_t iOutputBandwidth;
};

constexpr size_t maxEdidData = 1024;

struct ConnectionData
{
    int32_t iConnectionType;
    ConnectionProperties aConnectionProperties;
    int32_t iNumberOfPorts;
    int32_t iActiveConnections;
    int32_t iDataSize;
    char EdidData[maxEdidData];
};
static_assert(sizeof(ConnectionData) == 1064);

constexpr int connectionTypeCount = 32;

struct SupportedConnections
{
    int32_t iSupportedConnections;
    int32_t iSupportedProperties[connectionTypeCount];
};
static_assert(sizeof(SupportedConnections) == 132);

// Records only handed back to the library.
struct BracketSlotInfo;
struct DisplayTarget;

using Context = void*;
using MallocCallback = void* (*)(int);

// Result codes; 0 is success, everything else (the positive codes too) a failure.
enum Status : int
{
    ok = 0,
    errorFailed = -1,
    errorNotSupported = -8
};

// Query kinds of ConnectionData_Get.
constexpr int currentConnectionData = 2;
constexpr int displayConnectionData = 0;

// Entry points in the order the library resolves them.
struct EntryPoints
{
    int (*mainControlCreate)(MallocCallback, int enumConnectedAdapters, Context*) = nullptr;
    int (*mainControlRefresh)(Context) = nullptr;
    int (*mainControlDestroy)(Context) = nullptr;
    int (*adapterNumberOfAdaptersGet)(Context, int* count) = nullptr;
    int (*adapterAdapterInfoGet)(Context, AdapterInfo* records, int size) = nullptr;
    int (*adapterConnectionStateGet)(Context, int adapter, DevicePort, ConnectionState*) = nullptr;
    int (*adapterConnectionDataGet)(Context, int adapter, DevicePort, int query, ConnectionData*) = nullptr;
    int (*adapterConnectionDataSet)(Context, int adapter, DevicePort, ConnectionData) = nullptr;
    int (*adapterSupportedConnectionsGet)(Context, int adapter, DevicePort, SupportedConnections*) = nullptr;
    int (*adapterEmulationModeSet)(Context, int adapter, DevicePort, int mode) = nullptr;
    int (*adapterConnectionDataRemove)(Context, int adapter, DevicePort) = nullptr;
    int (*adapterBoardLayoutGet)(Context, int adapter, int* validFlags, int* slotCount, BracketSlotInfo** slots,
                                 int* connectorCount, ConnectorInfo** connectors) = nullptr;
    int (*adapterActiveGet)(Context, int adapter, int* status) = nullptr;
    int (*adapterIdGet)(Context, int adapter, int* identifier) = nullptr;
    int (*adapterActiveSet)(Context, int adapter, int status, int* newlyActivated) = nullptr;
    int (*adapterPrimarySet)(Context, int adapter) = nullptr;
    int (*adapterEdidManagementCaps)(Context, int adapter, int* supported) = nullptr;
    int (*displayDisplayInfoGet)(Context, int adapter, int* count, DisplayInfo** displays, int forceDetect) = nullptr;
    int (*displayModesGet)(Context, int adapter, int display, int* count, Mode** modes) = nullptr;
    int (*displayDisplayMapConfigGet)(Context, int adapter, int* mapCount, DisplayMap** maps, int* targetCount,
                                      DisplayTarget** targets, int options) = nullptr;
    int (*displayDisplayMapConfigSet)(Context, int adapter, int mapCount, DisplayMap* maps, int targetCount,
                                      DisplayTarget* targets) = nullptr;
    int (*displayModesSet)(Context, int adapter, int display, int count, Mode* mode) = nullptr;
    int (*adapterMemoryInfoGet)(Context, int adapter, MemoryInfo*) = nullptr;
};

// The 23 names, in resolving order.
extern const char* const entryPointNames[23];

// Opens a dynamic library and finds its functions.
class LibraryLoader
{
public:
    virtual ~LibraryLoader() = default;
    virtual bool open(const char* name) = 0;
    // Null when the library has no such function.
    virtual void* findFunction(const char* name) = 0;
    virtual void close() = 0;
};

// The loader of this platform, which has no AMD Display Library.
std::unique_ptr<LibraryLoader> createPlatformLoader();

// Frees the arrays the library hands out (allocated by the memory callback).
void freeArray(void* array);

// The library's text of a result code; empty for codes without one.
juce::String getStatusText(int code);
// The library's name of a result code; the code in decimal for codes without one.
juce::String getStatusName(int code);

// A fixed-size text field of a record.
juce::String recordText(const char (&field)[maxPath]);

// The adapter record dump (all fields, one a line).
std::ostream& operator<<(std::ostream& stream, const AdapterInfo& adapter);
// The display record dump.
void printDisplayInfo(std::ostream& stream, const DisplayInfo& display);
} // namespace adl

// The loaded library: one per environment, shared by its cards and outputs.
class AMDDisplayLibrary
{
public:
    static constexpr const char* fileName = "atiadlxx.dll";

    explicit AMDDisplayLibrary(std::unique_ptr<adl::LibraryLoader> loader);
    ~AMDDisplayLibrary();
    AMDDisplayLibrary(const AMDDisplayLibrary&) = delete;
    AMDDisplayLibrary& operator=(const AMDDisplayLibrary&) = delete;

    // Opens the library and resolves its entry points; true when it opened
    // and both "ADL2_Display_Modes_Set" and "ADL2_Adapter_MemoryInfo_Get" are there.
    bool load();
    bool isLoaded() const { return loaded; }

    bool createContext(adl::Context& out);
    bool refreshContext(adl::Context context);
    bool destroyContext(adl::Context context);

    // Calls an entry point; an entry point the library lacks answers "not supported".
    template <typename Function, typename... Arguments>
    int call(Function adl::EntryPoints::*entry, Arguments... arguments)
    {
        const auto function = entryPoints.*entry;
        if (function == nullptr)
            return adl::errorNotSupported;
        return function(arguments...);
    }

    const adl::EntryPoints& getEntryPoints() const { return entryPoints; }

private:
    std::unique_ptr<adl::LibraryLoader> loader;
    bool opened = false;
    bool loaded = false;
    adl::EntryPoints entryPoints;
};

// Connection-type numbering: the library's types 0 to 13 are our 1 to 14, 0
// is "none known".
int toConnectionType(int libraryType);
bool toADLConnectionType(int type, int& libraryType);
int toADLEmulationMode(int mode);
} // namespace kedid
