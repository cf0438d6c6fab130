// EDID files built byte by byte from the VESA layout by make-edid-fixtures.py,
// each about one thing a display may send: EDID 1.4 range-limit offsets, an
// interlaced preferred timing, unused standard-timing entries, and the ways a
// block arrives broken.
#include "kedid/EdidTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;
using kedid::test::bytesOf;
using kedid::test::monitorBlock;
using kedid::test::WarningRecorder;

namespace
{
juce::File fixture(const char* name)
{
    return juce::File(KAVEL_TEST_SOURCE_DIR).getChildFile("fixtures").getChildFile(juce::String(name) + ".bin");
}

// The preferred timing, range limits and standard timings decoded.
struct Decoded
{
    Resolution preferred;
    float refreshRate;
    bool interlaced;
    int maxPixelClock;
    std::vector<std::pair<uint64_t, uint64_t>> standardTimings;
};

// Every fixture but the all-zero one keeps the usual monitor's timings.
const Decoded usual{{1920, 1080}, 60.0f, false, 17000, {{1280, 1024}, {1920, 1080}}};

struct Expected
{
    const char* fixture;
    uint64_t size;
    bool valid;
    const char* name;
    Decoded decoded;
    std::vector<const char*> problems;
};

const Expected expectations[] = {
    {"range-offsets", 128, true, "RANGE OFFSETS", {{1920, 1080}, 60.0f, false, 120000, usual.standardTimings}, {}},
    {"interlaced-1080i", 128, true, "INTERLACED", {{1920, 1080}, 60.0f, true, 17000, usual.standardTimings}, {}},
    {"unused-standard-timings", 128, true, "STD UNUSED", usual, {}},
    {"bad-base-checksum", 128, false, "BAD CHECKSUM", usual, {"Checksum of block 0 is 0xaa, expected 0xa9"}},
    {"bad-extension-checksum", 256, true, "BAD EXTENSION", usual, {"Checksum of block 1 is 0xdc, expected 0x89"}},
    {"no-header", 128, false, "NO HEADER", usual, {"No EDID header"}},
    // Its standard timings are eight 00 00 entries: no timing at all.
    {"all-zero", 128, false, "<Unnamed EDID?>", {{0, 0}, 0.0f, false, 0, {}}, {"Block 0 is all zeros"}},
    {"missing-extension", 128, true, "NO EXTENSION", usual, {"1 extension block claimed, 0 present"}},
    {"truncated-extension", 200, true, "CUT EXTENSION", usual, {"Block 1 is cut short: 72 of 128 bytes"}},
    {"cut-384", 256, true, "THREE BLOCKS", usual, {"Only the first 256 of 384 bytes are kept"}},
};
} // namespace

TEST(EdidFixtures, DecodeToTheExpectedFieldsAndReportWhatIsBroken)
{
    for (const Expected& e : expectations)
    {
        SCOPED_TRACE(e.fixture);
        const juce::File file = fixture(e.fixture);
        ASSERT_TRUE(file.existsAsFile());
        Edid edid;
        juce::String error;
        WarningRecorder recorder;
        ASSERT_TRUE(loadEdidFromBinFile(edid, file.getFullPathName(), error)) << error;
        // Problems are warnings: the load itself succeeds without an error text.
        EXPECT_EQ(error, "");
        EXPECT_EQ(edid.getSize(), e.size);
        EXPECT_EQ(edid.isValid(), e.valid);
        EXPECT_EQ(edid.getName(), e.name);
        EXPECT_EQ(edid.getPreferredResolution(), e.decoded.preferred);
        EXPECT_NEAR(edid.getRefreshRate(), e.decoded.refreshRate, 1e-4);
        EXPECT_EQ(edid.isInterlaced(), e.decoded.interlaced);
        EXPECT_EQ(edid.getMaxPixelClock(), e.decoded.maxPixelClock);
        std::vector<std::pair<uint64_t, uint64_t>> timings;
        for (const StandardTiming& timing : edid.getStandardTimings())
            timings.emplace_back(timing.width, timing.getHeight());
        EXPECT_EQ(timings, e.decoded.standardTimings);

        juce::StringArray expectedWarnings;
        for (const char* problem : e.problems)
            expectedWarnings.add("EDID file " + file.getFullPathName().quoted() + ": " + problem);
        EXPECT_EQ(recorder.warnings, expectedWarnings);
        EXPECT_EQ(edid.findProblems().size(), static_cast<int>(e.problems.size()));
    }
}

