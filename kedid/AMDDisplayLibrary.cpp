#include <kedid/AMDDisplayLibrary.h>

#include <kedid/Text.h>

#include <cstdlib>

namespace kedid
{
namespace adl
{
const char* const entryPointNames[23] = {
    "ADL2_Main_Control_Create",
    "ADL2_Main_Control_Refresh",
    "ADL2_Main_Control_Destroy",
    "ADL2_Adapter_NumberOfAdapters_Get",
    "ADL2_Adapter_AdapterInfo_Get",
    "ADL2_Adapter_ConnectionState_Get",
    "ADL2_Adapter_ConnectionData_Get",
    "ADL2_Adapter_ConnectionData_Set",
    "ADL2_Adapter_SupportedConnections_Get",
    "ADL2_Adapter_EmulationMode_Set",
    "ADL2_Adapter_ConnectionData_Remove",
    "ADL2_Adapter_BoardLayout_Get",
    "ADL2_Adapter_Active_Get",
    "ADL2_Adapter_ID_Get",
    "ADL2_Adapter_Active_Set",
    "ADL2_Adapter_Primary_Set",
    "ADL2_Adapter_EDIDManagement_Caps",
    "ADL2_Display_DisplayInfo_Get",
    "ADL2_Display_Modes_Get",
    "ADL2_Display_DisplayMapConfig_Get",
    "ADL2_Display_DisplayMapConfig_Set",
    "ADL2_Display_Modes_Set",
    "ADL2_Adapter_MemoryInfo_Get",
};

namespace
{
// The vendor library exists only as a Windows DLL, whose records would not
// match this platform's anyway: nothing to open here.
class NoLibraryLoader : public LibraryLoader
{
public:
    bool open(const char*) override { return false; }
    void* findFunction(const char*) override { return nullptr; }
    void close() override {}
};

// The library allocates the arrays it hands out through this callback; the
// caller frees them with freeArray.
void* allocateForLibrary(int size)
{
    return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}
} // namespace

std::unique_ptr<LibraryLoader> createPlatformLoader()
{
    return std::make_unique<NoLibraryLoader>();
}

void freeArray(void* array)
{
    std::free(array);
}

juce::String getStatusText(int code)
{
    switch (code)
    {
        case 1: return "Execution is ok, but with warning.";
        case 3: return "Need to restart.";
        case 4: return "Need to wait.";
        case -1: return "Fail to call driver function. Please check your settings.";
        case -8: return "The function is not supported by your driver or your settings are wrong, please check them.";
        default: return {};
    }
}

juce::String getStatusName(int code)
{
    switch (code)
    {
        case 1: return "ADL_OK_WARNING";
        case 2: return "ADL_OK_MODE_CHANGE";
        case 3: return "ADL_OK_RESTART";
        case 4: return "ADL_ON_WAIT";
        case -1: return "ADL_ERR";
        case -2: return "ADL_ERR_NOT_INIT";
        case -3: return "ADL_ERR_INVALID_PARAM";
        case -4: return "ADL_ERR_INVALID_PARAM_SIZE";
        case -5: return "ADL_ERR_INVALID_ADL_IDX";
        case -6: return "ADL_ERR_INVALID_CONTROLLER_IDX";
        case -7: return "ADL_ERR_INVALID_DIPLAY_IDX";
        case -8: return "ADL_ERR_NOT_SUPPORTED";
        case -9: return "ADL_ERR_NULL_POINTER";
        case -10: return "ADL_ERR_DISABLED_ADAPTER";
        case -11: return "ADL_ERR_INVALID_CALLBACK";
        case -12: return "ADL_ERR_RESOURCE_CONFLICT";
        case -20: return "ADL_ERR_SET_INCOMPLETE";
        case -21: return "ADL_ERR_NO_XDISPLAY";
        default: return juce::String(code);
    }
}

juce::String recordText(const char (&field)[maxPath])
{
    return textFromField(field, maxPath);
}

std::ostream& operator<<(std::ostream& stream, const AdapterInfo& adapter)
{
    stream << "\tiSize : " << adapter.iSize << std::endl;
    stream << "\tiAdapterIndex : " << adapter.iAdapterIndex << std::endl;
    stream << "\tstrUDID : " << recordText(adapter.strUDID) << std::endl;
    stream << "\tiBusNumber : " << adapter.iBusNumber << std::endl;
    stream << "\tiDeviceNumber : " << adapter.iDeviceNumber << std::endl;
    stream << "\tiFunctionNumber : " << adapter.iFunctionNumber << std::endl;
    stream << "\tiVendorID : " << adapter.iVendorID << std::endl;
    stream << "\tstrAdapterName : " << recordText(adapter.strAdapterName) << std::endl;
    stream << "\tstrDisplayName : " << recordText(adapter.strDisplayName) << std::endl;
    stream << "\tiPresent : " << adapter.iPresent << std::endl;
    stream << "\t/!\\Only for Windows :" << std::endl;
    stream << "\tiExist : " << adapter.iExist << std::endl;
    stream << "\tstrDriverPath : " << recordText(adapter.strDriverPath) << std::endl;
    stream << "\tstrDriverPathExt : " << recordText(adapter.strDriverPathExt) << std::endl;
    stream << "\tstrPNPString : " << recordText(adapter.strPNPString) << std::endl;
    stream << "\tiOSDisplayIndex : " << adapter.iOSDisplayIndex << std::endl;
    stream << "\n" << std::endl;
    return stream;
}

void printDisplayInfo(std::ostream& stream, const DisplayInfo& display)
{
    stream << "\tdisplayID : " << std::endl;
    stream << "\t\tiDisplayLogicalIndex : " << display.displayID.iDisplayLogicalIndex << std::endl;
    stream << "\t\tiDisplayPhysicalIndex : " << display.displayID.iDisplayPhysicalIndex << std::endl;
    stream << "\t\tiDisplayLogicalAdapterIndex : " << display.displayID.iDisplayLogicalAdapterIndex << std::endl;
    stream << "\t\tiDisplayPhysicalAdapterIndex : " << display.displayID.iDisplayPhysicalAdapterIndex << std::endl;
    stream << "\tiDisplayControllerIndex : " << display.iDisplayControllerIndex << " (Deprecated) " << std::endl;
    stream << "\tstrDisplayName : " << recordText(display.strDisplayName) << std::endl;
    stream << "\tstrDisplayManufacturerName : " << recordText(display.strDisplayManufacturerName) << std::endl;
    stream << "\tiDisplayType : " << display.iDisplayType << std::endl;
    stream << "\tiDisplayOutputType : " << display.iDisplayOutputType << std::endl;
    stream << "\tiDisplayConnector : " << display.iDisplayConnector << std::endl;
    stream << "\tiDisplayInfoMask : " << display.iDisplayInfoMask << std::endl;
    stream << "\tiDisplayInfoValue : " << display.iDisplayInfoValue << std::endl;
    stream << "\n" << std::endl;
}
} // namespace adl

namespace
{
template <typename Function>
void resolve(adl::LibraryLoader& loader, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(loader.findFunction(name));
}
} // namespace

AMDDisplayLibrary::AMDDisplayLibrary(std::unique_ptr<adl::LibraryLoader> loader_) : loader(std::move(loader_))
{
}

AMDDisplayLibrary::~AMDDisplayLibrary()
{
    if (opened)
        loader->close();
}

bool AMDDisplayLibrary::load()
{
    if (!loader || opened || !loader->open(fileName))
        return loaded;
    opened = true;
    const char* const* name = adl::entryPointNames;
    adl::EntryPoints& e = entryPoints;
    resolve(*loader, *name++, e.mainControlCreate);
    resolve(*loader, *name++, e.mainControlRefresh);
    resolve(*loader, *name++, e.mainControlDestroy);
    resolve(*loader, *name++, e.adapterNumberOfAdaptersGet);
    resolve(*loader, *name++, e.adapterAdapterInfoGet);
    resolve(*loader, *name++, e.adapterConnectionStateGet);
    resolve(*loader, *name++, e.adapterConnectionDataGet);
    resolve(*loader, *name++, e.adapterConnectionDataSet);
    resolve(*loader, *name++, e.adapterSupportedConnectionsGet);
    resolve(*loader, *name++, e.adapterEmulationModeSet);
    resolve(*loader, *name++, e.adapterConnectionDataRemove);
    resolve(*loader, *name++, e.adapterBoardLayoutGet);
    resolve(*loader, *name++, e.adapterActiveGet);
    resolve(*loader, *name++, e.adapterIdGet);
    resolve(*loader, *name++, e.adapterActiveSet);
    resolve(*loader, *name++, e.adapterPrimarySet);
    resolve(*loader, *name++, e.adapterEdidManagementCaps);
    resolve(*loader, *name++, e.displayDisplayInfoGet);
    resolve(*loader, *name++, e.displayModesGet);
    resolve(*loader, *name++, e.displayDisplayMapConfigGet);
    resolve(*loader, *name++, e.displayDisplayMapConfigSet);
    resolve(*loader, *name++, e.displayModesSet);
    resolve(*loader, *name++, e.adapterMemoryInfoGet);
    loaded = e.displayModesSet != nullptr && e.adapterMemoryInfoGet != nullptr;
    return loaded;
}

bool AMDDisplayLibrary::createContext(adl::Context& out)
{
    out = nullptr;
    adl::Context context = nullptr;
    if (call(&adl::EntryPoints::mainControlCreate, adl::allocateForLibrary, 1, &context) != adl::ok)
        return false;
    out = context;
    return true;
}

bool AMDDisplayLibrary::refreshContext(adl::Context context)
{
    return context != nullptr && call(&adl::EntryPoints::mainControlRefresh, context) == adl::ok;
}

bool AMDDisplayLibrary::destroyContext(adl::Context context)
{
    return context == nullptr || call(&adl::EntryPoints::mainControlDestroy, context) == adl::ok;
}

int toConnectionType(int libraryType)
{
    return libraryType >= 0 && libraryType <= 13 ? libraryType + 1 : 0;
}

bool toADLConnectionType(int type, int& libraryType)
{
    if (type < 1 || type > 14)
        return false;
    libraryType = type - 1;
    return true;
}

int toADLEmulationMode(int mode)
{
    return mode >= 0 && mode <= 2 ? mode : 3;
}
} // namespace kedid
