// Frame rates put into percentages, the rate of a window of time stamps and
// the duration statistics with their outlier lines.

#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Tool/CountAndRate.h>
#include <KavelSDK/Tool/FramePerSecond.h>

#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::DurationStatistics;
using kavel::FramePerSecond;
using kavel::TimestampWindow;

using CountAndRate = sdktest::SdkTest;

TEST_F(CountAndRate, APercentageTakesTheRateBelowTwiceTheRequestedOne)
{
    struct Case
    {
        double framesPerSecond;
        double requested;
        double expected;
    };
    // A requested rate of 0 is no rate: the clock's 60 stands for it.
    const Case cases[] = {{120.0, 60.0, 0.0}, {30.0, 60.0, 0.75}, {60.0, 60.0, 0.5}, {0.0, 60.0, 1.0},
                          {500.0, 60.0, 0.0}, {30.0, 30.0, 0.5},  {45.0, 0.0, 0.625}};
    qix::Ref<kavel::Engine> engine(new kavel::Engine());
    FramePerSecond& served = engine->renderingContext.frameInformation.rate;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.framesPerSecond) + " fps at " + juce::String(c.requested));
        engine->configuration.general.requestedFrameRate.setValue(c.requested);
        served.setValue(c.framesPerSecond);
        qix::Percentage percentage(0.3);
        ASSERT_TRUE(served.canAssignTo(percentage));
        served.assignTo(percentage);
        EXPECT_DOUBLE_EQ(percentage.getValue(), c.expected);
    }

    // Without an engine the requested rate is 60.
    const double alone[][2] = {{120.0, 0.0}, {30.0, 0.75}, {60.0, 0.5}};
    for (const auto& [framesPerSecond, expected] : alone)
    {
        FramePerSecond rate(framesPerSecond);
        qix::Percentage percentage;
        rate.assignTo(percentage);
        EXPECT_DOUBLE_EQ(percentage.getValue(), expected) << framesPerSecond;
    }

    // Other numbers take the value as numbers do.
    FramePerSecond rate(75.0);
    qix::Real real;
    ASSERT_TRUE(rate.canAssignTo(real));
    rate.assignTo(real);
    EXPECT_EQ(real.getValue(), 75.0);
}

TEST_F(CountAndRate, ATimestampWindowGivesTheRateOfItsLatestStamps)
{
    struct Case
    {
        const char* what;
        uint64_t window;
        std::vector<double> stamps;
        double rate;
        size_t kept;
    };
    const Case cases[] = {
        {"no stamp", 5, {}, 0.0, 0},
        {"one stamp", 5, {2.0}, 0.0, 1},
        {"all stamps equal", 5, {2.0, 2.0, 2.0}, 0.0, 3},
        {"every half second", 5, {1.0, 1.5, 2.0}, 2.0, 3},
        {"only the latest count", 3, {0.0, 10.0, 10.1, 10.2}, 10.0, 3},
        {"a clock going back", 5, {3.0, 1.0}, 0.0, 2},
        {"a window of 0 keeps one", 0, {1.0, 2.0, 3.0}, 0.0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TimestampWindow window;
        window.push(99.0);
        window.init(c.window);
        EXPECT_TRUE(window.times.empty()) << "init starts again";
        for (const double t : c.stamps)
            window.push(t);
        EXPECT_NEAR(window.getRate(), c.rate, 1e-9);
        EXPECT_EQ(window.times.size(), c.kept);
    }
}

// Durations timed by a clock the test moves, with their debugger lines.
class DurationTiming : public CountAndRate
{
protected:
    double now = 1000.0;
    juce::StringArray lines;

    DurationStatistics make(int64_t warmUp, double minimum, double sigmaFactor)
    {
        DurationStatistics statistics;
        statistics.name = "draw";
        statistics.warmUp = warmUp;
        statistics.minimum = minimum;
        statistics.sigmaFactor = sigmaFactor;
        statistics.counter = [this] { return now; };
        statistics.debugOutput = [this](const juce::String& line) { lines.add(line); };
        return statistics;
    }

    bool time(DurationStatistics& statistics, double milliseconds)
    {
        statistics.startTiming();
        now += milliseconds;
        return statistics.stopTimingAndReport();
    }
};

TEST_F(DurationTiming, StoppingWithoutStartingAnswersFalseAndRecordsNothing)
{
    DurationStatistics statistics = make(0, 0.0, 0.0);
    EXPECT_FALSE(statistics.stopTiming());
    EXPECT_FALSE(statistics.stopTimingAndReport());
    EXPECT_TRUE(statistics.durations.values.empty());
    EXPECT_EQ(statistics.count, 0);

    // A clock that went back records nothing either.
    statistics.startTiming();
    now -= 5.0;
    EXPECT_FALSE(statistics.stopTiming());
    EXPECT_TRUE(statistics.durations.values.empty());

    now += 10.0;
    ASSERT_TRUE(statistics.stopTiming());
    EXPECT_EQ(statistics.last, 5.0);
    EXPECT_EQ(statistics.start, 0.0) << "timing stopped";
    EXPECT_EQ(statistics.squares.values.back(), 25.0);
    EXPECT_FALSE(statistics.stopTiming()) << "once only";
}

TEST_F(DurationTiming, OnlyDurationsAtOrAboveTheThresholdArePrintedPastTheWarmUp)
{
    struct Case
    {
        const char* what;
        int64_t warmUp;
        double minimum;
        double sigmaFactor;
        std::vector<double> durations;
        juce::StringArray expected;
    };
    const Case cases[] = {
        {"inside the warm-up", 5, 0.0, 0.0, {2.0, 2.0, 2.0, 2.0}, {}},
        {"every duration at the minimum",
         0,
         2.0,
         0.0,
         {2.0, 1.0, 3.0},
         {"draw(1) 2.000000 2.000000 0.000000", "draw(3) 3.000000 2.000000 0.816497"}},
        {"above the mean and a deviation",
         2,
         0.0,
         1.0,
         {1.0, 1.0, 1.0, 1.0, 9.0, 1.0},
         {"draw(2) 1.000000 1.000000 0.000000", "draw(3) 1.000000 1.000000 0.000000",
          "draw(4) 1.000000 1.000000 0.000000", "draw(5) 9.000000 2.600000 3.200000"}},
        {"below a minimum above them", 0, 50.0, 1.0, {4.0, 9.0}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        lines.clear();
        DurationStatistics statistics = make(c.warmUp, c.minimum, c.sigmaFactor);
        for (const double d : c.durations)
            EXPECT_TRUE(time(statistics, d));
        EXPECT_EQ(statistics.count, static_cast<int64_t>(c.durations.size()));
        EXPECT_EQ(lines, c.expected);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
