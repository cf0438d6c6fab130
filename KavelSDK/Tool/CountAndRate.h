#pragma once

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/FramePerSecond.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <cstdint>
#include <deque>
#include <functional>

namespace kavel
{
// The latest values of a series, at most `maximum` of them, with their sum
// kept as they come and go. A maximum of 0 keeps nothing.
struct SampleWindow
{
    std::deque<double> values;
    uint64_t maximum = 0;
    double sum = 0.0;

    void add(double x);
    // sum / number of values, 0 when empty.
    double mean() const;
    void clear();
};

// How often events arrive: the recent intervals between them (and their
// squares, for the variance), how many were seen and when the last one came.
// A plain record: its owner guards it with its own lock and copies it for
// the frame.
struct IntervalStatistics
{
    static constexpr uint64_t initialWindow = 100;

    SampleWindow intervals{{}, initialWindow, 0.0};
    SampleWindow squares{{}, initialWindow, 0.0};
    uint64_t totalCount = 0;
    // Seconds; 0 before the first event.
    double lastTime = 0.0;

    static IntervalStatistics create() { return {}; }
    // The first event, and the first after a reset, counts an interval of 0.
    void addEvent(double time);
    void setWindowSize(uint64_t maximum);
    // The statistics a frame starting at frameStart (seconds) shows: after
    // more than resetSeconds without an event the windows start again (the
    // count stays). The windows are bounded to historySize afterwards.
    IntervalStatistics takeForFrame(double frameStart, double resetSeconds, uint64_t historySize);
};

// The rate of the latest `window` time stamps (seconds): one over their mean
// spacing, 0 with fewer than two or no spacing.
struct TimestampWindow
{
    uint64_t window = 1;
    std::deque<double> times;

    // Starts again with a window of that many stamps, at least one.
    void init(uint64_t size);
    void push(double time);
    double getRate() const;
};

// How long something takes (milliseconds), timed between startTiming and
// stopTiming, with a line to the debugger output for each duration at or
// above the larger of `minimum` and the mean plus `sigmaFactor` deviations,
// once `warmUp` durations have been timed. The clock and the output are open
// to tests.
struct DurationStatistics
{
    SampleWindow durations{{}, IntervalStatistics::initialWindow, 0.0};
    SampleWindow squares{{}, IntervalStatistics::initialWindow, 0.0};
    // 0 while not timing.
    double start = 0.0;
    double last = 0.0;
    int64_t count = 0;
    juce::String name;
    int64_t warmUp = 0;
    double minimum = 0.0;
    double sigmaFactor = 0.0;
    // The application framework's high-resolution counter unless set.
    FrameInformation::Counter counter;
    // The application framework's debug output unless set; it ends the line.
    std::function<void(const juce::String&)> debugOutput;

    void startTiming();
    // False, recording nothing, when no timing was started (or the clock went back).
    bool stopTiming();
    // stopTiming, then the report of an outlier.
    bool stopTimingAndReport();

private:
    double now() const;
};

// A count of events with their rate, the variance of the recent intervals
// and those intervals, oldest first, for display.
class CountAndRate : public qix::Object
{
public:
    qix::PositiveInteger count;
    FramePerSecond rate;
    qix::Real variance;
    SampledRealFunction values;

    // Shows the statistics; each member tells its own change.
    void updateFrom(const IntervalStatistics& statistics);

    QIX_CLASS(CountAndRate, Object,
              .members = {{QIX_MEMBER(count)}, {QIX_MEMBER(rate)}, {QIX_MEMBER(variance)}, {QIX_MEMBER(values)}})
};
} // namespace kavel
