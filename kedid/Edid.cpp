#include <kedid/Edid.h>

#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace kedid
{
namespace
{
constexpr size_t establishedTimingsOffset = 35;
constexpr size_t standardTimingsOffset = 38;
constexpr size_t maxStandardTimings = 8;
constexpr size_t preferredTimingOffset = 54;
constexpr size_t checksumOffset = 127;
constexpr std::array<size_t, 4> entryOffsets = {54, 72, 90, 108};
constexpr size_t nameLength = 13;
constexpr uint8_t nameTag = 0xFC;
constexpr uint8_t rangeLimitsTag = 0xFD;
constexpr size_t extensionCountOffset = 126;
constexpr std::array<uint8_t, 8> edidHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// Detailed-timing byte 17, bit 7.
constexpr uint8_t interlacedFlag = 0x80;
// Every bit the three mask bytes can hold.
constexpr int maskBits = 0xFFFFFF;
// Detailed timings keep widths and heights in 12 bits.
constexpr uint64_t maxActiveSize = 4095;

struct EstablishedMode
{
    int flag;
    const char* name;
    uint64_t width;
    uint64_t height;
    float refreshRate;
    bool interlaced;
};

// In the order the dump and the display modes visit them.
constexpr std::array<EstablishedMode, 17> establishedModes = {{
    {TIMING_1280_X_1024_75HZ, "TIMING_1280_X_1024_75HZ", 1280, 1024, 75.0f, false},
    {TIMING_1024_X_768_75HZ, "TIMING_1024_X_768_75HZ", 1024, 768, 75.0f, false},
    {TIMING_1024_X_768_70HZ, "TIMING_1024_X_768_70HZ", 1024, 768, 70.0f, false},
    {TIMING_1024_X_768_60HZ, "TIMING_1024_X_768_60HZ", 1024, 768, 60.0f, false},
    // The one interlaced established timing: 87 fields a second.
    {TIMING_1024_X_768_87HZ, "TIMING_1024_X_768_87HZ", 1024, 768, 87.0f, true},
    {TIMING_832_X_624_75HZ, "TIMING_832_X_624_75HZ", 832, 624, 75.0f, false},
    {TIMING_800_X_600_75HZ, "TIMING_800_X_600_75HZ", 800, 600, 75.0f, false},
    {TIMING_800_X_600_72HZ, "TIMING_800_X_600_72HZ", 800, 600, 72.0f, false},
    {TIMING_800_X_600_60HZ, "TIMING_800_X_600_60HZ", 800, 600, 60.0f, false},
    {TIMING_800_X_600_56HZ, "TIMING_800_X_600_56HZ", 800, 600, 56.0f, false},
    {TIMING_640_X_480_75HZ, "TIMING_640_X_480_75HZ", 640, 480, 75.0f, false},
    {TIMING_640_X_480_72HZ, "TIMING_640_X_480_72HZ", 640, 480, 72.0f, false},
    {TIMING_640_X_480_67HZ, "TIMING_640_X_480_67HZ", 640, 480, 67.0f, false},
    {TIMING_640_X_480_60HZ, "TIMING_640_X_480_60HZ", 640, 480, 60.0f, false},
    {TIMING_720_X_400_88HZ, "TIMING_720_X_400_88HZ", 720, 400, 88.0f, false},
    {TIMING_720_X_400_70HZ, "TIMING_720_X_400_70HZ", 720, 400, 70.0f, false},
    {TIMING_1152_X_870_75HZ, "TIMING_1152_X_870_75HZ", 1152, 870, 75.0f, false},
}};

struct Region
{
    const char* label;
    size_t offset;
    size_t length;
};

constexpr std::array<Region, 13> regions = {{
    {"header", 0, 8},
    {"vendor/product identification", 8, 10},
    {"edid struct version/revision", 18, 2},
    {"basic display parameters/features", 20, 5},
    {"color characteristics", 25, 10},
    {"established timings", 35, 3},
    {"standard timing identification", 38, 16},
    {"detailed timing 0", 54, 18},
    {"detailed timing 1", 72, 18},
    {"detailed timing 2", 90, 18},
    {"detailed timing 3", 108, 18},
    {"extensions", 126, 1},
    {"checksum", 127, 1},
}};

float aspectRatioOf(uint32_t code)
{
    switch (static_cast<AspectRatio>(code))
    {
        case AspectRatio::ratio16x10: return 1.6f;
        case AspectRatio::ratio4x3: return 1.3333334f;
        case AspectRatio::ratio5x4: return 1.25f;
        case AspectRatio::ratio16x9: return 1.7777778f;
    }
    return 0.0f;
}

juce::String hexByte(unsigned value)
{
    return "0x" + juce::String::toHexString(static_cast<int>(value & 0xFF)).paddedLeft('0', 2);
}

juce::String blockCount(uint64_t count)
{
    return juce::String(static_cast<juce::int64>(count)) + (count == 1 ? " extension block" : " extension blocks");
}

// A display's rate limit of one byte, 255 higher when its offset flag says so.
int rateWithOffset(uint8_t value, bool offset)
{
    return value + (offset ? 255 : 0);
}
} // namespace

uint64_t StandardTiming::getHeight() const
{
    const float ratio = aspectRatioOf(aspectCode);
    if (ratio == 0.0f)
        return 0;
    return static_cast<uint64_t>(static_cast<float>(width) / ratio);
}

bool DisplayMode::operator<(const DisplayMode& other) const
{
    if (width != other.width)
        return width < other.width;
    if (height != other.height)
        return height < other.height;
    if (refreshRate != other.refreshRate)
        return refreshRate < other.refreshRate;
    return !interlaced && other.interlaced;
}

Edid::Edid(uint64_t sourceSize, const uint8_t* bytes)
    : size(std::min<uint64_t>(sourceSize, capacity)),
      sourceSize(sourceSize),
      data(std::make_unique<std::array<uint8_t, capacity>>())
{
    data->fill(0);
    if (bytes != nullptr)
        std::memcpy(data->data(), bytes, static_cast<size_t>(size));
    parse();
}

Edid::Edid(const Edid& other)
    : size(other.size),
      sourceSize(other.sourceSize),
      data(other.data ? std::make_unique<std::array<uint8_t, capacity>>(*other.data) : nullptr),
      establishedTimings(other.establishedTimings),
      standardTimings(other.standardTimings)
{
}

Edid& Edid::operator=(const Edid& other)
{
    if (this != &other)
    {
        Edid copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool Edid::operator==(const Edid& other) const
{
    if (!data || !other.data)
        return !data && !other.data;
    return size == other.size && std::memcmp(data->data(), other.data->data(), static_cast<size_t>(size)) == 0;
}

void Edid::parse()
{
    establishedTimings = byte(establishedTimingsOffset) | (byte(establishedTimingsOffset + 1) << 8)
                         | (byte(establishedTimingsOffset + 2) << 16);
    standardTimings.clear();
    for (size_t i = 0; i < maxStandardTimings; ++i)
    {
        const uint8_t first = byte(standardTimingsOffset + 2 * i);
        const uint8_t second = byte(standardTimingsOffset + 2 * i + 1);
        if (isUnusedStandardTiming(first, second))
            continue;
        standardTimings.push_back(decodeStandardTiming(first, second));
    }
}

StandardTiming Edid::decodeStandardTiming(uint8_t first, uint8_t second)
{
    StandardTiming timing;
    timing.width = static_cast<uint64_t>(first) * 8 + 248;
    timing.aspectCode = second >> 6;
    timing.refreshRate = (second & 63) + 60;
    return timing;
}

bool Edid::isUnusedStandardTiming(uint8_t first, uint8_t /*second*/)
{
    // A first byte of 00 would be a width of 248 and 01 one of 256, below the
    // smallest width the standard encodes: both only ever mark unused entries.
    return first <= 1;
}

Resolution Edid::getPreferredResolution() const
{
    const size_t t = preferredTimingOffset;
    const uint64_t lines = byte(t + 5) + (static_cast<uint64_t>(byte(t + 7) >> 4) << 8);
    return {byte(t + 2) + (static_cast<uint64_t>(byte(t + 4) >> 4) << 8), isInterlaced() ? lines * 2 : lines};
}

bool Edid::isInterlaced() const
{
    return (byte(preferredTimingOffset + 17) & interlacedFlag) != 0;
}

float Edid::getPixelsPerRefresh(uint64_t width, uint64_t height) const
{
    const TimingPair blanking = getBlanking();
    const uint64_t horizontalTotal = width + blanking.horizontal;
    if (!isInterlaced())
        return static_cast<float>(horizontalTotal * (height + blanking.vertical));
    // Each field sends half the frame's lines, its blanking and half a line.
    return static_cast<float>(horizontalTotal * (2 * (height / 2 + blanking.vertical) + 1)) / 2.0f;
}

TimingPair Edid::getBlanking() const
{
    const size_t t = preferredTimingOffset;
    return {byte(t + 3) + (static_cast<uint64_t>(byte(t + 4) & 15) << 8),
            byte(t + 6) + (static_cast<uint64_t>(byte(t + 7) & 15) << 8)};
}

TimingPair Edid::getSyncOffsets() const
{
    const size_t t = preferredTimingOffset;
    return {byte(t + 8) + static_cast<uint64_t>((byte(t + 11) >> 6) & 3) * 256,
            static_cast<uint64_t>(byte(t + 10) >> 4) + static_cast<uint64_t>((byte(t + 11) >> 2) & 3) * 16};
}

TimingPair Edid::getSyncPulseWidths() const
{
    const size_t t = preferredTimingOffset;
    return {byte(t + 9) + static_cast<uint64_t>((byte(t + 11) >> 4) & 3) * 256,
            static_cast<uint64_t>(byte(t + 10) & 15) + static_cast<uint64_t>(byte(t + 11) & 3) * 16};
}

int Edid::getPixelClock() const
{
    return byte(preferredTimingOffset) | (byte(preferredTimingOffset + 1) << 8);
}

float Edid::getRefreshRate() const
{
    if (!data)
        return 0.0f;
    const Resolution active = getPreferredResolution();
    const float pixels = getPixelsPerRefresh(active.width, active.height);
    if (pixels == 0.0f)
        return 0.0f;
    return static_cast<float>(getPixelClock() * 10000) / pixels;
}

size_t Edid::findDescriptor(uint8_t tag) const
{
    if (!data)
        return 0;
    for (const size_t entry : entryOffsets)
    {
        // Byte 4 is reserved (0) in every descriptor but the range limits,
        // where EDID 1.4 keeps the rate offsets in it.
        const bool isDescriptor = byte(entry) == 0 && byte(entry + 1) == 0 && byte(entry + 2) == 0
                                  && (byte(entry + 4) == 0 || tag == rangeLimitsTag);
        if (isDescriptor && byte(entry + 3) == tag)
            return entry;
    }
    return 0;
}

int Edid::getMaxPixelClock() const
{
    RangeLimits limits;
    return getRangeLimits(limits) ? limits.maxPixelClock : 0;
}

bool Edid::getRangeLimits(RangeLimits& limits) const
{
    const size_t entry = findDescriptor(rangeLimitsTag);
    if (entry == 0)
        return false;
    // Bits 1-0 give the vertical offsets and bits 3-2 the horizontal ones:
    // 10 offsets the maximum, 11 both; 00 and the reserved 01 offset nothing.
    const uint8_t offsets = byte(entry + 4);
    const auto maxOffset = [offsets](int shift) { return ((offsets >> shift) & 2) != 0; };
    const auto minOffset = [offsets](int shift) { return ((offsets >> shift) & 3) == 3; };
    limits.minVerticalRate = rateWithOffset(byte(entry + 5), minOffset(0));
    limits.maxVerticalRate = rateWithOffset(byte(entry + 6), maxOffset(0));
    limits.minHorizontalRate = rateWithOffset(byte(entry + 7), minOffset(2));
    limits.maxHorizontalRate = rateWithOffset(byte(entry + 8), maxOffset(2));
    limits.maxPixelClock = byte(entry + 9) * 1000;
    return true;
}

juce::String Edid::getName() const
{
    if (!data)
        return "<Bad EDID>";
    const size_t entry = findDescriptor(nameTag);
    if (entry == 0)
        return "<Unnamed EDID?>";
    juce::String name;
    for (size_t i = 0; i < nameLength; ++i)
    {
        const uint8_t c = byte(entry + 5 + i);
        if (c == 0x0A || c == 0x00)
            break;
        name += juce::String::charToString(static_cast<juce::juce_wchar>(c));
    }
    return name;
}

bool Edid::getDisplayModes(std::vector<DisplayMode>& modes) const
{
    if (!data)
        return false;
    for (const auto& mode : establishedModes)
        if ((establishedTimings & mode.flag) != 0)
            modes.push_back({mode.width, mode.height, mode.refreshRate, mode.interlaced});
    for (const auto& timing : standardTimings)
        modes.push_back({timing.width, timing.getHeight(), static_cast<float>(timing.refreshRate), false});
    const Resolution preferred = getPreferredResolution();
    const DisplayMode preferredMode{preferred.width, preferred.height, getRefreshRate(), isInterlaced()};
    if (std::find(modes.begin(), modes.end(), preferredMode) == modes.end())
        modes.push_back(preferredMode);
    std::sort(modes.begin(), modes.end());
    return true;
}

juce::String Edid::getManufacturerId() const
{
    const int value = (byte(8) << 8) | byte(9);
    juce::String letters;
    for (const int shift : {10, 5, 0})
        letters += juce::String::charToString(static_cast<juce::juce_wchar>(0x40 + ((value >> shift) & 31)));
    return letters;
}

double Edid::getGamma() const
{
    return (byte(23) + 100) / 100.0;
}

std::array<int, 8> Edid::getChromaticity() const
{
    std::array<int, 8> values{};
    for (size_t i = 0; i < values.size(); ++i)
    {
        const uint8_t lowBits = byte(i < 4 ? 25 : 26);
        const int shift = 6 - 2 * static_cast<int>(i % 4);
        values[i] = (byte(27 + i) << 2) | ((lowBits >> shift) & 3);
    }
    return values;
}

double Edid::chromaticityToFraction(int value)
{
    double fraction = 0.0;
    for (int k = 0; k < 10; ++k)
        if ((value >> k) & 1)
            fraction += std::ldexp(1.0, k - 10);
    return fraction;
}

TimingPair Edid::getImageSize(int detailedTiming) const
{
    if (detailedTiming < 0 || detailedTiming >= static_cast<int>(entryOffsets.size()))
        return {};
    const size_t t = entryOffsets[static_cast<size_t>(detailedTiming)];
    return {byte(t + 12) + (static_cast<uint64_t>(byte(t + 14) >> 4) << 8),
            byte(t + 13) + (static_cast<uint64_t>(byte(t + 14) & 15) << 8)};
}

int Edid::getStereoCode(int detailedTiming) const
{
    if (detailedTiming < 0 || detailedTiming >= static_cast<int>(entryOffsets.size()))
        return 0;
    const uint8_t flags = byte(entryOffsets[static_cast<size_t>(detailedTiming)] + 17);
    return ((flags >> 5) & 3) * 4 + (flags & 1);
}

namespace
{
// The checksum byte a 128-byte block should hold.
uint8_t expectedChecksum(const uint8_t* block)
{
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < Edid::blockSize; ++i)
        sum += block[i];
    return static_cast<uint8_t>(256 - sum % 256);
}
} // namespace

bool Edid::isValid() const
{
    // Bytes past the source are the buffer's zero fill, not the display's.
    if (!data || size < blockSize)
        return false;
    if (!std::equal(edidHeader.begin(), edidHeader.end(), data->begin()))
        return false;
    return expectedChecksum(data->data()) == byte(checksumOffset);
}

juce::StringArray Edid::findProblems() const
{
    juce::StringArray problems;
    if (!data)
    {
        problems.add("No EDID data");
        return problems;
    }
    const uint64_t held = size;
    if (held < blockSize)
    {
        problems.add("Block 0 is cut short: " + juce::String(static_cast<juce::int64>(held)) + " of 128 bytes");
        return problems;
    }
    if (std::all_of(data->begin(), data->begin() + blockSize, [](uint8_t b) { return b == 0; }))
    {
        problems.add("Block 0 is all zeros");
        return problems;
    }
    if (!std::equal(edidHeader.begin(), edidHeader.end(), data->begin()))
        problems.add("No EDID header");

    const uint64_t claimed = byte(extensionCountOffset);
    const uint64_t sourceBlocks = (sourceSize + blockSize - 1) / blockSize;
    for (uint64_t block = 0; block <= claimed && (block + 1) * blockSize <= held; ++block)
    {
        const uint8_t* bytes = data->data() + block * blockSize;
        const uint8_t expected = expectedChecksum(bytes);
        if (bytes[blockSize - 1] != expected)
            problems.add("Checksum of block " + juce::String(static_cast<juce::int64>(block)) + " is "
                         + hexByte(bytes[blockSize - 1]) + ", expected " + hexByte(expected));
    }
    if (sourceBlocks - 1 != claimed)
        problems.add(blockCount(claimed) + " claimed, " + juce::String(static_cast<juce::int64>(sourceBlocks - 1))
                     + " present");
    if (const uint64_t rest = sourceSize % blockSize; rest != 0)
        problems.add("Block " + juce::String(static_cast<juce::int64>(sourceBlocks - 1))
                     + " is cut short: " + juce::String(static_cast<juce::int64>(rest)) + " of 128 bytes");
    if (sourceSize > held)
        problems.add("Only the first " + juce::String(static_cast<juce::int64>(held)) + " of "
                     + juce::String(static_cast<juce::int64>(sourceSize)) + " bytes are kept");
    return problems;
}

bool reportEdidProblems(const Edid& edid, const juce::String& origin, qix::ExecutionContext& context)
{
    const juce::StringArray problems = edid.findProblems();
    for (const juce::String& problem : problems)
        context.warning(origin + ": " + problem);
    return problems.isEmpty();
}

// --- editing -----------------------------------------------------------------

bool Edid::refuseWithoutData(juce::String& error) const
{
    if (data)
        return false;
    error = EdidMessages::empty;
    return true;
}

void Edid::writeChecksum()
{
    unsigned sum = 0;
    for (size_t i = 0; i < checksumOffset; ++i)
        sum += (*data)[i];
    (*data)[checksumOffset] = static_cast<uint8_t>(256 - sum % 256);
}

void Edid::writeEstablishedTimings()
{
    (*data)[establishedTimingsOffset] = static_cast<uint8_t>(establishedTimings & 0xFF);
    (*data)[establishedTimingsOffset + 1] = static_cast<uint8_t>((establishedTimings >> 8) & 0xFF);
    (*data)[establishedTimingsOffset + 2] = static_cast<uint8_t>((establishedTimings >> 16) & 0xFF);
    writeChecksum();
}

void Edid::writeStandardTimings()
{
    for (size_t i = 0; i < maxStandardTimings; ++i)
    {
        uint8_t first = 1;
        uint8_t second = 1;
        if (i < standardTimings.size())
        {
            const StandardTiming& timing = standardTimings[i];
            const int refresh = std::clamp(timing.refreshRate, 60, 123);
            first = static_cast<uint8_t>(timing.width / 8 - 31);
            second = static_cast<uint8_t>(((refresh - 60) & 63) | ((timing.aspectCode & 3) << 6));
        }
        (*data)[standardTimingsOffset + 2 * i] = first;
        (*data)[standardTimingsOffset + 2 * i + 1] = second;
    }
    writeChecksum();
}

bool Edid::addEstablishedTimings(int flags, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    establishedTimings = (establishedTimings | flags) & maskBits;
    writeEstablishedTimings();
    return true;
}

bool Edid::removeEstablishedTimings(int flags, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    establishedTimings = establishedTimings & ~flags & maskBits;
    writeEstablishedTimings();
    return true;
}

bool Edid::setEstablishedTimings(int flags, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    establishedTimings = flags & maskBits;
    writeEstablishedTimings();
    return true;
}

bool Edid::clearEstablishedTimings(juce::String& error)
{
    return setEstablishedTimings(0, error);
}

bool Edid::addStandardTiming(const StandardTiming& timing, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    if (standardTimings.size() >= maxStandardTimings)
    {
        error = EdidMessages::tooManyStandardTimings;
        return false;
    }
    // One byte holds width / 8 - 31: other widths would wrap into another
    // mode, and 256 would write a first byte of 01, which marks no timing.
    if (timing.width % 8 != 0 || timing.width < 264 || timing.width > 2288)
    {
        error = EdidMessages::standardTimingWidth;
        return false;
    }
    if (timing.aspectCode > 3)
    {
        error = EdidMessages::standardTimingAspect;
        return false;
    }
    const Resolution preferred = getPreferredResolution();
    if (timing.width > preferred.width || timing.getHeight() > preferred.height)
        error = "CAUTION: The resolution that you want add is bigger than the edid preferred resolution. That can "
                "cause problems with the OS.";
    StandardTiming stored = timing;
    stored.refreshRate = std::clamp(timing.refreshRate, 60, 123);
    standardTimings.push_back(stored);
    writeStandardTimings();
    return true;
}

bool Edid::removeStandardTiming(size_t index, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    if (index < standardTimings.size())
    {
        standardTimings.erase(standardTimings.begin() + static_cast<std::ptrdiff_t>(index));
        writeStandardTimings();
    }
    return true;
}

bool Edid::clearStandardTimings(juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    standardTimings.clear();
    writeStandardTimings();
    return true;
}

bool Edid::computePixelClock(float pixelsPerRefresh, float rate, uint16_t& clock, juce::String& error)
{
    const float value = pixelsPerRefresh * rate / 10000.0f;
    // Bytes 54-55 hold the clock in 10 kHz units: anything else would wrap
    // into a block whose checksum is right but whose timing is wrong.
    if (!(value >= 0.0f && value < 65536.0f))
    {
        error = EdidMessages::pixelClockOutOfRange;
        return false;
    }
    clock = static_cast<uint16_t>(value);
    return true;
}

void Edid::writePixelClock(uint16_t clock)
{
    (*data)[preferredTimingOffset] = static_cast<uint8_t>(clock & 0xFF);
    (*data)[preferredTimingOffset + 1] = static_cast<uint8_t>(clock >> 8);
}

bool Edid::setPreferredResolution(uint64_t width, uint64_t height, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    const bool interlaced = isInterlaced();
    if (interlaced && (height % 2 != 0 || height > 2 * maxActiveSize))
    {
        error = EdidMessages::interlacedHeight;
        return false;
    }
    if (width > maxActiveSize || (!interlaced && height > maxActiveSize))
    {
        error = EdidMessages::resolutionTooBig;
        return false;
    }
    uint16_t clock = 0;
    if (!computePixelClock(getPixelsPerRefresh(width, height), getRefreshRate(), clock, error))
        return false;
    // The timing holds the lines of one field.
    const uint64_t lines = interlaced ? height / 2 : height;

    std::vector<DisplayMode> modes;
    getDisplayModes(modes);
    modes.pop_back();
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) { return b < a; });
    if (!modes.empty() && (width < modes.front().width || height < modes.front().height))
        error = "CAUTION: The resolution that you want set is not the biggest of the Edid. That can cause problems "
                "with the OS.";

    const size_t t = preferredTimingOffset;
    (*data)[t + 2] = static_cast<uint8_t>(width & 0xFF);
    (*data)[t + 4] = static_cast<uint8_t>((((width >> 8) & 15) << 4) | ((*data)[t + 4] & 15));
    (*data)[t + 5] = static_cast<uint8_t>(lines & 0xFF);
    (*data)[t + 7] = static_cast<uint8_t>((((lines >> 8) & 15) << 4) | ((*data)[t + 7] & 15));
    writePixelClock(clock);
    writeChecksum();
    return true;
}