TEST(EdidFixtures, ABaseBlockCutShortIsRefusedAndNamedAsCutWhenMadeFromBytes)
{
    const juce::File file = fixture("truncated-base");
    Edid edid;
    juce::String error;
    EXPECT_FALSE(loadEdidFromBinFile(edid, file.getFullPathName(), error));
    EXPECT_EQ(error, "Invalid file.");

    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    const Edid partial(bytes.getSize(), static_cast<const uint8_t*>(bytes.getData()));
    // The zero fill past the source is no part of the display's block.
    EXPECT_FALSE(partial.isValid());
    EXPECT_EQ(partial.findProblems(), juce::StringArray("Block 0 is cut short: 100 of 128 bytes"));
    EXPECT_EQ(Edid().findProblems(), juce::StringArray("No EDID data"));
    EXPECT_FALSE(Edid().isValid());
}

// Range limits with EDID 1.4 rate offsets: byte 4's bits 1-0 offset the
// vertical rates, bits 3-2 the horizontal ones (10 the maximum, 11 both).
TEST(EdidFixtures, RangeLimitOffsetsRaiseTheRatesAndKeepThePixelClock)
{
    juce::MemoryBlock source;
    ASSERT_TRUE(fixture("range-offsets").loadFileAsData(source));
    const struct
    {
        uint8_t offsets;
        RangeLimits limits;
    } cases[] = {
        {0x00, {48, 105, 30, 145, 120000}}, {0x02, {48, 360, 30, 145, 120000}},   {0x03, {303, 360, 30, 145, 120000}},
        {0x01, {48, 105, 30, 145, 120000}}, {0x08, {48, 105, 30, 400, 120000}},   {0x0C, {48, 105, 285, 400, 120000}},
        {0x0A, {48, 360, 30, 400, 120000}}, {0x0F, {303, 360, 285, 400, 120000}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(source.getData()),
                                   static_cast<const uint8_t*>(source.getData()) + source.getSize());
        bytes[72 + 4] = c.offsets;
        const Edid edid(bytes.size(), bytes.data());
        RangeLimits limits;
        ASSERT_TRUE(edid.getRangeLimits(limits)) << int(c.offsets);
        EXPECT_EQ(limits, c.limits) << int(c.offsets);
        EXPECT_EQ(edid.getMaxPixelClock(), 120000) << int(c.offsets);
    }
    // Any other descriptor with a non-zero byte 4 is no descriptor.
    auto bytes = monitorBlock();
    bytes[90 + 4] = 1;
    EXPECT_EQ(Edid(bytes.size(), bytes.data()).getName(), "<Unnamed EDID?>");
    RangeLimits none;
    bytes[72 + 3] = 0xFE;
    EXPECT_FALSE(Edid(bytes.size(), bytes.data()).getRangeLimits(none));
}

