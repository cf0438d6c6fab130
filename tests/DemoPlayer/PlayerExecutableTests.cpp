// The real player executable, copied with our own files into a folder of the
// test's and started as a child process on the suite's own X server, under a
// data home of its own. Its window is read back from the server and its keys
// are pressed through XTEST, as a user would press them.

#include "DemoPlayer/ScreenWindows.h"
#include "Plugins/Control/Keyboard/FakeKeyboard.h"
#include "qix/ProgramTestSupport.h"
#include "support/ThreadStartRecord.h"

#include <qix/runtime/LoggerExecutionContextView.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace std::chrono_literals;

// What a start may take: a sanitizer build loads, compiles and renders
// several times slower.
constexpr auto startBound = 120s;
constexpr auto endBound = 30s;

struct Probe
{
    const char* name;
    int x, y;
    uint32_t colour;
};

// The 1280 × 720 demo fills the 1920 × 1080 window at scale 1.5.
const Probe demoProbes[] = {
    {"the background, top left", 96, 54, 0x0000FF},
    {"the background, bottom", 960, 972, 0x0000FF},
    {"a.png's upper half, inverted", 480, 472, 0x00FFFF},
    {"a.png's lower half, inverted", 480, 607, 0x000000},
    {"the red square at 0.8 over blue", 960, 216, 0xCC0033},
    {"b.png's right half, turned to the left", 1320, 540, 0xFFFF00},
    {"b.png's left half, turned to the right", 1560, 540, 0x00FF00},
};