bool Edid::setRefreshRate(float rate, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    const Resolution active = getPreferredResolution();
    uint16_t clock = 0;
    if (!computePixelClock(getPixelsPerRefresh(active.width, active.height), rate, clock, error))
        return false;
    writePixelClock(clock);
    writeChecksum();
    return true;
}

bool Edid::setName(const juce::String& name, juce::String& error)
{
    if (refuseWithoutData(error))
        return false;
    const auto length = static_cast<size_t>(name.length());
    if (length > nameLength)
    {
        error = "The edid is too long";
        return false;
    }
    const size_t entry = findDescriptor(nameTag);
    if (entry == 0)
    {
        error = EdidMessages::noNameDescriptor;
        return false;
    }
    for (size_t i = 0; i < nameLength; ++i)
        (*data)[entry + 5 + i] = i < length ? static_cast<uint8_t>(name[static_cast<int>(i)] & 0xFF) : 0x0A;
    writeChecksum();
    return true;
}

// --- text --------------------------------------------------------------------

juce::String Edid::toHexDump() const
{
    static const char* const digits = "0123456789abcdef";
    // Built as plain bytes and turned into text once: appending to a text
    // piece by piece would reallocate it for every byte.
    std::string dump;
    dump.reserve(1024);
    for (const Region& region : regions)
    {
        dump.append("\t").append(region.label).append(":  ");
        for (size_t i = 0; data && i < region.length; ++i)
        {
            const uint8_t value = byte(region.offset + i);
            dump.push_back(digits[value >> 4]);
            dump.push_back(digits[value & 15]);
            dump.push_back(' ');
        }
        dump.push_back('\n');
    }
    return juce::String(dump);
}

