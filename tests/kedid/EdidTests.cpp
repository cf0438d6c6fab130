#include "kedid/EdidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;
using kedid::test::bytesOf;
using kedid::test::monitorBlock;
using kedid::test::monitorEdid;

namespace
{
std::string dumpOf(const Edid& edid)
{
    std::ostringstream stream;
    stream << edid;
    return stream.str();
}

const char* const monitorHexDump =
    "\theader:  00 ff ff ff ff ff ff 00 \n"
    "\tvendor/product identification:  2e cc 34 12 01 00 00 00 0a 21 \n"
    "\tedid struct version/revision:  01 03 \n"
    "\tbasic display parameters/features:  80 34 1d 78 0a \n"
    "\tcolor characteristics:  ee 91 a3 54 4c 99 26 0f 50 54 \n"
    "\testablished timings:  21 08 00 \n"
    "\tstandard timing identification:  81 80 b3 00 01 01 01 01 01 01 01 01 01 01 01 01 \n"
    "\tdetailed timing 0:  02 3a 80 18 71 38 2d 40 58 2c 45 00 0f 28 21 00 00 1e \n"
    "\tdetailed timing 1:  00 00 00 fd 00 38 4c 1e 53 11 00 0a 20 20 20 20 20 20 \n"
    "\tdetailed timing 2:  00 00 00 fc 00 4b 41 56 45 4c 20 54 45 53 54 0a 20 20 \n"
    "\tdetailed timing 3:  00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n"
    "\textensions:  00 \n"
    "\tchecksum:  07 \n";
} // namespace

// --- decoding and the text dump ----------------------------------------------------

TEST(Edid, DecodesTheMonitorBlock)
{
    const Edid edid = monitorEdid();
    EXPECT_TRUE(edid.isValid());
    EXPECT_EQ(edid.getSize(), 128u);
    EXPECT_EQ(edid.getPreferredResolution(), (Resolution{1920, 1080}));
    EXPECT_EQ(edid.getBlanking(), (TimingPair{280, 45}));
    EXPECT_EQ(edid.getSyncOffsets(), (TimingPair{88, 4}));
    EXPECT_EQ(edid.getSyncPulseWidths(), (TimingPair{44, 5}));
    EXPECT_EQ(edid.getPixelClock(), 14850);
    EXPECT_EQ(edid.getRefreshRate(), 60.0f);
    EXPECT_EQ(edid.getMaxPixelClock(), 17000);
    EXPECT_EQ(edid.getName(), "KAVEL TEST");
    EXPECT_EQ(edid.getEstablishedTimings(), TIMING_640_X_480_60HZ | TIMING_800_X_600_60HZ | TIMING_1024_X_768_60HZ);
    ASSERT_EQ(edid.getStandardTimings().size(), 2u);
    EXPECT_EQ(edid.getStandardTimings()[0].width, 1280u);
    EXPECT_EQ(edid.getStandardTimings()[0].getHeight(), 1024u);
    EXPECT_EQ(edid.getStandardTimings()[1].width, 1680u);
    EXPECT_EQ(edid.getStandardTimings()[1].getHeight(), 1050u);
    EXPECT_EQ(edid.getManufacturerId(), "KVL");
    EXPECT_DOUBLE_EQ(edid.getGamma(), 2.2);
    EXPECT_EQ(edid.getImageSize(0), (TimingPair{527, 296}));
    EXPECT_EQ(edid.getStereoCode(0), 0);
}

TEST(Edid, ChromaticityValuesJoinTheirHighAndLowBits)
{
    const Edid edid = monitorEdid();
    // Red x: 0xa3 << 2 | bits 7-6 of 0xee (3) = 655.
    const auto values = edid.getChromaticity();
    EXPECT_EQ(values[0], 655);
    EXPECT_EQ(values[7], (0x54 << 2) | (0x91 & 3));
    EXPECT_DOUBLE_EQ(Edid::chromaticityToFraction(512), 0.5);
    EXPECT_DOUBLE_EQ(Edid::chromaticityToFraction(1023), 1023.0 / 1024.0);
}

