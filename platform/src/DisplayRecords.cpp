#include <platform/DisplayRecords.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform
{
namespace
{
// More than any EDID with its extension blocks that an output could carry.
constexpr long maxEdidBytes = 1024;

template <typename T, auto Free>
struct XDeleter
{
    void operator()(T* pointer) const
    {
        if (pointer != nullptr)
            Free(pointer);
    }
};
using ScreenResources = std::unique_ptr<XRRScreenResources, XDeleter<XRRScreenResources, XRRFreeScreenResources>>;
using ProviderResources =
    std::unique_ptr<XRRProviderResources, XDeleter<XRRProviderResources, XRRFreeProviderResources>>;
using ProviderInfo = std::unique_ptr<XRRProviderInfo, XDeleter<XRRProviderInfo, XRRFreeProviderInfo>>;
using OutputInfo = std::unique_ptr<XRROutputInfo, XDeleter<XRROutputInfo, XRRFreeOutputInfo>>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, XDeleter<XRRCrtcInfo, XRRFreeCrtcInfo>>;

// Xlib's default error handler ends the process. An output or CRTC can vanish
// between two requests (a display unplugged while we read), so the reader
// counts errors instead and leaves such entries out. The handler is
// process-wide: one reader at a time, and the previous handler comes back.
std::mutex readerLock;
int xErrorCount = 0;

// One connection, kept for the life of the process. A server that loses its
// last client resets itself (Xvfb takes about 300 ms to) and refuses clients
// meanwhile, so a connection per reading would be slow and could fail; the
// first connection of a process may still meet the reset that another
// process's leaving caused, so a refused connection is tried again for up to
// a second. Reopened when $DISPLAY names another server.
constexpr int connectionAttempts = 10;
constexpr auto retryDelay = std::chrono::milliseconds(100);
Display* connection = nullptr;
std::string connectionName;

Display* openConnection(std::string& error)
{
    const char* variable = std::getenv("DISPLAY");
    const std::string name = variable != nullptr ? variable : "";
    if (connection != nullptr && name == connectionName)
        return connection;
    if (connection != nullptr)
        XCloseDisplay(connection);
    connection = nullptr;
    connectionName = name;
    for (int attempt = 0; attempt < connectionAttempts && !name.empty() && connection == nullptr; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(retryDelay);
        connection = XOpenDisplay(nullptr);
    }
    if (connection == nullptr)
        error = "Cannot open the X display \"" + name + "\"";
    return connection;
}

int countXError(Display*, XErrorEvent*)
{
    ++xErrorCount;
    return 0;
}

class ErrorTrap
{
public:
    ErrorTrap() : previous(XSetErrorHandler(countXError)) { xErrorCount = 0; }
    ~ErrorTrap() { XSetErrorHandler(previous); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    XErrorHandler previous;
};

double refreshRateOf(const XRRModeInfo& mode)
{
    double verticalTotal = mode.vTotal;
    if ((mode.modeFlags & RR_DoubleScan) != 0)
        verticalTotal *= 2.0;
    if ((mode.modeFlags & RR_Interlace) != 0)
        verticalTotal /= 2.0;
    if (mode.hTotal == 0 || verticalTotal == 0.0)
        return 0.0;
    return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * verticalTotal);
}

const XRRModeInfo* findMode(const XRRScreenResources& resources, RRMode id)
{
    for (int i = 0; i < resources.nmode; ++i)
        if (resources.modes[i].id == id)
            return &resources.modes[i];
    return nullptr;
}

std::vector<uint8_t> readEdidProperty(Display* display, RROutput output, Atom edidAtom)
{
    std::vector<uint8_t> edid;
    if (edidAtom == None)
        return edid;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XRRGetOutputProperty(display, output, edidAtom, 0, maxEdidBytes / 4, False, False,
                                            AnyPropertyType, &type, &format, &count, &remaining, &data);
    if (status == Success && format == 8 && data != nullptr)
        edid.assign(data, data + std::min<unsigned long>(count, maxEdidBytes));
    if (data != nullptr)
        XFree(data);
    return edid;
}

bool readOutput(Display* display, XRRScreenResources& resources, RROutput id, Atom edidAtom,
                DisplayOutputRecord& record)
{
    const OutputInfo info(XRRGetOutputInfo(display, &resources, id));
    if (!info)
        return false;
    record.name.assign(info->name, static_cast<size_t>(std::max(info->nameLen, 0)));
    record.connected = info->connection == RR_Connected;
    RRMode currentModeId = None;
    if (info->crtc != None)
    {
        const CrtcInfo crtc(XRRGetCrtcInfo(display, &resources, info->crtc));
        if (crtc)
        {
            record.hasCrtc = true;
            record.x = crtc->x;
            record.y = crtc->y;
            record.width = crtc->width;
            record.height = crtc->height;
            currentModeId = crtc->mode;
        }
    }
    for (int i = 0; i < info->nmode; ++i)
    {
        const XRRModeInfo* mode = findMode(resources, info->modes[i]);
        if (mode == nullptr)
            continue;
        if (mode->id == currentModeId)
            record.currentMode = static_cast<int>(record.modes.size());
        record.modes.push_back({mode->width, mode->height, refreshRateOf(*mode)});
    }
    record.edid = readEdidProperty(display, id, edidAtom);
    return true;
}

void readOutputs(Display* display, XRRScreenResources& resources, const RROutput* outputs, int count, Atom edidAtom,
                 std::vector<DisplayOutputRecord>& records)
{
    for (int i = 0; i < count; ++i)
    {
        DisplayOutputRecord record;
        const int errorsBefore = xErrorCount;
        if (readOutput(display, resources, outputs[i], edidAtom, record) && xErrorCount == errorsBefore)
            records.push_back(std::move(record));
    }
}

// A server without RandR still has its screens: one output per screen.
void readScreenWithoutRandR(Display* display, int screen, std::vector<DisplayCardRecord>& cards)
{
    DisplayCardRecord card;
    card.name = "X screen " + std::to_string(screen);
    DisplayOutputRecord output;
    output.name = "screen";
    output.connected = true;
    output.hasCrtc = true;
    output.width = static_cast<uint32_t>(std::max(DisplayWidth(display, screen), 0));
    output.height = static_cast<uint32_t>(std::max(DisplayHeight(display, screen), 0));
    card.outputs.push_back(std::move(output));
    cards.push_back(std::move(card));
}

void readScreen(Display* display, int screen, bool hasProviders, Atom edidAtom, std::vector<DisplayCardRecord>& cards)
{
    const Window root = RootWindow(display, screen);
    const ScreenResources resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources)
        return;
    const ProviderResources providers(hasProviders ? XRRGetProviderResources(display, root) : nullptr);
    if (!providers || providers->nproviders == 0)
    {
        DisplayCardRecord card;
        card.name = "X screen " + std::to_string(screen);
        readOutputs(display, *resources, resources->outputs, resources->noutput, edidAtom, card.outputs);
        cards.push_back(std::move(card));
        return;
    }
    const auto providerCount = static_cast<size_t>(providers->nproviders);
    for (int i = 0; i < providers->nproviders; ++i)
    {
        const int errorsBefore = xErrorCount;
        const ProviderInfo info(XRRGetProviderInfo(display, resources.get(), providers->providers[i]));
        if (!info || xErrorCount != errorsBefore)
            continue;
        DisplayCardRecord card;
        card.name = info->name != nullptr ? std::string(info->name) : std::string();
        const VideoMemoryFiles memory = findVideoMemoryFiles("/sys/class/drm", card.name, providerCount);
        card.videoMemory = memory.videoMemory;
        card.usedVideoMemoryFile = memory.usedVideoMemoryFile;
        readOutputs(display, *resources, info->outputs, info->noutputs, edidAtom, card.outputs);
        cards.push_back(std::move(card));
    }
}

// "pci:0000:01:00.0" inside a provider's name gives "0000:01:00.0".
std::string pciAddressIn(const std::string& name)
{
    const auto start = name.find("pci:");
    if (start == std::string::npos)
        return {};
    std::string address;
    for (size_t i = start + 4; i < name.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!std::isxdigit(c) && c != ':' && c != '.')
            break;
        address.push_back(static_cast<char>(std::tolower(c)));
    }
    return address;
}

