#include <platform/FileKind.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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

TEST_F(FileKindTest, AFolderListsEveryEntryUnderItsExactBytesWithTheKindThePathHas)
{
    // Names are bytes: a Latin-1 name and a lone continuation byte stay as they are.
    const std::string names[] = {"plain", "caf\xe9.txt", "a\x80z",   "line\nbreak", "folder",
                                 "fifo",  "toPlain",     "toFolder", "toDevice",    "dangling"};
    for (const char* file : {"plain", "caf\xe9.txt", "a\x80z", "line\nbreak"})
        std::ofstream(path(file)) << "bytes";
    std::filesystem::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(path("plain"), path("toPlain"));
    std::filesystem::create_symlink(path("folder"), path("toFolder"));
    std::filesystem::create_symlink("/dev/null", path("toDevice"));
    std::filesystem::create_symlink(path("gone"), path("dangling"));

    for (const bool follow : {false, true})
    {
        auto listed = platform::listFolder(directory.string(), follow);
        ASSERT_EQ(listed.size(), std::size(names));
        for (const std::string& name : names)
        {
            const auto found = std::find_if(listed.begin(), listed.end(),
                                            [&name](const platform::FolderEntry& entry) { return entry.name == name; });
            ASSERT_NE(found, listed.end()) << name;
            EXPECT_EQ(found->kind, platform::getFileKind(path(name.c_str()), follow)) << name << " follow " << follow;
        }
    }
    EXPECT_TRUE(platform::listFolder(path("plain")).empty());
    EXPECT_TRUE(platform::listFolder(path("nothing")).empty());
    EXPECT_TRUE(platform::listFolder("").empty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