TEST(Edid, DisplayModesJoinEveryTimingSortedWithThePreferredOnce)
{
    Edid edid = monitorEdid();
    juce::String error;
    ASSERT_TRUE(edid.addStandardTiming({1920, static_cast<uint32_t>(AspectRatio::ratio16x9), 60}, error));
    std::vector<DisplayMode> modes;
    ASSERT_TRUE(edid.getDisplayModes(modes));
    const std::vector<DisplayMode> expected = {{640, 480, 60.0f},   {800, 600, 60.0f},   {1024, 768, 60.0f},
                                               {1280, 1024, 60.0f}, {1680, 1050, 60.0f}, {1920, 1080, 60.0f}};
    EXPECT_EQ(modes, expected);
    EXPECT_FALSE(Edid().getDisplayModes(modes));
}

TEST(Edid, DumpsTheMonitorBlockExactly)
{
    const std::string expected = std::string("Edid\n--------------------------\n"
                                             "  Name: KAVEL TEST\n"
                                             "  Size: 128\n"
                                             "  Active Res X: 1920\n"
                                             "  Active Res Y: 1080\n"
                                             "  Blanck X: 280\n"
                                             "  Blanck Y: 45\n"
                                             "  Synchro Offset X: 88\n"
                                             "  Synchro Offset Y: 4\n"
                                             "  Synchro Pulse Width X: 44\n"
                                             "  Synchro Pulse Width Y: 5\n"
                                             "  Refresh Rate: 60\n"
                                             "  Pixel Clock: 14850\n"
                                             "  Max Pixel Clock: 17000\n"
                                             "  Establish Timings: \n"
                                             "    TIMING_1024_X_768_60HZ\n"
                                             "    TIMING_800_X_600_60HZ\n"
                                             "    TIMING_640_X_480_60HZ\n"
                                             "  Standard Timings: \n"
                                             "    TIMING_1280_X_1024_60HZ\n"
                                             "    TIMING_1680_X_1050_60HZ\n"
                                             "  Data: \n")
                                 + monitorHexDump;
    EXPECT_EQ(dumpOf(monitorEdid()), expected);
    EXPECT_EQ(monitorEdid().toHexDump(), monitorHexDump);
}

TEST(Edid, AnEmptyEdidDumpsZerosAndBareLabels)
{
    const std::string expected = "Edid\n--------------------------\n"
                                 "  Name: <Bad EDID>\n"
                                 "  Size: 0\n"
                                 "  Active Res X: 0\n"
                                 "  Active Res Y: 0\n"
                                 "  Blanck X: 0\n"
                                 "  Blanck Y: 0\n"
                                 "  Synchro Offset X: 0\n"
                                 "  Synchro Offset Y: 0\n"
                                 "  Synchro Pulse Width X: 0\n"
                                 "  Synchro Pulse Width Y: 0\n"
                                 "  Refresh Rate: 0\n"
                                 "  Pixel Clock: 0\n"
                                 "  Max Pixel Clock: 0\n"
                                 "  Establish Timings: \n"
                                 "  Standard Timings: \n"
                                 "  Data: \n"
                                 "\theader:  \n"
                                 "\tvendor/product identification:  \n"
                                 "\tedid struct version/revision:  \n"
                                 "\tbasic display parameters/features:  \n"
                                 "\tcolor characteristics:  \n"
                                 "\testablished timings:  \n"
                                 "\tstandard timing identification:  \n"
                                 "\tdetailed timing 0:  \n"
                                 "\tdetailed timing 1:  \n"
                                 "\tdetailed timing 2:  \n"
                                 "\tdetailed timing 3:  \n"
                                 "\textensions:  \n"
                                 "\tchecksum:  \n";
    EXPECT_EQ(dumpOf(Edid()), expected);
}

TEST(Edid, EstablishedTimingsDumpInTheTableOrderNotTheBitOrder)
{
    Edid edid = monitorEdid();
    juce::String error;
    ASSERT_TRUE(
        edid.setEstablishedTimings(TIMING_640_X_480_60HZ | TIMING_1152_X_870_75HZ | TIMING_800_X_600_60HZ, error));
    const std::string dump = dumpOf(edid);
    const auto at = [&dump](const char* line) { return dump.find(line); };
    ASSERT_NE(at("    TIMING_1152_X_870_75HZ\n"), std::string::npos);
    EXPECT_LT(at("    TIMING_800_X_600_60HZ\n"), at("    TIMING_640_X_480_60HZ\n"));
    EXPECT_LT(at("    TIMING_640_X_480_60HZ\n"), at("    TIMING_1152_X_870_75HZ\n"));
    EXPECT_EQ(bytesOf(edid)[35], 0x21);
    EXPECT_EQ(bytesOf(edid)[36], 0x00);
    EXPECT_EQ(bytesOf(edid)[37], 0x80);
}

