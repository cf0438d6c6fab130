#include "kedid/EdidTestSupport.h"

#include <kedid/GraphicsEnvironment.h>
#include <kedid/XRandRConcreteGraphicsEnvironment.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;

namespace
{
bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Another machine, as the platform would describe it: a render-only card, a
// card with a display in use and a connected display without a CRTC.
bool readOtherMachine(std::vector<platform::DisplayCardRecord>& cards, std::string&)
{
    platform::DisplayCardRecord renderOnly;
    renderOnly.name = "NVIDIA-G0";
    cards.push_back(renderOnly);

    platform::DisplayCardRecord radeon;
    radeon.name = "AMD Radeon RX 6800 @ pci:0000:03:00.0";
    radeon.videoMemory = uint64_t{16} << 30;
    radeon.usedVideoMemoryFile = "/sys/class/drm/card1/device/mem_info_vram_used";
    platform::DisplayOutputRecord shown;
    shown.name = "DP-1";
    shown.connected = true;
    shown.hasCrtc = true;
    shown.x = 1920;
    shown.y = -200;
    shown.width = 2560;
    shown.height = 1440;
    shown.modes = {{2560, 1440, 143.97}};
    shown.currentMode = 0;
    shown.edid = kedid::test::monitorBlock();
    platform::DisplayOutputRecord unused;
    unused.name = "HDMI-A-1";
    unused.connected = true;
    radeon.outputs = {shown, unused};
    cards.push_back(radeon);
    return true;
}
} // namespace

// Under xvfb-run -s "-screen 0 1920x1080x24": one screen without providers.
TEST(XRandREnvironment, XvfbGivesOneCardWithOneOutputAtTheOrigin)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    GraphicsEnvironment holder(GraphicsEnvironment::getRealFactories());
    juce::String error = "left from before";
    ASSERT_TRUE(holder.initialize(error, true));
    EXPECT_EQ(error, "");
    ASSERT_EQ(holder.getNumGraphicsCards(), 1u);
    GraphicsCard* card = holder.findGraphicsCard("X screen 0", false);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getIdentifier(), 0);
    EXPECT_EQ(card->getVideoMemory(), 0u);
    EXPECT_EQ(card->getUsedVideoMemory(), 0u);
    EXPECT_TRUE(card->isIncludedInArrangement());
    ASSERT_EQ(card->getNumOutputs(), 1u);
    DeviceOutput* output = card->getOutput(0);
    EXPECT_TRUE(output->isPlugged());
    EXPECT_FALSE(output->hasForcedEdid());
    EXPECT_EQ(output->getPosition(), (Position{0, 0}));
    EXPECT_EQ(output->getResolution(), (Resolution{1920, 1080}));
    EXPECT_EQ(output->getNativeResolution(), (Resolution{1920, 1080}));
    EXPECT_EQ(output->getRefreshRate(), 0.0f);
    juce::String name;
    EXPECT_TRUE(output->getName(name).isNotEmpty());
    EXPECT_TRUE(holder.printDisplayInformation());
    EXPECT_TRUE(holder.deinitialize());

    // The vendor environment is tried and fails; its text is cleared.
    GraphicsEnvironment anyHolder(GraphicsEnvironment::getRealFactories());
    ASSERT_TRUE(anyHolder.initialize(error, false));
    EXPECT_EQ(error, "");
    EXPECT_EQ(anyHolder.findGraphicsCardIndex("X screen 0"), 0);
    EXPECT_TRUE(anyHolder.deinitialize());
}

TEST(XRandREnvironment, CardsAndOutputsFollowThePlatformRecords)
{
    std::string askedFile;
    XRandRConcreteGraphicsEnvironment environment(readOtherMachine, [&askedFile](const std::string& file) {
        askedFile = file;
        return uint64_t{32} << 30;
    });
    juce::String error = "untouched";
    ASSERT_TRUE(environment.initialize(error));
    EXPECT_EQ(error, "untouched");
    ASSERT_EQ(environment.getNumGraphicsCards(), 2u);
    EXPECT_EQ(environment.getGraphicsCard(2), nullptr);

    GraphicsCard* renderOnly = environment.getGraphicsCard(0);
    juce::String name;
    EXPECT_EQ(renderOnly->getName(name), "NVIDIA-G0");
    EXPECT_EQ(renderOnly->getNumOutputs(), 0u);
    EXPECT_EQ(renderOnly->getOutput(0), nullptr);
    EXPECT_EQ(renderOnly->getUsedVideoMemory(), 0u);

    GraphicsCard* radeon = environment.getGraphicsCard(1);
    EXPECT_EQ(radeon->getIdentifier(), 1);
    EXPECT_EQ(radeon->getVideoMemory(), uint64_t{16} << 30);
    // The driver's figure, at most the dedicated memory.
    EXPECT_EQ(radeon->getUsedVideoMemory(), uint64_t{16} << 30);
    EXPECT_EQ(askedFile, "/sys/class/drm/card1/device/mem_info_vram_used");
    ASSERT_EQ(radeon->getNumOutputs(), 2u);

    DeviceOutput* shown = radeon->getOutput(0);
    EXPECT_EQ(shown->getName(name), "DP-1");
    EXPECT_EQ(shown->getIndex(), 0);
    EXPECT_TRUE(shown->isPlugged());
    EXPECT_EQ(shown->getPosition(), (Position{1920, -200}));
    EXPECT_EQ(shown->getResolution(), (Resolution{2560, 1440}));

    // Connected without a CRTC: listed, not in use.
    DeviceOutput* unused = radeon->getOutput(1);
    EXPECT_EQ(unused->getIndex(), 1);
    EXPECT_FALSE(unused->isPlugged());
    EXPECT_FALSE(unused->isActive());
    EXPECT_EQ(unused->getResolution(), (Resolution{0, 0}));
    EXPECT_TRUE(environment.deinitialize());
    EXPECT_EQ(environment.getNumGraphicsCards(), 0u);
    EXPECT_FALSE(environment.deinitialize());
}

