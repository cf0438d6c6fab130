#include "kedid/EdidTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;
using kedid::test::bytesOf;
using kedid::test::monitorBlock;
using kedid::test::monitorBlockWithExtension;

namespace
{
// ".bin" files are written by the test itself: the EDID has no save operation.
class EdidFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile("kedid-edid");
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String write(const juce::String& name, const std::vector<uint8_t>& bytes)
    {
        const juce::File file = folder.getChildFile(name);
        if (bytes.empty())
            file.create();
        else
            file.replaceWithData(bytes.data(), bytes.size());
        return file.getFullPathName();
    }

    juce::File folder;
};
} // namespace

TEST_F(EdidFileTest, LoadsOneBlockAndABlockWithItsExtension)
{
    Edid edid;
    juce::String error;
    ASSERT_TRUE(loadEdidFromBinFile(edid, write("monitor.bin", monitorBlock()), error)) << error;
    EXPECT_EQ(edid.getSize(), 128u);
    EXPECT_EQ(bytesOf(edid), monitorBlock());
    EXPECT_EQ(edid.getName(), "KAVEL TEST");
    EXPECT_EQ(edid.getStandardTimings().size(), 2u);
    EXPECT_EQ(error, "");

    ASSERT_TRUE(loadEdidFromBinFile(edid, write("extended.bin", monitorBlockWithExtension()), error));
    EXPECT_EQ(edid.getSize(), 256u);
    EXPECT_EQ(bytesOf(edid), monitorBlockWithExtension());
    EXPECT_TRUE(edid.isValid());
}

TEST_F(EdidFileTest, ReadsAtMost256BytesOfALongFile)
{
    std::vector<uint8_t> bytes = monitorBlockWithExtension();
    bytes.resize(100000, 0xAB);
    Edid edid;
    juce::String error;
    ASSERT_TRUE(loadEdidFromBinFile(edid, write("long.bin", bytes), error));
    EXPECT_EQ(edid.getSize(), 256u);
    EXPECT_EQ(bytesOf(edid), monitorBlockWithExtension());
}

TEST_F(EdidFileTest, ARelativePathIsReadFromTheWorkingDirectory)
{
    write("relative.bin", monitorBlock());
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    Edid edid;
    juce::String error;
    EXPECT_TRUE(loadEdidFromBinFile(edid, "relative.bin", error)) << error;
    previous.setAsCurrentWorkingDirectory();
    EXPECT_EQ(edid.getName(), "KAVEL TEST");
}

TEST_F(EdidFileTest, RefusedFilesLeaveTheEdidAsItWas)
{
    folder.getChildFile("folder.bin").createDirectory();
    const std::vector<uint8_t> block = monitorBlock();
    const std::vector<uint8_t> shortBlock(block.begin(), block.begin() + 127);
    const struct
    {
        juce::String path;
        const char* message;
    } cases[] = {
        {write("upper.BIN", monitorBlock()), "The file that you try to use is not a .bin file."},
        {write("monitor.bin.txt", monitorBlock()), "The file that you try to use is not a .bin file."},
        {folder.getChildFile("missing.bin").getFullPathName(), "Unable to open file."},
        {folder.getChildFile("folder.bin").getFullPathName(), "Unable to open file."},
        {write("short.bin", shortBlock), "Invalid file."},
        {write("empty.bin", {}), "Invalid file."},
    };
    for (const auto& c : cases)
    {
        auto extended = monitorBlockWithExtension();
        Edid edid(extended.size(), extended.data());
        const Edid before = edid;
        juce::String error;
        EXPECT_FALSE(loadEdidFromBinFile(edid, c.path, error)) << c.path;
        EXPECT_EQ(error, c.message) << c.path;
        EXPECT_EQ(edid, before) << c.path;
        EXPECT_EQ(edid.getStandardTimings().size(), 2u) << c.path;
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