bool isCardDirectoryName(const std::string& name)
{
    return name.size() > 4 && name.compare(0, 4, "card") == 0
           && std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

bool readDisplayCards(std::vector<DisplayCardRecord>& cards, std::string& error)
{
    const std::lock_guard<std::mutex> lock(readerLock);
    Display* const display = openConnection(error);
    if (display == nullptr)
        return false;
    const ErrorTrap trap;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    const bool hasRandR = XRRQueryExtension(display, &eventBase, &errorBase) != 0
                          && XRRQueryVersion(display, &major, &minor) != 0 && (major > 1 || (major == 1 && minor >= 3));
    const bool hasProviders = hasRandR && (major > 1 || minor >= 4);
    const Atom edidAtom = hasRandR ? XInternAtom(display, RR_PROPERTY_RANDR_EDID, True) : None;
    for (int screen = 0; screen < ScreenCount(display); ++screen)
    {
        if (hasRandR)
            readScreen(display, screen, hasProviders, edidAtom, cards);
        else
            readScreenWithoutRandR(display, screen, cards);
    }
    XSync(display, False);
    return true;
}

VideoMemoryFiles findVideoMemoryFiles(const std::string& drmRoot, const std::string& providerName, size_t providerCount)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    std::vector<fs::path> cardDevices;
    for (fs::directory_iterator it(drmRoot, failure), end; !failure && it != end; it.increment(failure))
        if (isCardDirectoryName(it->path().filename().string()))
            cardDevices.push_back(it->path() / "device");
    std::sort(cardDevices.begin(), cardDevices.end());

    const std::string address = pciAddressIn(providerName);
    const fs::path* chosen = nullptr;
    for (const auto& device : cardDevices)
    {
        const fs::path target = fs::canonical(device, failure);
        if (!failure && !address.empty() && lowered(target.filename().string()) == address)
            chosen = &device;
    }
    if (chosen == nullptr && address.empty() && providerCount == 1 && cardDevices.size() == 1)
        chosen = &cardDevices.front();
    if (chosen == nullptr)
        return {};

    VideoMemoryFiles files;
    files.videoMemory = readVideoMemoryFile((*chosen / "mem_info_vram_total").string());
    const fs::path used = *chosen / "mem_info_vram_used";
    if (fs::exists(used, failure))
        files.usedVideoMemoryFile = used.string();
    return files;
}

uint64_t readVideoMemoryFile(const std::string& file)
{
    if (file.empty())
        return 0;
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return 0;
    char text[32] = {};
    const ssize_t length = read(descriptor, text, sizeof(text) - 1);
    close(descriptor);
    if (length <= 0 || !std::isdigit(static_cast<unsigned char>(text[0])))
        return 0;
    return std::strtoull(text, nullptr, 10);
}
} // namespace platform
