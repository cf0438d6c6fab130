#pragma once

#include <kedid/AMDDisplayLibrary.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A stand-in for the AMD Display Library: a table of adapters, connectors,
// displays, display maps and ports that the 23 entry points read and write,
// with any entry point made to fail or to be missing. Records have the sizes
// of the vendor's Windows library, as the display environment declares them.
// One table is live at a time (the entry points are plain functions).
namespace kedid::test
{
struct FakePort
{
    adl::ConnectionState state{0, 0, -1};
    // What ConnectionData_Get answers for the current data and for the display's own.
    adl::ConnectionData current{};
    adl::ConnectionData display{};
    adl::SupportedConnections supported{};
};

struct FakeAdapter
{
    std::string name;
    int identifier = 0;
    // Connector indexes in the board's order.
    std::vector<int> connectors;
    std::vector<adl::DisplayInfo> displays;
    std::vector<adl::DisplayMap> maps;
    int edidCapability = 1;
    int64_t memory = 0;
    std::map<int, FakePort> ports;
    // What Modes_Get answers, by display index.
    std::map<int, std::vector<adl::Mode>> modes;
};

class FakeADL
{
public:
    FakeADL();
    ~FakeADL();
    FakeADL(const FakeADL&) = delete;
    FakeADL& operator=(const FakeADL&) = delete;

    bool present = true;
    std::set<std::string> missing;
    // Entry point name -> the code it answers instead of doing its work.
    std::map<std::string, int> failures;
    std::vector<FakeAdapter> adapters;
    // A different adapter count than adapters.size(), when set.
    int adapterCount = -1;
    // Every entry point called, in order.
    std::vector<std::string> calls;
    std::string openedLibrary;
    int contextsCreated = 0;
    int contextsDestroyed = 0;
    // The contexts handed out; kept here so that one the test made impossible
    // to destroy is no leak.
    std::vector<std::unique_ptr<int>> contexts;
    std::vector<int> emulationModesSet;
    std::vector<adl::Mode> modesSet;
    std::vector<adl::ConnectionData> connectionDataSet;
    std::vector<adl::DisplayMap> mapsSet;
    int adapterInfoSize = 0;
    int primaryAdapter = -1;

    // A loader that finds this table's entry points.
    std::unique_ptr<adl::LibraryLoader> loader();
    size_t count(const std::string& entryPoint) const;

    FakeAdapter& addAdapter(const std::string& name, int identifier);
    FakePort& port(int adapter, int connector);

    // A display on adapter index `adapter` with the given logical index, mapped or not.
    static adl::DisplayInfo display(int adapter, int logicalIndex, bool mapped, const char* name);
    // A display map whose mode belongs to the given logical adapter and display.
    static adl::DisplayMap map(int adapter, int logicalIndex, int x, int y, int width, int height, float refreshRate);
    // Connection data carrying an EDID and a library connection type.
    static adl::ConnectionData connectionData(int libraryType, const std::vector<uint8_t>& edid);

    static FakeADL* current;
};
} // namespace kedid::test