TEST(Edid, AZeroTimingGivesARefreshRateOfZero)
{
    auto bytes = monitorBlock();
    std::fill(bytes.begin() + 54, bytes.begin() + 72, 0);
    bytes[54] = 0x02;
    const Edid edid(bytes.size(), bytes.data());
    EXPECT_EQ(edid.getRefreshRate(), 0.0f);
}

TEST(Edid, StandardTimingHeightsAreTheExactFractionsForEveryEncodableWidth)
{
    const std::pair<uint32_t, std::pair<int, int>> aspects[] = {{0, {10, 16}}, {1, {3, 4}}, {2, {4, 5}}, {3, {9, 16}}};
    for (int first = 0; first < 256; ++first)
    {
        for (const auto& [code, fraction] : aspects)
        {
            const StandardTiming timing =
                Edid::decodeStandardTiming(static_cast<uint8_t>(first), static_cast<uint8_t>(code << 6));
            EXPECT_EQ(timing.getHeight(), timing.width * fraction.first / fraction.second)
                << timing.width << " aspect " << code;
        }
    }
}

// --- names -----------------------------------------------------------------------------

TEST(Edid, NamesStopAtALineFeedOrZeroAndSayWhenThereIsNone)
{
    struct Case
    {
        std::vector<uint8_t> text;
        const char* name;
    };
    const Case cases[] = {
        {{'A', 'B', 'C', 0x0A, 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'}, "ABC"},
        {{'A', 'B', 0x00, 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'}, "AB"},
        {{'T', 'H', 'I', 'R', 'T', 'E', 'E', 'N', ' ', 'C', 'H', 'A', 'R'}, "THIRTEEN CHAR"},
    };
    for (const Case& c : cases)
    {
        auto bytes = monitorBlock();
        std::copy(c.text.begin(), c.text.end(), bytes.begin() + 95);
        EXPECT_EQ(Edid(bytes.size(), bytes.data()).getName(), c.name);
    }
    auto bytes = monitorBlock();
    bytes[93] = 0xFE;
    EXPECT_EQ(Edid(bytes.size(), bytes.data()).getName(), "<Unnamed EDID?>");
    EXPECT_EQ(Edid().getName(), "<Bad EDID>");
}

TEST(Edid, SetNameFillsWithLineFeedsAndRefusesLongNames)
{
    Edid edid = monitorEdid();
    juce::String error;
    ASSERT_TRUE(edid.setName("ABC", error));
    EXPECT_EQ(edid.getName(), "ABC");
    EXPECT_EQ(error, "");
    const auto bytes = bytesOf(edid);
    for (size_t i = 98; i < 108; ++i)
        EXPECT_EQ(bytes[i], 0x0A) << i;
    EXPECT_TRUE(edid.isValid());

    ASSERT_TRUE(edid.setName("THIRTEEN CHAR", error));
    EXPECT_EQ(edid.getName(), "THIRTEEN CHAR");
    const auto full = bytesOf(edid);
    EXPECT_EQ(std::count(full.begin() + 95, full.begin() + 108, 0x0A), 0);

    const auto before = bytesOf(edid);
    EXPECT_FALSE(edid.setName("FOURTEEN CHARS", error));
    EXPECT_EQ(error, "The edid is too long");
    EXPECT_EQ(bytesOf(edid), before);
}

// --- edits --------------------------------------------------------------------------------

TEST(Edid, EveryEditKeepsTheChecksumRight)
{
    using Edit = std::function<bool(Edid&, juce::String&)>;
    const std::pair<const char*, Edit> edits[] = {
        {"addEstablishedTimings",
         [](Edid& e, juce::String& s) { return e.addEstablishedTimings(TIMING_720_X_400_70HZ, s); }},
        {"removeEstablishedTimings",
         [](Edid& e, juce::String& s) { return e.removeEstablishedTimings(TIMING_640_X_480_60HZ, s); }},
        {"setEstablishedTimings", [](Edid& e, juce::String& s) { return e.setEstablishedTimings(0x800FFF, s); }},
        {"clearEstablishedTimings", [](Edid& e, juce::String& s) { return e.clearEstablishedTimings(s); }},
        {"addStandardTiming",
         [](Edid& e, juce::String& s) {
             return e.addStandardTiming({1024, 1, 75}, s);
         }},
        {"removeStandardTiming", [](Edid& e, juce::String& s) { return e.removeStandardTiming(0, s); }},
        {"clearStandardTimings", [](Edid& e, juce::String& s) { return e.clearStandardTimings(s); }},
        {"setPreferredResolution", [](Edid& e, juce::String& s) { return e.setPreferredResolution(2560, 1440, s); }},
        {"setName", [](Edid& e, juce::String& s) { return e.setName("Studio", s); }},
        {"setRefreshRate", [](Edid& e, juce::String& s) { return e.setRefreshRate(50.0f, s); }},
    };
    Edid chained = monitorEdid();
    for (const auto& [name, edit] : edits)
    {
        Edid edid = monitorEdid();
        juce::String error;
        EXPECT_TRUE(edit(edid, error)) << name;
        EXPECT_TRUE(edid.isValid()) << name;
        EXPECT_TRUE(edit(chained, error)) << name;
        EXPECT_TRUE(chained.isValid()) << name;
        // The mask and the list still follow from the bytes.
        const Edid reparsed(edid.getSize(), edid.getData());
        EXPECT_EQ(reparsed.getEstablishedTimings(), edid.getEstablishedTimings()) << name;
        EXPECT_EQ(reparsed.getStandardTimings().size(), edid.getStandardTimings().size()) << name;

        Edid empty;
        error = "";
        EXPECT_FALSE(edit(empty, error)) << name;
        EXPECT_EQ(error, "The edid is empty. You can't edit this one.") << name;
        EXPECT_FALSE(empty.hasData()) << name;
    }
}

// Values the block cannot hold are refused, and the block stays as it was.
TEST(Edid, ValuesTheBlockCannotHoldAreRefusedWithoutChangingAByte)
{
    using Edit = std::function<bool(Edid&, juce::String&)>;
    const char* const tooBig = EdidMessages::resolutionTooBig;
    const char* const clock = EdidMessages::pixelClockOutOfRange;
    const char* const width = EdidMessages::standardTimingWidth;
    const std::tuple<const char*, Edit, const char*> refusals[] = {
        {"width 4096", [](Edid& e, juce::String& s) { return e.setPreferredResolution(4096, 1080, s); }, tooBig},
        {"height 4096", [](Edid& e, juce::String& s) { return e.setPreferredResolution(1920, 4096, s); }, tooBig},
        {"4095 x 4095 at 60 Hz needs 1086.75 MHz",
         [](Edid& e, juce::String& s) { return e.setPreferredResolution(4095, 4095, s); }, clock},
        {"300 Hz needs 742.5 MHz", [](Edid& e, juce::String& s) { return e.setRefreshRate(300.0f, s); }, clock},
        {"a negative rate", [](Edid& e, juce::String& s) { return e.setRefreshRate(-1.0f, s); }, clock},
        {"no rate", [](Edid& e, juce::String& s) { return e.setRefreshRate(std::nanf(""), s); }, clock},
        {"an infinite rate",
         [](Edid& e, juce::String& s) { return e.setRefreshRate(std::numeric_limits<float>::infinity(), s); }, clock},
        {"width not a multiple of 8",
         [](Edid& e, juce::String& s) {
             return e.addStandardTiming({1366, 3, 60}, s);
         },
         width},
        {"width 248",
         [](Edid& e, juce::String& s) {
             return e.addStandardTiming({248, 3, 60}, s);
         },
         width},
        {"width 256, written as an unused entry",
         [](Edid& e, juce::String& s) {
             return e.addStandardTiming({256, 3, 60}, s);
         },
         width},
        {"width 2296",
         [](Edid& e, juce::String& s) {
             return e.addStandardTiming({2296, 3, 60}, s);
         },
         width},
        {"aspect code 4",
         [](Edid& e, juce::String& s) {
             return e.addStandardTiming({1024, 4, 60}, s);
         },
         EdidMessages::standardTimingAspect},
    };
    for (const auto& [name, edit, message] : refusals)
    {
        Edid edid = monitorEdid();
        const auto before = bytesOf(edid);
        const auto timings = edid.getStandardTimings().size();
        juce::String error = "untouched";
        EXPECT_FALSE(edit(edid, error)) << name;
        EXPECT_EQ(error, message) << name;
        EXPECT_EQ(bytesOf(edid), before) << name;
        EXPECT_EQ(edid.getStandardTimings().size(), timings) << name;
    }
}

TEST(Edid, TheLargestValuesTheBlockHoldsAreWritten)
{
    Edid edid = monitorEdid();
    juce::String error;
    // 2200 x 1125 pixels at 264.788 Hz is 655.35 MHz, the most 16 bits hold.
    ASSERT_TRUE(edid.setRefreshRate(264.788f, error)) << error;
    EXPECT_EQ(edid.getPixelClock(), 65535);
    ASSERT_TRUE(edid.setRefreshRate(30.0f, error));
    ASSERT_TRUE(edid.setPreferredResolution(4095, 2160, error)) << error;
    EXPECT_EQ(edid.getPreferredResolution(), (Resolution{4095, 2160}));
    EXPECT_TRUE(edid.addStandardTiming({264, 0, 60}, error));
    EXPECT_TRUE(edid.addStandardTiming({2288, 3, 60}, error));
    EXPECT_EQ(edid.getStandardTimings().back().width, 2288u);
    EXPECT_TRUE(edid.isValid());
}

TEST(Edid, SetPreferredResolutionKeepsTheRefreshRateAndTheBlankingBits)
{
    auto bytes = monitorBlock();
    // High blanking bits set, so that the low nibbles of bytes 58 and 61 matter.
    bytes[58] = 0x73;
    bytes[61] = 0x41;
    bytes[55] = 0x3F;
    Edid edid(bytes.size(), bytes.data());
    const float before = edid.getRefreshRate();
    juce::String error;
    ASSERT_TRUE(edid.setPreferredResolution(1280, 720, error));
    EXPECT_EQ(edid.getPreferredResolution(), (Resolution{1280, 720}));
    EXPECT_EQ(bytesOf(edid)[58] & 15, 3);
    EXPECT_EQ(bytesOf(edid)[61] & 15, 1);
    const TimingPair blanking = edid.getBlanking();
    const double pixelsPerFrame = (1280.0 + blanking.horizontal) * (720.0 + blanking.vertical);
    EXPECT_NEAR(edid.getRefreshRate(), before, 10000.0 / pixelsPerFrame);
}

TEST(Edid, CautionsComeWithASuccessfulEdit)
{
    Edid edid = monitorEdid();
    juce::String error;
    EXPECT_TRUE(edid.setPreferredResolution(1280, 720, error));
    EXPECT_EQ(error, "CAUTION: The resolution that you want set is not the biggest of the Edid. That can cause "
                     "problems with the OS.");
    EXPECT_EQ(edid.getPreferredResolution(), (Resolution{1280, 720}));

    error = "";
    EXPECT_TRUE(edid.addStandardTiming({2048, 3, 60}, error));
    EXPECT_EQ(error, "CAUTION: The resolution that you want add is bigger than the edid preferred resolution. That "
                     "can cause problems with the OS.");
    EXPECT_EQ(edid.getStandardTimings().size(), 3u);

    // The largest resolution of the block draws no caution.
    Edid largest = monitorEdid();
    error = "";
    EXPECT_TRUE(largest.setPreferredResolution(2560, 1440, error));
    EXPECT_EQ(error, "");
}

TEST(Edid, StandardTimingsAreLimitedToEightAndTheirRefreshRatesClamped)
{
    Edid edid = monitorEdid();
    juce::String error;
    ASSERT_TRUE(edid.addStandardTiming({1024, 1, 50}, error));
    ASSERT_TRUE(edid.addStandardTiming({1024, 1, 130}, error));
    EXPECT_EQ(edid.getStandardTimings()[2].refreshRate, 60);
    EXPECT_EQ(edid.getStandardTimings()[3].refreshRate, 123);
    EXPECT_EQ(bytesOf(edid)[43], 0x40);
    EXPECT_EQ(bytesOf(edid)[45], 0x40 | 63);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(edid.addStandardTiming({800, 1, 60}, error));
    ASSERT_EQ(edid.getStandardTimings().size(), 7u);
    EXPECT_TRUE(edid.addStandardTiming({640, 1, 60}, error));
    const auto before = bytesOf(edid);
    EXPECT_FALSE(edid.addStandardTiming({640, 1, 60}, error));
    EXPECT_EQ(error, "You can't add more standard timings. You're limited to 8.");
    EXPECT_EQ(bytesOf(edid), before);

    EXPECT_TRUE(edid.removeStandardTiming(8, error));
    EXPECT_EQ(bytesOf(edid), before);
    EXPECT_TRUE(edid.removeStandardTiming(0, error));
    EXPECT_EQ(edid.getStandardTimings().front().width, 1680u);
    EXPECT_TRUE(edid.clearStandardTimings(error));
    const auto cleared = bytesOf(edid);
    EXPECT_TRUE(std::all_of(cleared.begin() + 38, cleared.begin() + 54, [](uint8_t b) { return b == 1; }));
    EXPECT_TRUE(edid.getStandardTimings().empty());
}

TEST(Edid, SetNameWithoutANameDescriptorWritesNothing)
{
    auto bytes = monitorBlock();
    bytes[93] = 0xFE;
    bytes[127] = static_cast<uint8_t>(bytes[127] - 2);
    Edid edid(bytes.size(), bytes.data());
    juce::String error;
    EXPECT_FALSE(edid.setName("Studio", error));
    EXPECT_EQ(error, EdidMessages::noNameDescriptor);
    EXPECT_EQ(bytesOf(edid), bytes);
}

// --- construction, comparison, copies ------------------------------------------------------

TEST(Edid, ComparesSizeAndTheBytesItHolds)
{
    const auto bytes = monitorBlock();
    EXPECT_EQ(Edid(), Edid());
    EXPECT_FALSE(Edid() == monitorEdid());
    EXPECT_FALSE(monitorEdid() == Edid());
    EXPECT_EQ(monitorEdid(), monitorEdid());
    EXPECT_FALSE(Edid(127, bytes.data()) == monitorEdid());
    auto other = bytes;
    other[100] ^= 1;
    EXPECT_FALSE(Edid(other.size(), other.data()) == monitorEdid());
}

TEST(Edid, CopiesAreIndependent)
{
    const Edid original = monitorEdid();
    Edid copy = original;
    juce::String error;
    ASSERT_TRUE(copy.setName("Copy", error));
    EXPECT_EQ(original.getName(), "KAVEL TEST");
    copy = Edid();
    EXPECT_FALSE(copy.hasData());
    EXPECT_EQ(copy.getEstablishedTimings(), 0);
    EXPECT_TRUE(copy.getStandardTimings().empty());
    copy = original;
    EXPECT_EQ(copy, original);
}

// A source longer than the block is cut to the 256 bytes held, and nothing
// reads past the bytes given (AddressSanitizer watches the exact buffers).
TEST(Edid, HoldsAtMost256BytesAndReadsNoFurtherThanItsSource)
{
    std::vector<uint8_t> longSource(1000, 0x55);
    const Edid cut(longSource.size(), longSource.data());
    EXPECT_EQ(cut.getSize(), 256u);
    EXPECT_EQ(cut, Edid(256, longSource.data()));

    const auto block = monitorBlock();
    const std::vector<uint8_t> shortSource(block.begin(), block.begin() + 60);
    const Edid partial(shortSource.size(), shortSource.data());
    EXPECT_EQ(partial.getSize(), 60u);
    EXPECT_EQ(partial.getPixelClock(), 14850);
    // Bytes past the source read as zero.
    EXPECT_EQ(partial.getName(), "<Unnamed EDID?>");
    EXPECT_EQ(Edid(0, nullptr).getSize(), 0u);
    EXPECT_TRUE(Edid(0, nullptr).hasData());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
