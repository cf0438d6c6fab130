#include "EngineTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ExecutionContext.h>
#include <qix/runtime/Program.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginetest::EngineTest;
using enginetest::TestEngine;
using kavel::FrameInformation;

namespace
{
// A frame clock read from a counter the test sets.
struct Clock
{
    explicit Clock(FrameInformation& clock) : frames(clock)
    {
        frames.setCounter([this] { return now; });
    }

    // One presented frame at the counter value, in milliseconds.
    void frameAt(double milliseconds, bool useImperfectClock = false)
    {
        now = milliseconds;
        frames.update(useImperfectClock);
    }

    FrameInformation& frames;
    double now = 0.0;
};

constexpr double sixtyHzMilliseconds = 1000.0 / 60.0;

// Frames 0 to 5 exactly one period apart from `start`: the sixth synchronises.
void synchronise(Clock& clock, double start, double periodMilliseconds)
{
    for (int k = 0; k < 6; ++k)
        clock.frameAt(start + k * periodMilliseconds);
    ASSERT_TRUE(clock.frames.clockSync.getValue());
}

using FrameClock = EngineTest;

TEST_F(FrameClock, ItsGpuTimerSlotsStartEmptyAndTheClockNeverMakesThem)
{
    FrameInformation frames;
    EXPECT_FALSE(frames.getGraphicsTimes().isCreated());
    Clock clock(frames);
    clock.frameAt(10.0);
    frames.advanceAtFixedRate(25.0);
    EXPECT_FALSE(frames.getGraphicsTimes().isCreated());
    frames.releaseGraphicsResources();
    EXPECT_FALSE(frames.getGraphicsTimes().isCreated());
}

TEST_F(FrameClock, TheFirstUpdateTakesTheReferenceWithAStepOfZero)
{
    FrameInformation frames;
    Clock clock(frames);
    clock.frameAt(123456.0);
    EXPECT_DOUBLE_EQ(frames.time.getValue(), 123.456);
    // Not the age of the counter.
    EXPECT_EQ(frames.deltaTime.getValue(), 0.0);
    EXPECT_FALSE(frames.clockSync.getValue());
    EXPECT_FALSE(frames.synchronous.getValue());
    EXPECT_DOUBLE_EQ(frames.lastUnsyncTime.getValue(), 123.456);
    EXPECT_EQ(frames.number.getValue(), 1);
    EXPECT_EQ(frames.rate.getValue(), 0.0);
    EXPECT_EQ(frames.imperfectRate.getValue(), 0.0);
    EXPECT_EQ(frames.getPeriod(), 0.0);
}

TEST_F(FrameClock, FramesOneSixtiethApartSynchroniseOnTheSixthUpdateAndThenFollowTheIdealLine)
{
    FrameInformation frames;
    Clock clock(frames);
    EXPECT_EQ(frames.getRequestedFrameRate(), 60.0);
    const double start = 5000.0;
    for (int k = 0; k < 12; ++k)
    {
        const double previousTime = frames.time.getValue();
        clock.frameAt(start + k * sixtyHzMilliseconds);
        EXPECT_EQ(frames.clockSync.getValue(), k >= 5) << "update " << k + 1;
        if (k >= 5)
        {
            EXPECT_EQ(frames.deltaTime.getValue(), 1.0 / 60.0) << "update " << k + 1;
            EXPECT_NEAR(frames.time.getValue() - previousTime, 1.0 / 60.0, 1e-12) << "update " << k + 1;
        }
    }
    EXPECT_NEAR(frames.rate.getValue(), 60.0, 1e-6);
    EXPECT_NEAR(frames.imperfectRate.getValue(), 60.0, 1e-6);
    EXPECT_NEAR(frames.getPeriod(), 1.0 / 60.0, 1e-12);
    EXPECT_EQ(frames.number.getValue(), 12);
}

// At 64 frames per second every time below is exact in binary, so a frame
// lands exactly a quarter period from the ideal line.
TEST_F(FrameClock, AFrameExactlyAQuarterPeriodOffIsBad)
{
    struct Case
    {
        double offsetInPeriods;
        bool stillSynchronised;
    };
    const double period = 1000.0 / 64.0;
    for (const Case c : {Case{0.25, false}, Case{0.125, true}})
    {
        TestEngine engine;
        engine.setRequestedFrameRate(64.0);
        FrameInformation& frames = engine.renderingContext.frameInformation;
        ASSERT_EQ(frames.getRequestedFrameRate(), 64.0);
        Clock clock(frames);
        synchronise(clock, 1000.0, period);
        clock.frameAt(1000.0 + 6 * period + c.offsetInPeriods * period);
        // Two frames half a period late follow.
        clock.frameAt(1000.0 + 7.5 * period);
        clock.frameAt(1000.0 + 8.5 * period);
        EXPECT_EQ(frames.clockSync.getValue(), c.stillSynchronised) << c.offsetInPeriods;
    }
}

TEST_F(FrameClock, TwoLateFramesKeepSynchronisationAndTheThirdInARowEndsIt)
{
    FrameInformation frames;
    Clock clock(frames);
    const double start = 2000.0;
    synchronise(clock, start, sixtyHzMilliseconds);
    const auto late = [&](int k) { return start + (k + 0.5) * sixtyHzMilliseconds; };
    const auto onTime = [&](int k) { return start + k * sixtyHzMilliseconds; };

    // Late, late, on time: the good frame resets the count of bad ones.
    for (const double t : {late(6), late(7), onTime(8), late(9), late(10)})
    {
        clock.frameAt(t);
        EXPECT_TRUE(frames.clockSync.getValue()) << t;
        EXPECT_EQ(frames.deltaTime.getValue(), 1.0 / 60.0) << t;
    }
    // The ideal line, not the late counter.
    EXPECT_NEAR(frames.time.getValue(), onTime(10) / 1000.0, 1e-12);

    const double givenOut = frames.time.getValue();
    clock.frameAt(late(11));
    EXPECT_FALSE(frames.clockSync.getValue());
    EXPECT_EQ(frames.time.getValue(), late(11) / 1000.0);
    EXPECT_NEAR(frames.deltaTime.getValue(), late(11) / 1000.0 - givenOut, 1e-12);
    EXPECT_EQ(frames.lastUnsyncTime.getValue(), late(11) / 1000.0);

    // Counting starts again: five good frames after the new reference.
    for (int k = 12; k < 17; ++k)
    {
        clock.frameAt(late(k));
        EXPECT_EQ(frames.clockSync.getValue(), k == 16) << k;
    }
}

TEST_F(FrameClock, WithTheImperfectClockSynchronisationIsOnWhileTimesFollowTheCounter)
{
    FrameInformation frames;
    Clock clock(frames);
    // Within a quarter period of the ideal line, but never on it.
    const double jitter[] = {0.0, 1.0, -1.0, 2.0, -2.0, 1.5, -0.5, 0.5};
    double previous = 0.0;
    for (int k = 0; k < 8; ++k)
    {
        const double t = 3000.0 + k * sixtyHzMilliseconds + jitter[k];
        clock.frameAt(t, true);
        EXPECT_EQ(frames.clockSync.getValue(), k >= 5) << k;
        EXPECT_EQ(frames.time.getValue(), t / 1000.0) << k;
        if (k > 0)
        {
            EXPECT_NEAR(frames.deltaTime.getValue(), (t - previous) / 1000.0, 1e-12) << k;
        }
        previous = t;
    }
}

// Frames 10, 20, 30 and 40 ms apart never synchronise, so each step given
// out is the measured one; the history takes the previous frame's step.
TEST_F(FrameClock, TheRateCurveKeepsTheLastStepsUpToItsHistorySize)
{
    struct Case
    {
        int historySize;
        std::vector<double> expected;
    };
    const Case cases[] = {{256, {0.0, 0.0, 0.01, 0.02, 0.03}}, {3, {0.01, 0.02, 0.03}}, {1, {0.03}}, {0, {}}};
    for (const auto& c : cases)
    {
        FrameInformation frames;
        frames.rateCurveHistorySize.setValue(c.historySize);
        Clock clock(frames);
        for (const double t : {1000.0, 1010.0, 1030.0, 1060.0, 1100.0})
            clock.frameAt(t);
        ASSERT_EQ(frames.rateCurve.values.getNumElements(), c.expected.size()) << c.historySize;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(frames.rateCurve.values[i], c.expected[i], 1e-6) << c.historySize << " sample " << i;
        EXPECT_NEAR(frames.deltaTime.getValue(), 0.04, 1e-12);
    }
}

TEST_F(FrameClock, AHistorySizeOfZeroEmptiesTheRateCurveAndKeepsItEmpty)
{
    FrameInformation frames;
    Clock clock(frames);
    for (int k = 0; k < 4; ++k)
        clock.frameAt(1000.0 + 10.0 * k);
    ASSERT_EQ(frames.rateCurve.values.getNumElements(), 4u);
    frames.rateCurveHistorySize.setValue(0);
    for (int k = 4; k < 8; ++k)
    {
        clock.frameAt(1000.0 + 10.0 * k);
        EXPECT_EQ(frames.rateCurve.values.getNumElements(), 0u);
    }
}

TEST_F(FrameClock, AdvancingAtAFixedRateStepsByExactlyOnePeriod)
{
    FrameInformation frames;
    frames.advanceAtFixedRate(25.0);
    EXPECT_EQ(frames.time.getValue(), 0.0);
    EXPECT_EQ(frames.deltaTime.getValue(), 0.04);
    EXPECT_EQ(frames.number.getValue(), 1);
    EXPECT_EQ(frames.rate.getValue(), 25.0);
    EXPECT_TRUE(frames.synchronous.getValue());
    EXPECT_TRUE(frames.clockSync.getValue());
    frames.advanceAtFixedRate(25.0);
    EXPECT_EQ(frames.time.getValue(), 0.04);
    EXPECT_EQ(frames.number.getValue(), 2);
    EXPECT_EQ(frames.getPeriod(), 0.04);

    // A clocked frame afterwards is not synchronous.
    Clock clock(frames);
    clock.frameAt(9000.0);
    EXPECT_FALSE(frames.synchronous.getValue());
}

TEST_F(FrameClock, AdvancingAtARateThatIsNotPositiveIsRefusedAndChangesNothing)
{
    FrameInformation frames;
    std::vector<juce::String> reported;
    program->getExecutionContext().addView(new runtime_test::RecordingView(reported));
    for (const double rate : {0.0, -25.0, std::numeric_limits<double>::quiet_NaN()})
        frames.advanceAtFixedRate(rate);
    EXPECT_EQ(frames.number.getValue(), 0);
    EXPECT_EQ(frames.deltaTime.getValue(), 0.0);
    EXPECT_FALSE(frames.synchronous.getValue());
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0], "error Cannot advance the frame clock at 0 frames per second");
}

