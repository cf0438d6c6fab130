#pragma once

#include <kedid/DisplayTypes.h>

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace qix
{
class ExecutionContext;
}

namespace kedid
{
// The established-timing flags of the mask, bits 0-7 for block byte 35, 8-15
// for byte 36 and 16-23 for byte 37.
enum EstablishedTiming : int
{
    TIMING_800_X_600_60HZ = 0x1,
    TIMING_800_X_600_56HZ = 0x2,
    TIMING_640_X_480_75HZ = 0x4,
    TIMING_640_X_480_72HZ = 0x8,
    TIMING_640_X_480_67HZ = 0x10,
    TIMING_640_X_480_60HZ = 0x20,
    TIMING_720_X_400_88HZ = 0x40,
    TIMING_720_X_400_70HZ = 0x80,
    TIMING_1280_X_1024_75HZ = 0x100,
    TIMING_1024_X_768_75HZ = 0x200,
    TIMING_1024_X_768_70HZ = 0x400,
    TIMING_1024_X_768_60HZ = 0x800,
    TIMING_1024_X_768_87HZ = 0x1000,
    TIMING_832_X_624_75HZ = 0x2000,
    TIMING_800_X_600_75HZ = 0x4000,
    TIMING_800_X_600_72HZ = 0x8000,
    TIMING_1152_X_870_75HZ = 0x800000
};

// Aspect codes of a standard timing (bits 6-7 of its second byte).
enum class AspectRatio : uint32_t
{
    ratio16x10 = 0,
    ratio4x3 = 1,
    ratio5x4 = 2,
    ratio16x9 = 3
};

struct StandardTiming
{
    uint64_t width = 0;
    uint32_t aspectCode = static_cast<uint32_t>(AspectRatio::ratio16x9);
    int32_t refreshRate = 60;

    // The width divided by the aspect ratio in single precision, truncated;
    // 0 for an unknown aspect code.
    uint64_t getHeight() const;
};

// An interlaced mode carries its frame height and its field rate (the rate
// at which the display is refreshed, twice its frame rate).
struct DisplayMode
{
    uint64_t width = 0;
    uint64_t height = 0;
    float refreshRate = 0.0f;
    bool interlaced = false;

    bool operator==(const DisplayMode&) const = default;
    // By width, then height, then refresh rate; a progressive mode before an
    // interlaced one of the same figures.
    bool operator<(const DisplayMode& other) const;
};

// Horizontal and vertical figures of the preferred detailed timing.
struct TimingPair
{
    uint64_t horizontal = 0;
    uint64_t vertical = 0;

    bool operator==(const TimingPair&) const = default;
};

// The limits of the range-limits descriptor, with the rate offsets of EDID 1.4
// (descriptor byte 4) applied.
struct RangeLimits
{
    int minVerticalRate = 0; // Hz
    int maxVerticalRate = 0;
    int minHorizontalRate = 0; // kHz
    int maxHorizontalRate = 0;
    int maxPixelClock = 0; // 10 kHz units

    bool operator==(const RangeLimits&) const = default;
};

// One EDID 1.3 block (with room for one extension block), kept ready to send:
// every edit rewrites the bytes it affects and the checksum at once.
//
// The object holds at most 256 bytes, and its size never claims more than it
// holds: a longer source (a file, a platform block) is cut to 256 bytes, and
// its source size keeps the longer length so that the cut can be told.
class Edid
{
public:
    static constexpr size_t capacity = 256;
    static constexpr size_t blockSize = 128;

    Edid() = default;
    // Copies the first min(size, 256) bytes into a zero-filled buffer; null
    // bytes give a zero-filled block.
    Edid(uint64_t size, const uint8_t* bytes);
    Edid(const Edid& other);
    Edid& operator=(const Edid& other);
    Edid(Edid&& other) noexcept = default;
    Edid& operator=(Edid&& other) noexcept = default;

    // Equal without data on either side, or with the same size and the same
    // bytes over that size.
    bool operator==(const Edid& other) const;

    bool hasData() const { return data != nullptr; }
    uint64_t getSize() const { return size; }
    // The length of the source the EDID was made from, which may exceed the
    // bytes held.
    uint64_t getSourceSize() const { return sourceSize; }
    // The held bytes (getSize() of them); null without data.
    const uint8_t* getData() const { return data ? data->data() : nullptr; }
    int getEstablishedTimings() const { return establishedTimings; }
    const std::vector<StandardTiming>& getStandardTimings() const { return standardTimings; }

    // The frame size: an interlaced timing's field lines count twice.
    Resolution getPreferredResolution() const;
    bool isInterlaced() const;
    TimingPair getBlanking() const;
    TimingPair getSyncOffsets() const;
    TimingPair getSyncPulseWidths() const;
    int getPixelClock() const;
    // Pixel clock in hertz over the total pixels per refresh; 0 without data
    // or when the timing's totals are zero. An interlaced timing answers its
    // field rate, each field carrying half a line more than its blanking says.
    float getRefreshRate() const;
    int getMaxPixelClock() const;
    // False when the block has no range-limits descriptor.
    bool getRangeLimits(RangeLimits& limits) const;
    juce::String getName() const;
    bool getDisplayModes(std::vector<DisplayMode>& modes) const;

