// Damaged or mistyped engine configurations through the rendering service's
// real start: what the start cannot make is reported once and brought within
// what it can make before any window exists, and the engine's configuration
// shows what is used.

#include "RenderingServiceTestSupport.h"

#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <iterator>

namespace
{
namespace KAVEL_TEST_UNIT
{
using renderingservicetest::geometryOf;
using renderingservicetest::RenderingServiceTest;
using renderingservicetest::windowAt;

namespace
{
using RenderingServiceLimits = RenderingServiceTest;

// Loads a state text into the configuration, as the program loads its file
// over the class's defaults, and answers what the load reported.
juce::String loadInto(kavel::EngineConfiguration& configuration, const juce::String& text)
{
    juce::String reported;
    qix::ToStringExecutionContext context(&reported);
    const qix::StatePtr state = qix::State::parse(context, text, "engine configuration");
    EXPECT_NE(state, nullptr);
    if (state != nullptr)
        configuration.loadFromState(context, *state);
    return reported;
}

int countLinesStartingWith(const juce::StringArray& lines, const juce::String& start)
{
    int count = 0;
    for (const juce::String& line : lines)
        if (line.startsWith(start))
            ++count;
    return count;
}

TEST_F(RenderingServiceLimits, WindowSizesBeyondTheContextOrNoSizesAtAllAreReportedAndBroughtWithinBeforeTheStart)
{
    struct Case
    {
        const char* name;
        const char* width; // as written in the file
        const char* report;
        int usedWidth, usedHeight;
    };
    // Each 64 pixels high; 16384 wide at most, the aspect ratio kept; a side
    // that is no number of pixels takes 1. A negative side is refused where
    // the file is read, and the window keeps its default width of 1.
    const Case cases[] = {
        {"Small", "64", nullptr, 64, 64},
        {"Wide", "65536", "warning", 16384, 16},
        {"Wider", "70000", "warning", 16384, 15},
        // Beyond 32 bits a number loads as the highest integer, +oo.
        {"Huge", "1099511627776", "error", 1, 64},
        {"Endless", "+oo", "error", 1, 64},
        {"Below", "-oo", nullptr, 1, 64},
        {"Empty", "0", "error", 1, 64},
    };
    juce::String windows;
    for (const Case& c : cases)
        windows << (windows.isEmpty() ? "" : ", ") << "=> {name=\"" << c.name << "\", bounds={size={width=" << c.width
                << ", height=64}}, enableOutput=True}";
    juce::String loadReports;
    testProgram().adjust = [&](kavel::EngineConfiguration& configuration) {
        loadReports = loadInto(configuration, "{graphicsWindows = {" + windows + "}}");
        // The first window keeps its own bounds, not the outputs' area.
        configuration.general.autoWindowGlobalBounds.setValue(false, true);
    };
    ASSERT_TRUE(startService()) << log.joinIntoString("\n");
    EXPECT_EQ(juce::StringArray::fromLines(loadReports.trim()).size(), 1) << loadReports;
    EXPECT_TRUE(loadReports.contains("Value -2147483648 out of the range of PositiveInteger")) << loadReports;

    kavel::RenderingEngine& started = *engine();
    const auto& configured = started.configuration.graphicsWindows;
    ASSERT_EQ(configured.size(), static_cast<int>(std::size(cases)));
    ASSERT_EQ(started.graphicsWindows.size(), configured.size()) << "every window is made";
    const auto& display = rendering().getNativeContextHost()->getDisplay();
    for (int i = 0; i < configured.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const qix::PixelSize& size = configured.getElement(i)->bounds.size;
        EXPECT_EQ(size.width.getValue(), c.usedWidth);
        EXPECT_EQ(size.height.getValue(), c.usedHeight);
        const auto geometry = geometryOf(display, windowAt(started, i)->getNativeWindowHandle());
        EXPECT_EQ(geometry.width, static_cast<unsigned int>(c.usedWidth)) << "the window the X server made";
        EXPECT_EQ(geometry.height, static_cast<unsigned int>(c.usedHeight));

        const juce::String about = juce::String("Graphics window \"") + c.name + "\": ";
        juce::StringArray reports;
        for (const juce::String& line : log)
            if (line.fromFirstOccurrenceOf(" ", false, false).startsWith(about))
                reports.add(line);
        if (c.report == nullptr)
        {
            EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
            continue;
        }
        ASSERT_EQ(reports.size(), 1) << log.joinIntoString("\n");
        EXPECT_TRUE(reports[0].startsWith(c.report)) << reports[0];
        EXPECT_TRUE(reports[0].endsWith("; it takes " + juce::String(c.usedWidth) + " x " + juce::String(c.usedHeight)))
            << reports[0];
    }

    // The engine's own fitting in each frame finds nothing more to change.
    const juce::String before = started.configuration.graphicsWindows.exportToState(false)->toText();
    ASSERT_TRUE(rendering().stepOnce());
    EXPECT_EQ(started.configuration.graphicsWindows.exportToState(false)->toText(), before);
    stopService();
}

TEST_F(RenderingServiceLimits, TenThousandWindowsAndOutputsAreCutToTheLimitAndTheStartGoesOn)
{
    constexpr int listed = 10000;
    testProgram().adjust = [](kavel::EngineConfiguration& configuration) {
        // Hidden windows: the limit is on what each window costs, its X
        // window and its OpenGL context, whatever its size.
        graphics::GraphicsWindowConfiguration* first = configuration.graphicsWindows.getElement(0);
        first->enableOutput.setValue(false, true);
        kavel::DeviceFactory* outputs = kavel::DeviceFactories::getInstance().findByName("Standard Video Output");
        ASSERT_NE(outputs, nullptr);
        for (int i = 1; i < listed; ++i)
        {
            auto* window = static_cast<graphics::GraphicsWindowConfiguration*>(first->clone());
            window->setName("Window " + juce::String(i), false);
            configuration.graphicsWindows.append(window, false);
        }
        // One standard output's identifier for all: the factory's default
        // counts the outputs listed before it.
        const qix::Ref<kavel::DeviceIdentifier> standard = outputs->createDefaultDeviceIdentifier(configuration);
        ASSERT_NE(standard.get(), nullptr);
        for (int i = 0; i < listed; ++i)
        {
            auto* output = new kavel::VideoOutputDeviceConfiguration();
            output->setName("Output " + juce::String(i), false);
            output->deviceIdentifier.set(dynamic_cast<kavel::DeviceIdentifier*>(standard->clone()), false);
            configuration.additionalVideoOutputs.append(output, false);
        }
    };
    ASSERT_TRUE(startService()) << log.joinIntoString("\n");

    kavel::RenderingEngine& started = *engine();
    constexpr int windows = kavel::RenderingService::maximumGraphicsWindows;
    constexpr int outputs = kavel::RenderingService::maximumAdditionalVideoOutputs;
    EXPECT_EQ(started.graphicsWindows.size(), windows) << "the windows made";
    ASSERT_EQ(started.configuration.graphicsWindows.size(), windows);
    EXPECT_EQ(started.configuration.graphicsWindows.getElement(windows - 1)->getName(),
              "Window " + juce::String(windows - 1))
        << "the first ones are kept";
    ASSERT_EQ(started.configuration.additionalVideoOutputs.size(), outputs);
    EXPECT_EQ(started.configuration.additionalVideoOutputs.getElement(outputs - 1)->getName(),
              "Output " + juce::String(outputs - 1));
    EXPECT_LE(started.devices.size(), outputs + 2) << "the audio device, \"Tarn Output\" and the kept outputs";
    EXPECT_EQ(countLinesStartingWith(log, "warning The engine configuration lists 10000 graphics windows; only the "
                                          "first 64 are used"),
              1)
        << log.joinIntoString("\n");
    EXPECT_EQ(countLinesStartingWith(log, "warning The engine configuration lists 10000 additional video outputs; "
                                          "only the first 64 are used"),
              1);
    stopService();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