bool near(uint32_t seen, uint32_t expected)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((seen >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

bool showsTheDemo(const std::vector<uint32_t>& pixels)
{
    if (pixels.size() != 1920u * 1080u)
        return false;
    for (const Probe& probe : demoProbes)
        if (!near(pixels[static_cast<size_t>(probe.y) * 1920u + static_cast<size_t>(probe.x)], probe.colour))
            return false;
    return true;
}

std::string describe(const std::vector<uint32_t>& pixels)
{
    if (pixels.size() != 1920u * 1080u)
        return "no window of the screen's size";
    std::string text;
    for (const Probe& probe : demoProbes)
    {
        char line[128];
        std::snprintf(line, sizeof line, "%s (%d, %d): %06X, expected %06X\n", probe.name, probe.x, probe.y,
                      pixels[static_cast<size_t>(probe.y) * 1920u + static_cast<size_t>(probe.x)], probe.colour);
        text += line;
    }
    return text;
}

// The magnified edges of a.png's layer, whose quad covers the demo's pixels
// 160 to 479 across and 270 to 449 down, its upper half inverted to cyan
// over the blue background: each window pixel across the edge is the
// bilinear read of the two texels around it, as a sampler of anisotropy 1
// gives it, the same along the whole edge (no scallops). `across` is the
// window coordinate across the edge; the texel before `edgeTexel` is blue,
// the one from it cyan: only green changes.
int expectedGreenAcrossEdge(int across, int edgeTexel)
{
    const double texel = (static_cast<double>(across) + 0.5) / 1.5 - 0.5;
    const double before = std::floor(texel);
    const double weight = texel - before;
    const double first = before < static_cast<double>(edgeTexel) ? 0.0 : 255.0;
    const double second = before + 1.0 < static_cast<double>(edgeTexel) ? 0.0 : 255.0;
    return static_cast<int>(std::lround(first + (second - first) * weight));
}

// The pixels of both edges that differ from the reference by more than 1 in
// any channel, the first few of them named.
std::string magnifiedEdgeDifferences(const std::vector<uint32_t>& pixels)
{
    if (pixels.size() != 1920u * 1080u)
        return "no window of the screen's size";
    std::string text;
    int differences = 0;
    const auto check = [&](int x, int y, int green) {
        const uint32_t seen = pixels[static_cast<size_t>(y) * 1920u + static_cast<size_t>(x)];
        const int channels[3] = {static_cast<int>((seen >> 16) & 0xFF), static_cast<int>((seen >> 8) & 0xFF),
                                 static_cast<int>(seen & 0xFF)};
        const int expected[3] = {0, green, 255};
        for (int c = 0; c < 3; ++c)
            if (std::abs(channels[c] - expected[c]) > 1)
            {
                if (++differences <= 8)
                {
                    char line[128];
                    std::snprintf(line, sizeof line, "(%d, %d) is %06X, expected %06X\n", x, y, seen,
                                  static_cast<unsigned>(green << 8 | 0xFF));
                    text += line;
                }
                return;
            }
    };
    // The left edge along the upper half, then the top edge.
    for (int y = 420; y <= 520; ++y)
        for (int x = 236; x <= 243; ++x)
            check(x, y, expectedGreenAcrossEdge(x, 160));
    for (int x = 260; x <= 700; ++x)
        for (int y = 401; y <= 408; ++y)
            check(x, y, expectedGreenAcrossEdge(y, 270));
    if (differences > 0)
        text += std::to_string(differences) + " pixels differ";
    return text;
}

// The player copied into a folder of its own with our files, and started.
class PlayerExecutable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.directory.getChildFile("Player " + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        // A copy, not a link: the player finds its folder through
        // /proc/self/exe, which resolves links.
        const juce::File executable(KAVEL_DEMOPLAYER_EXECUTABLE);
        ASSERT_TRUE(executable.copyFileTo(folder.getChildFile("DemoPlayer")));
        ASSERT_TRUE(folder.getChildFile("DemoPlayer").setExecutePermission(true));
        const juce::File assets(KAVEL_DEMO_ASSETS_DIRECTORY);
        for (const char* name : {"loading.compo", "demo.compo", "a.png", "b.png"})
        {
            ASSERT_TRUE(assets.getChildFile(name).copyFileTo(folder.getChildFile(name))) << name;
        }
        ASSERT_TRUE(keyboard.isAvailable());
        // The player runs threads of its own: the ThreadSanitizer run
        // starts that build's player too.
        threadrecord::noteThreadedChildren();
    }

    void TearDown() override
    {
        if (child > 0)
        {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
        }
    }

    // Starts the copy with the test's environment, less the names given.
    void start(const std::vector<std::string>& without = {})
    {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text(*entry);
            const std::string name = text.substr(0, text.find('='));
            bool dropped = name == "XDG_DATA_HOME";
            for (const std::string& other : without)
                dropped = dropped || name == other;
            if (!dropped)
                entries.push_back(text);
        }
        entries.push_back("XDG_DATA_HOME=" + home.directory.getFullPathName().toStdString());
        std::vector<char*> environment;
        for (std::string& entry : entries)
            environment.push_back(entry.data());
        environment.push_back(nullptr);
        std::string path = folder.getChildFile("DemoPlayer").getFullPathName().toStdString();
        char* arguments[] = {path.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    }

    // The exit code once the player has ended within the bound.
    std::optional<int> waitForEnd(std::chrono::seconds bound)
    {
        const auto limit = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < limit)
        {
            int status = 0;
            const pid_t ended = ::waitpid(child, &status, WNOHANG);
            if (ended == child)
            {
                child = 0;
                if (WIFEXITED(status))
                    return WEXITSTATUS(status);
                return 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    bool stillRuns()
    {
        if (child <= 0)
            return false;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == 0)
            return true;
        child = 0;
        return false;
    }

    // The player's window once it shows the demo, within the bound; the
    // last picture read otherwise.
    std::vector<uint32_t> waitForTheDemo()
    {
        std::vector<uint32_t> pixels;
        const auto limit = std::chrono::steady_clock::now() + startBound;
        while (std::chrono::steady_clock::now() < limit && stillRuns())
        {
            pixels = playertest::readMappedWindowAt(0, 0, 1920, 1080);
            if (showsTheDemo(pixels))
                break;
            std::this_thread::sleep_for(100ms);
        }
        return pixels;
    }

    juce::String logs() const
    {
        juce::String text;
        for (const juce::File& file : home.directory.getChildFile("Kavel Demo Player/logs")
                                          .findChildFiles(juce::File::findFiles, false, "*.txt"))
            text << "==== " << file.getFileName() << "\n" << file.loadFileAsString() << "\n";
        return text;
    }

    runtime_test::TemporaryDataHome home;
    juce::File folder;
    keyboardtest::FakeKeyboard keyboard;
    pid_t child = 0;
};

// With the null ALSA device the tests' environment names: the demo shows,
// the logs tell of the start and nothing wrong, and Escape ends the player
// with code 1, without the closing lines of an orderly end.
TEST_F(PlayerExecutable, ShowsTheDemoAndEndsOnEscapeWithCodeOne)
{
    start();
    const std::vector<uint32_t> pixels = waitForTheDemo();
    EXPECT_TRUE(showsTheDemo(pixels)) << describe(pixels);
    ASSERT_TRUE(keyboard.press("Escape"));
    const std::optional<int> code = waitForEnd(endBound);
    keyboard.release("Escape");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);

    const juce::String text = logs();
    for (const char* view : {"Program", "data", "rendering"})
        EXPECT_TRUE(text.contains("==== Kavel Demo Player tessel5863 " + juce::String(view) + " ")) << view;
    for (const char* line : {"Starting service", "Create graphics windows", "Registering device factory Juce Audio"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text;
    EXPECT_FALSE(text.contains("Error: ")) << text;
    EXPECT_FALSE(text.contains(qix::LoggerExecutionContextView::byeBanner)) << text;
}

// The demo is magnified 1.5 times into the window: along the edges of its
// layers, the window shows the plain bilinear read of the demo's pixels.
TEST_F(PlayerExecutable, TheMagnifiedEdgesOfTheDemoAreItsBilinearReadWithoutScallops)
{
    start();
    const std::vector<uint32_t> pixels = waitForTheDemo();
    ASSERT_TRUE(showsTheDemo(pixels)) << describe(pixels);
    EXPECT_EQ(magnifiedEdgeDifferences(pixels), "");
    ASSERT_TRUE(keyboard.press("Escape"));
    const std::optional<int> code = waitForEnd(endBound);
    keyboard.release("Escape");
    EXPECT_TRUE(code.has_value());
}

// Started as tools/play.sh starts it, without the tests' ALSA configuration:
// the picture is the same. Alt held alone keeps it going; Alt with F4 ends it.
TEST_F(PlayerExecutable, WithoutTheTestsAudioConfigurationAltWithF4EndsItButAltAloneDoesNot)
{
    start({"ALSA_CONFIG_PATH"});
    const std::vector<uint32_t> pixels = waitForTheDemo();
    EXPECT_TRUE(showsTheDemo(pixels)) << describe(pixels) << logs();
    ASSERT_TRUE(keyboard.press("Alt_L"));
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(stillRuns());
    ASSERT_TRUE(keyboard.press("F4"));
    const std::optional<int> code = waitForEnd(endBound);
    keyboard.release("F4");
    keyboard.release("Alt_L");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
}

// Without the demo the load task fails: the player ends by itself, code 1.
TEST_F(PlayerExecutable, EndsByItselfWithCodeOneWithoutTheDemo)
{
    ASSERT_TRUE(folder.getChildFile("demo.compo").deleteFile());
    start();
    const std::optional<int> code = waitForEnd(startBound);
    ASSERT_TRUE(code.has_value()) << logs();
    EXPECT_EQ(*code, 1);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
