#include <platform/FileReplacement.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class FileReplacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory = std::filesystem::current_path() / ("FileReplacement-" + std::to_string(std::random_device()()));
        std::filesystem::create_directory(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string write(const char* name, const std::string& bytes) const
    {
        const auto path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path directory;
};
} // namespace

TEST_F(FileReplacement, AnIdentityFollowsTheFileThroughRenamesAndLinks)
{
    const auto first = write("first", "bytes");
    const auto identity = platform::getFileIdentity(first);
    ASSERT_TRUE(identity.exists);
    EXPECT_EQ(identity.size, 5u);

    const auto moved = (directory / "moved").string();
    std::filesystem::rename(first, moved);
    EXPECT_EQ(platform::getFileIdentity(moved), identity);
    EXPECT_FALSE(platform::getFileIdentity(first).exists);

    const auto link = (directory / "link").string();
    std::filesystem::create_hard_link(moved, link);
    EXPECT_EQ(platform::getFileIdentity(link), identity);

    EXPECT_NE(platform::getFileIdentity(write("other", "bytes")), identity);
    EXPECT_EQ(platform::getFileIdentity((directory / "missing").string()), platform::FileIdentity{});
    EXPECT_TRUE(platform::syncFile(moved));
    EXPECT_FALSE(platform::syncFile((directory / "missing").string()));
}

TEST_F(FileReplacement, SharedLocksTogetherAndAnExclusiveOneAlone)
{
    using Mode = platform::DirectoryLock::Mode;
    std::atomic<bool> exclusiveHeld{false};
    std::thread writer;
    {
        platform::DirectoryLock first(directory.string(), Mode::shared);
        platform::DirectoryLock second(directory.string(), Mode::shared);
        ASSERT_TRUE(first.isLocked());
        ASSERT_TRUE(second.isLocked());
        EXPECT_TRUE(first.sync());

        writer = std::thread([&] {
            platform::DirectoryLock exclusive(directory.string(), Mode::exclusive);
            exclusiveHeld = exclusive.isLocked();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(exclusiveHeld.load()) << "an exclusive lock waits for the shared ones";
    }
    writer.join();
    EXPECT_TRUE(exclusiveHeld.load());

    platform::DirectoryLock missing((directory / "missing").string(), Mode::exclusive);
    EXPECT_FALSE(missing.isLocked());
    EXPECT_FALSE(missing.sync());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