// Read-only: the answers of an environment that reports but changes nothing.
TEST(XRandREnvironment, OutputsReportNoModesNoEdidAndChangeNothing)
{
    XRandRConcreteGraphicsEnvironment environment(readOtherMachine, nullptr);
    juce::String error;
    ASSERT_TRUE(environment.initialize(error));
    GraphicsCard* card = environment.getGraphicsCard(1);
    DeviceOutput* output = card->getOutput(0);
    EXPECT_EQ(card->getUsedVideoMemory(), 0u);

    const Edid given = kedid::test::monitorEdid();
    Edid edid = given;
    output->getEdid(edid);
    EXPECT_EQ(edid, given);
    output->getDefaultEdid(edid);
    EXPECT_EQ(edid, given);
    std::set<float> rates;
    std::vector<Resolution> resolutions;
    std::vector<DisplayMode> modes;
    EXPECT_FALSE(output->getRefreshRates(rates));
    EXPECT_FALSE(output->getResolutions(60.0f, resolutions));
    EXPECT_FALSE(output->getDisplayModes(modes));
    EXPECT_TRUE(rates.empty() && resolutions.empty() && modes.empty());
    EXPECT_EQ(output->getRefreshRate(), 0.0f);
    EXPECT_EQ(output->getNativeRefreshRate(), 0.0f);
    EXPECT_EQ(output->getMaxPixelClock(), 0);
    EXPECT_EQ(output->getBitsPerPixel(), 0);
    EXPECT_EQ(output->getOrientation(), 0);
    EXPECT_FALSE(output->canForceEdid());
    EXPECT_EQ(output->getConnectionType(), 0);
    EXPECT_EQ(
        output->getNumberOfLanes() + output->getBitRate() + output->getOutputBandwidth() + output->getColorDepth(), 0);

    using Setter = std::function<bool(juce::String&)>;
    const Setter setters[] = {
        [&](juce::String& e) { return output->setPosition(0, 0, e); },
        [&](juce::String& e) { return output->setPrimary(e); },
        [&](juce::String& e) { return output->setResolution(1280, 720, e); },
        [&](juce::String& e) { return output->setRefreshRate(60.0f, e); },
        [&](juce::String& e) { return output->setOrientation(1, e); },
        [&](juce::String& e) {
            return output->setDisplayMode({1280, 720, 60.0f}, e);
        },
        [&](juce::String& e) {
            return output->setResolutionAndRefreshRate({1280, 720}, 60.0f, e);
        },
        [&](juce::String& e) { return output->setConnectionType(1, 1, 1, 1, 1, e); },
        [&](juce::String& e) { return output->forceEdid(given, e, EmulationMode::always); },
        [&](juce::String& e) { return output->removeForcedEdid(e); },
        [&](juce::String& e) { return card->update(e); },
        [&](juce::String& e) { return card->applyDisplaySettings(e); },
        [&](juce::String& e) { return card->updateOutputs(e); },
    };
    for (const auto& setter : setters)
    {
        juce::String message;
        EXPECT_FALSE(setter(message));
        EXPECT_EQ(message, "not supported");
    }
    EXPECT_EQ(output->getPosition(), (Position{1920, -200}));

    card->excludeFromArrangement();
    EXPECT_FALSE(card->isIncludedInArrangement());
    card->includeInArrangement();
    EXPECT_TRUE(card->isIncludedInArrangement());
    environment.deinitialize();
}

TEST(XRandREnvironment, APlatformThatCannotBeReadGivesNoEnvironment)
{
    XRandRConcreteGraphicsEnvironment environment(
        [](std::vector<platform::DisplayCardRecord>&, std::string& error) {
            error = "Cannot open the X display \":9\"";
            return false;
        },
        nullptr);
    juce::String error = "untouched";
    EXPECT_FALSE(environment.initialize(error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(environment.getNumGraphicsCards(), 0u);

    // The holder then holds nothing and says why no more than the environment did.
    GraphicsEnvironment holder(
        {nullptr, [] {
             return std::unique_ptr<ConcreteGraphicsEnvironment>(new XRandRConcreteGraphicsEnvironment(
                 [](std::vector<platform::DisplayCardRecord>&, std::string&) { return false; }, nullptr));
         }});
    EXPECT_FALSE(holder.initialize(error, true));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(holder.isInitialized());
}

TEST(XRandREnvironment, AServerWithoutScreensGivesNoCards)
{
    XRandRConcreteGraphicsEnvironment environment(
        [](std::vector<platform::DisplayCardRecord>&, std::string&) { return true; }, nullptr);
    juce::String error;
    EXPECT_TRUE(environment.initialize(error));
    EXPECT_EQ(environment.getNumGraphicsCards(), 0u);
    EXPECT_EQ(environment.getGraphicsCard(0), nullptr);
    EXPECT_TRUE(environment.deinitialize());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
