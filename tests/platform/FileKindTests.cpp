#include <platform/FileKind.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class FileKindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory = std::filesystem::temp_directory_path() / ("FileKind-" + std::to_string(std::random_device()()));
        std::filesystem::create_directory(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string path(const char* name) const { return (directory / name).string(); }

    std::filesystem::path directory;
};
} // namespace

TEST_F(FileKindTest, EachKindOfEntryAnswersItsKindAndLinksAreFollowedOnlyWhenAsked)
{
    std::ofstream(path("plain")) << "bytes";
    std::filesystem::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(path("plain"), path("toPlain"));
    std::filesystem::create_symlink(path("folder"), path("toFolder"));
    std::filesystem::create_symlink("/dev/null", path("toDevice"));
    std::filesystem::create_symlink(path("gone"), path("dangling"));

    using platform::FileKind;
    struct Case
    {
        const char* name;
        FileKind kind;
        FileKind followed;
    };
    const Case cases[] = {
        {"plain", FileKind::regularFile, FileKind::regularFile},
        {"folder", FileKind::directory, FileKind::directory},
        {"fifo", FileKind::other, FileKind::other},
        {"toPlain", FileKind::other, FileKind::regularFile},
        {"toFolder", FileKind::other, FileKind::directory},
        {"toDevice", FileKind::other, FileKind::other},
        {"dangling", FileKind::other, FileKind::missing},
        {"nothing", FileKind::missing, FileKind::missing},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(platform::getFileKind(path(c.name)), c.kind) << c.name;
        EXPECT_EQ(platform::getFileKind(path(c.name), true), c.followed) << c.name;
    }
    EXPECT_EQ(platform::getFileKind("/dev/null", true), FileKind::other);
    EXPECT_EQ(platform::getFileKind(""), FileKind::missing);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
