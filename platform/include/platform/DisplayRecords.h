#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The machine's graphics cards and display outputs as the X server reports
// them through XRandR, with video memory figures from the kernel's DRM sysfs
// files where the driver publishes them. Plain records: the display
// environment above builds its cards and outputs from them.
namespace platform
{
struct DisplayModeRecord
{
    uint32_t width = 0;
    uint32_t height = 0;
    // Hertz from the mode's timings; 0 when the timings are zero (as the
    // virtual screens of Xvfb report them).
    double refreshRate = 0.0;
};

struct DisplayOutputRecord
{
    std::string name;
    // The server sees a display on the output.
    bool connected = false;
    // The output is driven by a CRTC, so it shows part of the desktop.
    bool hasCrtc = false;
    // Desktop geometry of the output's CRTC; all 0 without one.
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<DisplayModeRecord> modes;
    // Index in modes of the mode the CRTC shows; -1 without one.
    int currentMode = -1;
    // The RandR "EDID" output property; empty when the output has none.
    std::vector<uint8_t> edid;
};

struct DisplayCardRecord
{
    // The RandR provider's name; "X screen <n>" for a screen without providers.
    std::string name;
    // Bytes of dedicated video memory; 0 when sysfs does not say.
    uint64_t videoMemory = 0;
    // The sysfs file that holds the video memory in use; empty when none.
    std::string usedVideoMemoryFile;
    std::vector<DisplayOutputRecord> outputs;
};

// Reads every card and output of the X display named by $DISPLAY. False, with
// a message, when no display can be opened; cards or outputs whose details
// cannot be read are left out.
bool readDisplayCards(std::vector<DisplayCardRecord>& cards, std::string& error);

// The memory files of a DRM card under drmRoot (normally "/sys/class/drm"):
// the card whose PCI address appears in the provider's name as "pci:<address>",
// else the only card when there is exactly one provider and one card.
struct VideoMemoryFiles
{
    uint64_t videoMemory = 0;
    std::string usedVideoMemoryFile;
};
VideoMemoryFiles findVideoMemoryFiles(const std::string& drmRoot, const std::string& providerName,
                                      size_t providerCount);

// The number a sysfs memory file holds; 0 when it is missing or unreadable.
// Cheap enough to call once per frame.
uint64_t readVideoMemoryFile(const std::string& file);
} // namespace platform