    // Decoders nothing in the player calls; kept for inspecting blocks.
    juce::String getManufacturerId() const;
    double getGamma() const;
    // Red x, red y, green x, green y, blue x, blue y, white x, white y.
    std::array<int, 8> getChromaticity() const;
    static double chromaticityToFraction(int value);
    // Image size in millimetres and stereo code of detailed timing 0 to 3.
    TimingPair getImageSize(int detailedTiming) const;
    int getStereoCode(int detailedTiming) const;
    static StandardTiming decodeStandardTiming(uint8_t first, uint8_t second);
    // Whether a 2-byte entry holds no timing: 01 01, and any entry whose first
    // byte is 00 or 01 (no width).
    static bool isUnusedStandardTiming(uint8_t first, uint8_t second);
    // A whole base block read, with its header, whose 128 bytes sum to 0
    // modulo 256. Extension blocks are checked by findProblems.
    bool isValid() const;
    // What is wrong with the bytes the EDID was made from, one text each:
    // a base block cut short or all zeros, a missing header, a wrong checksum
    // of any block held, extension blocks claimed and absent or cut short, a
    // source cut to the bytes held. Empty for a sound EDID.
    juce::StringArray findProblems() const;

    bool addEstablishedTimings(int flags, juce::String& error);
    bool removeEstablishedTimings(int flags, juce::String& error);
    bool setEstablishedTimings(int flags, juce::String& error);
    bool clearEstablishedTimings(juce::String& error);
    bool addStandardTiming(const StandardTiming& timing, juce::String& error);
    bool removeStandardTiming(size_t index, juce::String& error);
    bool clearStandardTimings(juce::String& error);
    bool setPreferredResolution(uint64_t width, uint64_t height, juce::String& error);
    bool setName(const juce::String& name, juce::String& error);
    bool setRefreshRate(float rate, juce::String& error);

    juce::String toHexDump() const;

    friend bool loadEdidFromBinFile(Edid& edid, const juce::String& path, juce::String& error);

private:
    uint8_t byte(size_t offset) const { return data ? (*data)[offset] : 0; }
    void parse();
    bool refuseWithoutData(juce::String& error) const;
    void writeEstablishedTimings();
    void writeStandardTimings();
    void writeChecksum();
    // The offset of the first 18-byte entry that is a display descriptor with
    // this tag; 0 when there is none.
    size_t findDescriptor(uint8_t tag) const;
    // The pixel clock for a frame of the given totals at a refresh rate, or
    // false when the 16 bits of the block cannot hold it.
    static bool computePixelClock(float pixelsPerRefresh, float rate, uint16_t& clock, juce::String& error);
    // The pixels the preferred timing sends per refresh for a frame of this
    // size with its present blanking.
    float getPixelsPerRefresh(uint64_t width, uint64_t height) const;
    void writePixelClock(uint16_t clock);

    uint64_t size = 0;
    uint64_t sourceSize = 0;
    std::unique_ptr<std::array<uint8_t, capacity>> data;
    int establishedTimings = 0;
    std::vector<StandardTiming> standardTimings;
};

// The text dump: name, figures, timings and the labelled hex lines.
std::ostream& operator<<(std::ostream& stream, const Edid& edid);

// Reads an EDID from a ".bin" file of at least 128 bytes; at most 256 bytes
// are read. A refused file leaves the EDID unchanged. A file that is read but
// broken (see Edid::findProblems) is still loaded, and each of its problems is
// reported as a warning to the calling thread's execution context.
bool loadEdidFromBinFile(Edid& edid, const juce::String& path, juce::String& error);

// Reports each of the EDID's problems as a warning, after the name of where
// it came from; true when there was none.
bool reportEdidProblems(const Edid& edid, const juce::String& origin, qix::ExecutionContext& context);

// The refusal texts of the edits that the block cannot hold.
namespace EdidMessages
{
inline constexpr const char* empty = "The edid is empty. You can't edit this one.";
inline constexpr const char* tooManyStandardTimings = "You can't add more standard timings. You're limited to 8.";
inline constexpr const char* standardTimingWidth =
    "The standard timing width can't be stored in the edid. It must be a multiple of 8 from 264 to 2288.";
inline constexpr const char* standardTimingAspect =
    "The standard timing aspect ratio can't be stored in the edid. Its code must be 0 to 3.";
inline constexpr const char* resolutionTooBig =
    "The resolution can't be stored in the edid. Widths and heights are limited to 4095.";
inline constexpr const char* interlacedHeight =
    "The resolution can't be stored in the edid. An interlaced timing needs an even height up to 8190.";
inline constexpr const char* pixelClockOutOfRange =
    "The pixel clock can't be stored in the edid. It's limited to 655.35 MHz.";
inline constexpr const char* noNameDescriptor = "The edid has no monitor name to change.";
} // namespace EdidMessages
} // namespace kedid