std::ostream& operator<<(std::ostream& stream, const Edid& edid)
{
    const Resolution active = edid.getPreferredResolution();
    const TimingPair blanking = edid.getBlanking();
    const TimingPair syncOffsets = edid.getSyncOffsets();
    const TimingPair syncPulseWidths = edid.getSyncPulseWidths();
    stream << "Edid\n--------------------------\n";
    stream << "  Name: " << edid.getName() << "\n";
    stream << "  Size: " << edid.getSize() << "\n";
    stream << "  Active Res X: " << active.width << "\n";
    stream << "  Active Res Y: " << active.height << "\n";
    stream << "  Blanck X: " << blanking.horizontal << "\n";
    stream << "  Blanck Y: " << blanking.vertical << "\n";
    stream << "  Synchro Offset X: " << syncOffsets.horizontal << "\n";
    stream << "  Synchro Offset Y: " << syncOffsets.vertical << "\n";
    stream << "  Synchro Pulse Width X: " << syncPulseWidths.horizontal << "\n";
    stream << "  Synchro Pulse Width Y: " << syncPulseWidths.vertical << "\n";
    stream << "  Refresh Rate: " << edid.getRefreshRate() << "\n";
    stream << "  Pixel Clock: " << edid.getPixelClock() << "\n";
    stream << "  Max Pixel Clock: " << edid.getMaxPixelClock() << "\n";
    stream << "  Establish Timings: \n";
    for (const auto& mode : establishedModes)
        if ((edid.getEstablishedTimings() & mode.flag) != 0)
            stream << "    " << mode.name << "\n";
    stream << "  Standard Timings: \n";
    for (const auto& timing : edid.getStandardTimings())
        stream << "    TIMING_" << timing.width << "_X_" << timing.getHeight() << "_" << timing.refreshRate << "HZ\n";
    stream << "  Data: \n";
    stream << edid.toHexDump();
    return stream;
}

