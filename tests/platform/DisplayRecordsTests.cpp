#include <platform/DisplayRecords.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace fs = std::filesystem;

namespace
{
bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}
} // namespace

// The tests run under xvfb-run -s "-screen 0 1920x1080x24": one screen, no
// RandR providers, one output, one mode whose timings are all zero, no EDID.
TEST(DisplayRecords, XvfbShowsOneScreenCardWithOneOutputAtTheOrigin)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    std::vector<platform::DisplayCardRecord> cards;
    std::string error;
    ASSERT_TRUE(platform::readDisplayCards(cards, error)) << error;
    ASSERT_EQ(cards.size(), 1u);
    const auto& card = cards[0];
    EXPECT_EQ(card.name, "X screen 0");
    EXPECT_EQ(card.videoMemory, 0u);
    EXPECT_EQ(card.usedVideoMemoryFile, "");
    ASSERT_EQ(card.outputs.size(), 1u);
    const auto& output = card.outputs[0];
    EXPECT_FALSE(output.name.empty());
    EXPECT_TRUE(output.connected);
    EXPECT_TRUE(output.hasCrtc);
    EXPECT_EQ(output.x, 0);
    EXPECT_EQ(output.y, 0);
    EXPECT_EQ(output.width, 1920u);
    EXPECT_EQ(output.height, 1080u);
    EXPECT_TRUE(output.edid.empty());
    ASSERT_GE(output.currentMode, 0);
    ASSERT_LT(output.currentMode, static_cast<int>(output.modes.size()));
    const auto& mode = output.modes[static_cast<size_t>(output.currentMode)];
    EXPECT_EQ(mode.width, 1920u);
    EXPECT_EQ(mode.height, 1080u);
    // Zero timings give a rate of 0, not a division by zero.
    EXPECT_EQ(mode.refreshRate, 0.0);
}

TEST(DisplayRecords, ReadersOnSeveralThreadsGetTheSameAnswer)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    std::vector<platform::DisplayCardRecord> results[4];
    bool answered[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            std::string error;
            for (int round = 0; round < 2; ++round)
            {
                results[i].clear();
                answered[i] = platform::readDisplayCards(results[i], error);
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(answered[i]);
        ASSERT_EQ(results[i].size(), 1u);
        EXPECT_EQ(results[i][0].outputs.size(), 1u);
    }
}

TEST(DisplayRecords, AServerThatCannotBeOpenedIsReported)
{
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("DISPLAY", ":4711", 1);
    std::vector<platform::DisplayCardRecord> cards;
    std::string error;
    EXPECT_FALSE(platform::readDisplayCards(cards, error));
    EXPECT_EQ(error, "Cannot open the X display \":4711\"");
    EXPECT_TRUE(cards.empty());
    if (previous != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// A sysfs tree of DRM cards as the kernel lays it out: cardN/device links to
// the PCI device folder, which holds the amdgpu memory files.
class VideoMemoryFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path()
               / ("kavel-drm-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "class" / "drm");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path drm() const { return root / "class" / "drm"; }

    void addCard(const std::string& card, const std::string& pciAddress, const char* total, const char* used)
    {
        const fs::path device = root / "devices" / pciAddress;
        fs::create_directories(device);
        if (total != nullptr)
            std::ofstream(device / "mem_info_vram_total") << total << "\n";
        if (used != nullptr)
            std::ofstream(device / "mem_info_vram_used") << used << "\n";
        fs::create_directories(drm() / card);
        fs::create_directory_symlink(device, drm() / card / "device");
        // Connector folders sit beside the cards and are no cards.
        fs::create_directories(drm() / (card + "-HDMI-A-1"));
    }

    fs::path root;
};

TEST_F(VideoMemoryFilesTest, TheProvidersPciAddressChoosesTheCard)
{
    addCard("card0", "0000:00:02.0", nullptr, nullptr);
    addCard("card1", "0000:03:00.0", "8589934592", "1073741824");
    const auto files = platform::findVideoMemoryFiles(drm().string(), "AMD Radeon RX 6800 @ pci:0000:03:00.0", 2);
    EXPECT_EQ(files.videoMemory, 8589934592u);
    ASSERT_FALSE(files.usedVideoMemoryFile.empty());
    EXPECT_EQ(platform::readVideoMemoryFile(files.usedVideoMemoryFile), 1073741824u);
}

TEST_F(VideoMemoryFilesTest, WhichCardAProviderIsNeedsAnAddressOrASingleCard)
{
    addCard("card0", "0000:03:00.0", "4096", "1024");
    // One provider, one card: the same device.
    EXPECT_EQ(platform::findVideoMemoryFiles(drm().string(), "modesetting", 1).videoMemory, 4096u);
    // Two providers without addresses cannot be told apart.
    EXPECT_EQ(platform::findVideoMemoryFiles(drm().string(), "modesetting", 2).videoMemory, 0u);
    // An address that no card has.
    EXPECT_EQ(platform::findVideoMemoryFiles(drm().string(), "x @ pci:0000:09:00.0", 1).videoMemory, 0u);
}

TEST_F(VideoMemoryFilesTest, CardsWithoutMemoryFilesAndMissingTreesGiveZero)
{
    addCard("card0", "0000:00:02.0", nullptr, nullptr);
    const auto files = platform::findVideoMemoryFiles(drm().string(), "Intel", 1);
    EXPECT_EQ(files.videoMemory, 0u);
    EXPECT_EQ(files.usedVideoMemoryFile, "");
    EXPECT_EQ(platform::findVideoMemoryFiles((root / "absent").string(), "Intel", 1).videoMemory, 0u);
    EXPECT_EQ(platform::readVideoMemoryFile(""), 0u);
    EXPECT_EQ(platform::readVideoMemoryFile((root / "absent").string()), 0u);
    std::ofstream(root / "garbage") << "not a number\n";
    EXPECT_EQ(platform::readVideoMemoryFile((root / "garbage").string()), 0u);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
