#include <KavelSDK/Engine/FrameInformation.h>

#include <KavelSDK/Engine/Engine.h>

#include <qix/runtime/Program.h>

#include <cmath>
#include <limits>

namespace kavel
{
namespace
{
double readHighResolutionCounter()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::String timeStamp(double nowMilliseconds)
{
    return juce::String(nowMilliseconds, 2) + "ms: ";
}
} // namespace

FrameInformation::FrameInformation()
    : rateCurveHistorySize(defaultRateCurveHistorySize), counter(&readHighResolutionCounter)
{
}

void FrameInformation::setCounter(Counter newCounter)
{
    counter = newCounter != nullptr ? std::move(newCounter) : Counter(&readHighResolutionCounter);
}

double FrameInformation::getPeriod() const
{
    const double value = rate.getValue();
    return value != 0.0 ? 1.0 / value : 0.0;
}

double findRequestedFrameRate(const qix::Object* object)
{
    constexpr double rateWithoutEngine = FrameInformation::rateWithoutEngine;
    const Engine* engine = findEngine(object);
    if (engine == nullptr)
        return rateWithoutEngine;
    // A rate of 0 (or one that is not a number) has no period: the clock would
    // compare frames with an infinite time line.
    const double configured = engine->configuration.general.requestedFrameRate.getValue();
    return configured > 0.0 && std::isfinite(configured) ? configured : rateWithoutEngine;
}

void FrameInformation::update(bool useImperfectClock)
{
    synchronous.setValue(false);

    const double now = counter();
    // The first frame has no previous one: measuring from a last time of 0
    // would make its step the whole age of the counter.
    const double measuredDelta = hasMeasuredFrame ? now - lastTime : 0.0;
    hasMeasuredFrame = true;
    lastTime = now;
    measuredTimeNanoseconds = now > 0.0 ? static_cast<uint64_t>(now * 1000000.0) : 0;

    const double period = 1.0 / getRequestedFrameRate();

    const bool logging = outputToLog.getValue();
    if (const uint64_t count = logTrig.getCount(); count != lastLogTrigCount)
    {
        lastLogTrigCount = count;
        if (logging)
            writeToLog(timeStamp(now) + "/!\\ LOGTRIG " + juce::String(count) + " /!\\\r\n");
    }

    juce::String logLine;
    juce::String* logText = logging ? &logLine : nullptr;
    if (logText != nullptr)
        logLine << timeStamp(now) << "input time: " << juce::String(now / 1000.0, 3)
                << " input DT = " << juce::String(measuredDelta, 3);

    const Answer answer = decide(static_cast<uint64_t>(number.getValue()), now / 1000.0, measuredDelta / 1000.0,
                                 useImperfectClock, period, logText);
    lastTime = answer.time * 1000.0;

    if (logText != nullptr)
    {
        logLine << " output time: " << juce::String(answer.time, 3)
                << " synced = " << (clockSync.getValue() ? "YES" : "NO") << "\r\n";
        writeToLog(logLine);
    }

    if (lastTime != 0.0)
        recordDeltaTime();

    deltaTime.setValue(answer.delta < 0.0 ? 0.0 : answer.delta);
    time.setValue(lastTime / 1000.0);

    pushTime(givenTimes, lastTime);
    rate.setValue(rateOf(givenTimes));
    pushTime(measuredTimes, static_cast<double>(measuredTimeNanoseconds) / 1000000.0);
    imperfectRate.setValue(rateOf(measuredTimes));

    countFrame();
}

FrameInformation::Answer FrameInformation::decide(uint64_t frameNumber, double inputTime, double measuredDelta,
                                                  bool useImperfectClock, double period, juce::String* logText)
{
    const double tolerance = period * 0.25;
    const double idealTime = (static_cast<double>(frameNumber) - static_cast<double>(referenceFrameNumber)) * period
                             + lastUnsyncTime.getValue();

    bool takeReference = !hasReference;
    if (hasReference)
    {
        if (std::abs(inputTime - idealTime) < tolerance)
        {
            ++goodFrameCount;
            badFrameCount = 0;
        }
        else if (++badFrameCount >= badFramesToLoseSynchronisation)
        {
            takeReference = true;
        }

        if (!takeReference && goodFrameCount >= goodFramesToSynchronise)
        {
            clockSync.setValue(true);
            return useImperfectClock ? Answer{inputTime, measuredDelta} : Answer{idealTime, period};
        }
        // Still counting good frames: each frame is judged against the
        // previous one plus a period.
        takeReference = true;
    }

    referenceFrameNumber = frameNumber;
    lastUnsyncTime.setValue(inputTime);
    hasReference = true;
    if (clockSync.getValue())
    {
        if (logText != nullptr)
            *logText << " /!\\ Ideal Time: " << juce::String(idealTime, 3)
                     << " Delta: " << juce::String(std::abs(inputTime - idealTime), 3) << " /!\\";
        goodFrameCount = 0;
        clockSync.setValue(false);
    }
    return {inputTime, measuredDelta};
}

void FrameInformation::recordDeltaTime()
{
    const int size = rateCurveHistorySize.getValue();
    const auto limit = static_cast<size_t>(size > 0 ? size : 0);
    if (limit != 0)
        rateHistory.push_back(deltaTime.getValue());
    while (rateHistory.size() > limit)
        rateHistory.pop_front();
    rateCurve.setValues(rateHistory);
}

void FrameInformation::advanceAtFixedRate(double framesPerSecond)
{
    if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond))
    {
        qix::getCurrentExecutionContext().error("Cannot advance the frame clock at " + juce::String(framesPerSecond)
                                                + " frames per second");
        return;
    }
    synchronous.setValue(true);
    deltaTime.setValue(1.0 / framesPerSecond);
    rate.setValue(framesPerSecond);
    time.setValue(static_cast<double>(number.getValue()) * deltaTime.getValue());
    lastTime = time.getValue() * 1000.0;
    countFrame();
    clockSync.setValue(true);
    givenTimes.clear();
    rateHistory.clear();
}

void FrameInformation::countFrame()
{
    const int current = number.getValue();
    number.setValue(current < std::numeric_limits<int>::max() ? current + 1 : current);
}

void FrameInformation::pushTime(std::deque<double>& window, double milliseconds)
{
    window.push_back(milliseconds);
    while (window.size() > rateWindowSize)
        window.pop_front();
}

double FrameInformation::rateOf(const std::deque<double>& window)
{
    if (window.size() < 2)
        return 0.0;
    const double span = window.back() - window.front();
    const double meanInterval = (span > 0.0 ? span : 0.0) / static_cast<double>(window.size() - 1);
    return meanInterval != 0.0 ? 1000.0 / meanInterval : 0.0;
}

void FrameInformation::writeToLog(const juce::String& text) const
{
    qix::Program* program = qix::getProgram();
    if (program == nullptr || !program->hasLoggerThread())
        return;
    program->writeLog(program->getDataDirectory("diagnostics").getChildFile(logFileName).getFullPathName(), text);
}
} // namespace kavel