// --- files -------------------------------------------------------------------

bool loadEdidFromBinFile(Edid& edid, const juce::String& path, juce::String& error)
{
    if (!path.endsWith(".bin"))
    {
        error = "The file that you try to use is not a .bin file.";
        return false;
    }
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    // Only regular files: a FIFO would block the read and a directory has no bytes.
    std::error_code failure;
    if (!std::filesystem::is_regular_file(file.getFullPathName().toStdString(), failure))
    {
        error = "Unable to open file.";
        return false;
    }
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        error = "Unable to open file.";
        return false;
    }
    std::array<uint8_t, Edid::capacity> bytes{};
    const auto wanted = static_cast<int>(std::min<juce::int64>(stream.getTotalLength(), Edid::capacity));
    const int read = wanted > 0 ? stream.read(bytes.data(), wanted) : 0;
    if (read < static_cast<int>(Edid::blockSize))
    {
        error = "Invalid file.";
        return false;
    }
    edid = Edid(static_cast<uint64_t>(read), bytes.data());
    // Beyond the bytes held the file still tells how long the EDID claimed to be.
    edid.sourceSize = static_cast<uint64_t>(std::max<juce::int64>(stream.getTotalLength(), read));
    reportEdidProblems(edid, "EDID file " + file.getFullPathName().quoted(), qix::getCurrentExecutionContext());
    return true;
}
} // namespace kedid
