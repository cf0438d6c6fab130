// The point-cache reader over files written byte by byte: its checks in
// their order, the counts it refuses before reserving anything, and the
// short files it loads with the missing floats at 0.

#include "Plugins/Node/FileFormat/PC2TestSupport.h"

#include <Plugins/Node/FileFormat/PC2File.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class PC2Reader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-pc2-reader-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write(const std::string& bytes) const
    {
        const juce::File file = folder.getChildFile("x.pc2");
        EXPECT_TRUE(pc2test::writeBytes(file, bytes));
        return file;
    }

    juce::File folder;
};

pc2test::Header header(int32_t points, int32_t samples)
{
    pc2test::Header h;
    h.points = points;
    h.samples = samples;
    return h;
}

std::vector<float> ramp(size_t count)
{
    std::vector<float> floats(count);
    for (size_t i = 0; i < count; ++i)
        floats[i] = 1.0f + static_cast<float>(i);
    return floats;
}

const char tooTiny[] = "x.pc2 is not a PC2 file, file is too tiny";
const char invalidMagic[] = "x.pc2 is not a PC2 file, invalid magic";
const char unsupported[] = "x.pc2 this PC2 file version is not supported (only support version 1)";
const char sampleRate[] = "Kavel doesn't support pc2 with a sample rate different of 1.0";
const char corrupted[] = "x.pc2 has not the correct size, the file may be corrupted !";