TEST_F(FrameClock, ANewClockHasAHistoryOfTwoHundredFiftySixAndZeroesElsewhere)
{
    for (const bool byName : {false, true})
    {
        qix::Ref<qix::Object> made =
            byName ? qix::findClass("FrameInformation")->createObject() : new FrameInformation();
        auto* frames = dynamic_cast<FrameInformation*>(made.get());
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(frames->rateCurveHistorySize.getValue(), 256) << byName;
        EXPECT_EQ(frames->number.getValue(), 0);
        EXPECT_EQ(frames->time.getValue(), 0.0);
        EXPECT_EQ(frames->rateCurve.values.getNumElements(), 0u);
        EXPECT_FALSE(frames->outputToLog.getValue());
    }
}
} // namespace

namespace
{
// A program that runs nothing: its logger thread lives from initialise to shutdown.
struct QuietProgram : qix::Program
{
    QuietProgram() : qix::Program("Frame Clock Log", "test") {}
    bool run(const juce::String&) override { return true; }
};

std::vector<juce::String> linesOf(const juce::File& file)
{
    juce::StringArray lines;
    lines.addTokens(file.loadFileAsString(), "\n", {});
    std::vector<juce::String> result;
    for (const auto& line : lines)
        result.push_back(line);
    return result;
}

// At 50 frames per second (the test engine's rate) every time below prints
// exactly; the program's logger writes the pieces in order.
TEST(FrameClockLog, WritesTheClockDecisionsToTheDiagnosticsFolderOnlyWhileLogging)
{
    runtime_test::TemporaryDataHome home;
    const juce::File logFile = home.directory.getChildFile("Frame Clock Log/diagnostics/FrameInformation.txt");
    {
        QuietProgram program;
        ASSERT_TRUE(program.initialise(""));
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        top.addSubLibrary(new enginetest::EngineTestLibrary());
        {
            TestEngine engine;
            FrameInformation& frames = engine.renderingContext.frameInformation;
            Clock clock(frames);
            // Not logging: nothing written, and no file made.
            clock.frameAt(1960.0);
            frames.logTrig.trigger();
            clock.frameAt(1980.0);
            ASSERT_FALSE(logFile.exists());

            frames.outputToLog.setValue(true);
            for (int k = 0; k < 6; ++k)
                clock.frameAt(2000.0 + 20.0 * k);
            frames.logTrig.trigger();
            clock.frameAt(2120.0);
            frames.outputToLog.setValue(false);
            clock.frameAt(2140.0);
            frames.logTrig.trigger();
            clock.frameAt(2160.0);
            frames.outputToLog.setValue(true);
            // Three frames 20 ms late end the synchronisation.
            for (const double t : {2200.0, 2220.0, 2240.0})
                clock.frameAt(t);
            frames.logTrig.trigger();
            clock.frameAt(2260.0);
        }
        program.shutdown();
    }

    const std::vector<juce::String> expected = {
        "2000.00ms: input time: 2.000 input DT = 20.000 output time: 2.000 synced = NO\r",
        "2020.00ms: input time: 2.020 input DT = 20.000 output time: 2.020 synced = NO\r",
        "2040.00ms: input time: 2.040 input DT = 20.000 output time: 2.040 synced = NO\r",
        "2060.00ms: input time: 2.060 input DT = 20.000 output time: 2.060 synced = YES\r",
        "2080.00ms: input time: 2.080 input DT = 20.000 output time: 2.080 synced = YES\r",
        "2100.00ms: input time: 2.100 input DT = 20.000 output time: 2.100 synced = YES\r",
        "2120.00ms: /!\\ LOGTRIG 2 /!\\\r",
        "2120.00ms: input time: 2.120 input DT = 20.000 output time: 2.120 synced = YES\r",
        "2200.00ms: input time: 2.200 input DT = 40.000 output time: 2.180 synced = YES\r",
        "2220.00ms: input time: 2.220 input DT = 40.000 output time: 2.200 synced = YES\r",
        "2240.00ms: input time: 2.240 input DT = 40.000 /!\\ Ideal Time: 2.220 Delta: 0.020 /!\\ output time: 2.240 "
        "synced = NO\r",
        "2260.00ms: /!\\ LOGTRIG 4 /!\\\r",
        "2260.00ms: input time: 2.260 input DT = 20.000 output time: 2.260 synced = NO\r",
        ""};
    EXPECT_EQ(linesOf(logFile), expected);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(logFile.getFullPathName().toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(logFile.getParentDirectory().getFullPathName().toStdString()).permissions(),
              fs::perms::owner_all);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