TEST(EdidFixtures, AnInterlacedPreferredTimingIsAFrameOfTwoFieldsAtTheFieldRate)
{
    juce::MemoryBlock source;
    ASSERT_TRUE(fixture("interlaced-1080i").loadFileAsData(source));
    Edid edid(source.getSize(), static_cast<const uint8_t*>(source.getData()));

    std::vector<DisplayMode> modes;
    ASSERT_TRUE(edid.getDisplayModes(modes));
    const auto preferred = std::find_if(modes.begin(), modes.end(), [](const DisplayMode& m) { return m.interlaced; });
    ASSERT_NE(preferred, modes.end());
    EXPECT_EQ(preferred->width, 1920u);
    EXPECT_EQ(preferred->height, 1080u);
    EXPECT_NEAR(preferred->refreshRate, 60.0f, 1e-4);
    EXPECT_EQ(std::count_if(modes.begin(), modes.end(), [](const DisplayMode& m) { return m.interlaced; }), 1);
    // The progressive 1920 x 1080 standard timing stays a mode of its own, sorted first.
    EXPECT_LT((DisplayMode{1920, 1080, 60.0f, false}), (DisplayMode{1920, 1080, 60.0f, true}));
    std::ostringstream dump;
    dump << edid;
    EXPECT_NE(dump.str().find("  Active Res Y: 1080\n"), std::string::npos);

    // Edits keep the timing interlaced: the block holds the lines of one field.
    juce::String error;
    ASSERT_TRUE(edid.setPreferredResolution(1440, 1080, error)) << error;
    EXPECT_EQ(edid.getPreferredResolution(), (Resolution{1440, 1080}));
    EXPECT_EQ(bytesOf(edid)[54 + 5], 540 & 0xFF);
    EXPECT_NEAR(edid.getRefreshRate(), 60.0f, 0.01f);
    ASSERT_TRUE(edid.setRefreshRate(50.0f, error));
    EXPECT_NEAR(edid.getRefreshRate(), 50.0f, 0.01f);
    EXPECT_TRUE(edid.isValid());

    const auto before = bytesOf(edid);
    for (const uint64_t height : {1081u, 8192u})
    {
        EXPECT_FALSE(edid.setPreferredResolution(1920, height, error)) << height;
        EXPECT_EQ(error, EdidMessages::interlacedHeight);
        EXPECT_EQ(bytesOf(edid), before);
    }
}

TEST(EdidFixtures, StandardTimingEntriesWithoutAWidthAreUnused)
{
    const std::pair<std::array<uint8_t, 2>, bool> entries[] = {
        {{0x01, 0x01}, true},  {{0x01, 0x00}, true},  {{0x00, 0x00}, true},
        {{0x00, 0x40}, true},  {{0x01, 0xC0}, true},  {{0x02, 0x00}, false},
        {{0x81, 0x80}, false}, {{0xD1, 0xC0}, false}, {{0x20, 0x20}, false},
    };
    for (const auto& [entry, unused] : entries)
    {
        auto bytes = monitorBlock();
        std::fill(bytes.begin() + 38, bytes.begin() + 54, 0x01);
        bytes[38] = entry[0];
        bytes[39] = entry[1];
        const Edid edid(bytes.size(), bytes.data());
        EXPECT_EQ(Edid::isUnusedStandardTiming(entry[0], entry[1]), unused) << int(entry[0]) << " " << int(entry[1]);
        EXPECT_EQ(edid.getStandardTimings().size(), unused ? 0u : 1u) << int(entry[0]) << " " << int(entry[1]);
    }
    // A width of 256 would be written as such an entry: it is refused, 264 is not.
    Edid edid = kedid::test::monitorEdid();
    juce::String error;
    EXPECT_FALSE(edid.addStandardTiming({256, 0, 60}, error));
    EXPECT_EQ(error, EdidMessages::standardTimingWidth);
    EXPECT_TRUE(edid.addStandardTiming({264, 0, 60}, error));
    EXPECT_EQ(edid.getStandardTimings().back().width, 264u);
}

// The base-block fields the reader decodes besides the timings, as edid-decode
// reads them from the same file: manufacturer KVL, gamma 2.20, a 527 x 296 mm
// preferred timing, red at 0.6396, 0.3300 and white at 0.3125, 0.3291 (four
// decimals, cut rather than rounded).
TEST(EdidFixtures, IdentificationAndColourFieldsMatchTheReferenceDecoder)
{
    juce::MemoryBlock source;
    ASSERT_TRUE(fixture("range-offsets").loadFileAsData(source));
    const Edid edid(source.getSize(), static_cast<const uint8_t*>(source.getData()));
    EXPECT_EQ(edid.getManufacturerId(), "KVL");
    EXPECT_DOUBLE_EQ(edid.getGamma(), 2.2);
    EXPECT_EQ(edid.getImageSize(0), (TimingPair{527, 296}));
    EXPECT_EQ(edid.getStereoCode(0), 0);
    const auto chromaticity = edid.getChromaticity();
    const double expected[] = {0.6396, 0.3300, 0.2998, 0.5996, 0.1503, 0.0595, 0.3125, 0.3291};
    for (size_t i = 0; i < chromaticity.size(); ++i)
        EXPECT_NEAR(Edid::chromaticityToFraction(chromaticity[i]), expected[i], 1e-4) << i;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