TEST_F(PC2Reader, EachCheckInItsOrderGivesItsMessage)
{
    const auto with = [](pc2test::Header h, auto change) {
        change(h);
        return pc2test::headerBytes(h);
    };
    const std::string valid = pc2test::cacheBytes(header(2, 1), ramp(6));
    const struct
    {
        const char* what;
        std::string bytes;
        bool loads;
        const char* message;
        int64_t floats;
    } cases[] = {
        {"11 bytes", std::string("POINTCACHE2"), false, tooTiny, 0},
        {"the signature alone", std::string("POINTCACHE2", 12), false, tooTiny, 0},
        {"a header cut short", valid.substr(0, 30), false, tooTiny, 0},
        {"a space for the zero", with(header(2, 1), [](auto& h) { h.signature = "POINTCACHE2 "; }), false, invalidMagic,
         0},
        {"lower case", with(header(2, 1), [](auto& h) { h.signature = std::string("pointcache2", 12); }), false,
         invalidMagic, 0},
        {"a shorter name", with(header(2, 1), [](auto& h) { h.signature = std::string("POINTCACHE\0\0", 12); }), false,
         invalidMagic, 0},
        {"version 2", with(header(2, 1), [](auto& h) { h.version = 2; }), false, unsupported, 0},
        {"version 2 at rate 0.5", with(header(2, 1), [](auto& h) { h.version = 2, h.sampleRate = 0.5f; }), false,
         unsupported, 0},
        {"rate 0.5", with(header(2, 1), [](auto& h) { h.sampleRate = 0.5f; }), false, sampleRate, 0},
        {"1,000,001 points", pc2test::headerBytes(header(1000001, 0)), false, unsupported, 0},
        {"1,000,001 samples", pc2test::headerBytes(header(0, 1000001)), false, unsupported, 0},
        {"negative points", pc2test::headerBytes(header(-1, 0)), false, unsupported, 0},
        {"negative samples", pc2test::headerBytes(header(1, -1)), false, unsupported, 0},
        {"1,000,000 points of no sample", pc2test::headerBytes(header(1000000, 0)), true, "", 0},
        {"1,000,000 samples of no point", pc2test::headerBytes(header(0, 1000000)), true, "", 0},
        {"a whole cache", valid, true, "", 6},
        {"trailing bytes", valid + "trailing", true, "", 6},
        {"one float short", valid.substr(0, valid.size() - 4), true, corrupted, 6},
        {"two bytes short", valid.substr(0, valid.size() - 2), true, corrupted, 6},
        {"one sample short", pc2test::cacheBytes(header(2, 2), ramp(6)), true, corrupted, 12},
        {"two samples short", pc2test::cacheBytes(header(2, 3), ramp(6)), false, corrupted, 0},
        {"a million by a million points", pc2test::headerBytes(header(1000000, 1000000)), false, corrupted, 0},
        {"a million points by a thousand", pc2test::headerBytes(header(1000000, 1000)), false, corrupted, 0},
        {"a thousand by a thousand, no data", pc2test::headerBytes(header(1000, 1000)), false, corrupted, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::File file = write(c.bytes);
        kavel::PC2FileContent content;
        content.positions.append(-7.0f);
        content.numVertices.setValue(5, false);
        content.numSamples.setValue(9, false);
        juce::String message;
        size_t largest = 0;
        bool loaded = false;
        largest = pc2test::largestAllocationDuring([&] { loaded = content.loadFromFile(file, message); });
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(message, juce::String(c.message));
        if (pc2test::canWatchAllocations())
            EXPECT_LE(largest, c.bytes.size() + 4096) << "nothing beyond what the file holds";
        if (!c.loads)
        {
            ASSERT_EQ(content.positions.getNumElements(), 1u) << "left as it was";
            EXPECT_EQ(content.positions[0], -7.0f);
            EXPECT_EQ(content.numVertices.getValue(), 5);
            EXPECT_EQ(content.numSamples.getValue(), 9);
            continue;
        }
        EXPECT_EQ(static_cast<int64_t>(content.positions.getNumElements()), c.floats);
        pc2test::Header expected;
        std::memcpy(&expected.points, c.bytes.data() + 16, 4);
        std::memcpy(&expected.samples, c.bytes.data() + 28, 4);
        EXPECT_EQ(content.numVertices.getValue(), expected.points);
        EXPECT_EQ(content.numSamples.getValue(), expected.samples);
    }
}

// The floats land in file order; those of a short file past its end are 0,
// a float cut in its middle included.
TEST_F(PC2Reader, TheFloatsKeepTheFileOrderAndWhatIsMissingIsZero)
{
    const std::vector<float> floats = ramp(12);
    const std::string whole = pc2test::cacheBytes(header(2, 2), floats);
    const struct
    {
        size_t cut;
        size_t kept;
    } cases[] = {{0, 12}, {4, 11}, {6, 10}, {24, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cut);
        const juce::File file = write(whole.substr(0, whole.size() - c.cut));
        kavel::PC2FileContent content;
        juce::String message;
        ASSERT_TRUE(content.loadFromFile(file, message));
        ASSERT_EQ(content.positions.getNumElements(), 12u);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_EQ(content.positions[i], i < c.kept ? floats[i] : 0.0f) << i;
    }
}

TEST_F(PC2Reader, AFileThatCannotBeOpenedIsTooTiny)
{
    kavel::PC2FileContent content;
    juce::String message;
    EXPECT_FALSE(content.loadFromFile(folder.getChildFile("x.pc2"), message));
    EXPECT_EQ(message, tooTiny);
    message.clear();
    const juce::File directory = folder.getChildFile("dir.pc2");
    ASSERT_TRUE(directory.createDirectory());
    EXPECT_FALSE(content.loadFromFile(directory, message));
    EXPECT_EQ(message, "dir.pc2 is not a PC2 file, file is too tiny");
}

// A cache of 200,000 points over three samples loads whole, in one piece.
TEST_F(PC2Reader, ALargeCacheLoadsWhole)
{
    const int points = 200000, samples = 3;
    std::vector<float> floats(static_cast<size_t>(3 * points * samples));
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = static_cast<float>(i % 1000);
    const juce::File file = write(pc2test::cacheBytes(header(points, samples), floats));
    kavel::PC2FileContent content;
    juce::String message;
    bool loaded = false;
    const size_t largest = pc2test::largestAllocationDuring([&] { loaded = content.loadFromFile(file, message); });
    ASSERT_TRUE(loaded) << message;
    EXPECT_TRUE(message.isEmpty());
    if (pc2test::canWatchAllocations())
        EXPECT_EQ(largest, floats.size() * sizeof(float)) << "the one buffer is the largest piece";
    ASSERT_EQ(content.positions.getNumElements(), floats.size());
    EXPECT_EQ(content.positions[floats.size() - 1], floats.back());
    EXPECT_EQ(content.positions[123457], floats[123457]);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
