#pragma once

#include <KavelSDK/Tool/FramePerSecond.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <graphics/GraphicsTimeRing.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/Trigger.h>

#include <cstdint>
#include <deque>
#include <functional>

namespace kavel
{
// The requested frame rate of the engine that serves the object: 60 without
// one, and when the engine's rate is not a positive number.
double findRequestedFrameRate(const qix::Object* object);

// The frame clock every element reads while it updates: the time of the
// frame, its duration, its number and the measured frame rates. While frames
// keep arriving close to the requested period the clock gives out times on an
// ideal time line, so that animation stays smooth; three frames in a row off
// that line make it follow the measured time again. Updated only by the
// thread that renders.
class FrameInformation : public qix::Object
{
public:
    // The high-resolution counter, in milliseconds.
    using Counter = std::function<double()>;

    FrameInformation();

    qix::Seconds time;
    qix::Seconds deltaTime;
    qix::PositiveInteger number;
    FramePerSecond rate;
    FramePerSecond imperfectRate;
    qix::PositiveInteger rateCurveHistorySize;
    SampledRealFunction rateCurve;
    qix::Boolean synchronous;
    qix::Boolean clockSync;
    qix::Boolean outputToLog;
    qix::Trigger logTrig;
    qix::Boolean profile;
    qix::Seconds lastUnsyncTime;

    static constexpr int defaultRateCurveHistorySize = 256;
    static constexpr size_t rateWindowSize = 20;
    static constexpr double rateWithoutEngine = 60.0;
    static constexpr uint64_t goodFramesToSynchronise = 5;
    static constexpr uint64_t badFramesToLoseSynchronisation = 3;

    // Advances the clock for one presented frame.
    void update(bool useImperfectClock);
    // Advances the clock by exactly one period of the rate (offline rendering).
    void advanceAtFixedRate(double framesPerSecond);
    // 1 / rate, or 0 while the rate is 0.
    double getPeriod() const;

    // The requested rate of the engine that serves the clock, 60 without one.
    double getRequestedFrameRate() const { return findRequestedFrameRate(this); }

    // When the frame started by the counter, in seconds: the counter's value
    // at the last update, 0 before the first.
    double getMeasuredTime() const noexcept { return static_cast<double>(measuredTimeNanoseconds) / 1.0e9; }

    // The clock reads the counter through this; tests give their own.
    void setCounter(Counter newCounter);

    // Three GPU timer slots, empty: the clock neither makes nor reads them.
    // The rendering service releases them when it stops.
    graphics::GraphicsTimeRing& getGraphicsTimes() noexcept { return graphicsTimes; }
    // Deletes the GPU timer slots, if any were made.
    void releaseGraphicsResources() { graphicsTimes.release(); }

    // The clock log: a file of the diagnostics folder, written while
    // `outputToLog` is on.
    static constexpr const char* logFileName = "FrameInformation.txt";

    // The clock's own state is not a variable: nothing to react to.
    void variableChanged(qix::Object* /*variable*/, qix::Object* /*origin*/) override {}

private:
    struct Answer
    {
        double time;
        double delta;
    };

    Counter counter;
    // After an update, the frame time given out, in milliseconds.
    double lastTime = 0.0;
    bool hasMeasuredFrame = false;
    uint64_t measuredTimeNanoseconds = 0;
    uint64_t referenceFrameNumber = 0;
    bool hasReference = false;
    uint64_t goodFrameCount = 0;
    uint64_t badFrameCount = 0;
    std::deque<double> givenTimes;
    std::deque<double> measuredTimes;
    std::deque<double> rateHistory;
    uint64_t lastLogTrigCount = 0;
    graphics::GraphicsTimeRing graphicsTimes;

    Answer decide(uint64_t frameNumber, double inputTime, double measuredDelta, bool useImperfectClock, double period,
                  juce::String* logText);
    void recordDeltaTime();
    void countFrame();
    static void pushTime(std::deque<double>& window, double milliseconds);
    static double rateOf(const std::deque<double>& window);
    void writeToLog(const juce::String& text) const;

    QIX_CLASS(FrameInformation, Object,
              .members = {{QIX_MEMBER(time), .readOnly = true},
                          {QIX_MEMBER(deltaTime), .readOnly = true},
                          {QIX_MEMBER(number), .readOnly = true},
                          {QIX_MEMBER(rate), .readOnly = true},
                          {QIX_MEMBER(imperfectRate), .readOnly = true},
                          {QIX_MEMBER(rateCurveHistorySize),
                           .attributes = {{"default", juce::String(defaultRateCurveHistorySize)}}},
                          {QIX_MEMBER(rateCurve)},
                          {QIX_MEMBER(synchronous)},
                          {QIX_MEMBER(clockSync), .readOnly = true},
                          {QIX_MEMBER(outputToLog)},
                          {QIX_MEMBER(logTrig)},
                          {QIX_MEMBER(profile)},
                          {QIX_MEMBER(lastUnsyncTime), .readOnly = true}})
};
} // namespace kavel
