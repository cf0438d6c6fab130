#include <KavelSDK/Tool/CountAndRate.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavel
{
void SampleWindow::add(double x)
{
    if (maximum == 0)
    {
        clear();
        return;
    }
    while (values.size() >= maximum)
    {
        sum -= values.front();
        values.pop_front();
    }
    values.push_back(x);
    sum += x;
}

double SampleWindow::mean() const
{
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

void SampleWindow::clear()
{
    values.clear();
    sum = 0.0;
}

void IntervalStatistics::addEvent(double time)
{
    const double d = lastTime == 0.0 ? 0.0 : std::max(0.0, time - lastTime);
    intervals.add(d);
    squares.add(d * d);
    ++totalCount;
    lastTime = time;
}

void IntervalStatistics::setWindowSize(uint64_t maximum)
{
    intervals.maximum = maximum;
    squares.maximum = maximum;
}

IntervalStatistics IntervalStatistics::takeForFrame(double frameStart, double resetSeconds, uint64_t historySize)
{
    if (lastTime != 0.0 && frameStart - lastTime > resetSeconds)
    {
        intervals.clear();
        squares.clear();
        lastTime = 0.0;
    }
    IntervalStatistics shown = *this;
    setWindowSize(historySize);
    return shown;
}

void TimestampWindow::init(uint64_t size)
{
    window = std::max<uint64_t>(1, size);
    times.clear();
}

void TimestampWindow::push(double time)
{
    times.push_back(time);
    while (times.size() > window)
        times.pop_front();
}

double TimestampWindow::getRate() const
{
    const size_t n = times.size();
    if (n <= 1)
        return 0.0;
    const double x = std::max(0.0, times.back() - times.front()) / static_cast<double>(n - 1);
    return x != 0.0 ? 1.0 / x : 0.0;
}

double DurationStatistics::now() const
{
    return counter != nullptr ? counter() : juce::Time::getMillisecondCounterHiRes();
}

void DurationStatistics::startTiming()
{
    start = now();
}

bool DurationStatistics::stopTiming()
{
    const double stop = now();
    if (start == 0.0 || start > stop)
        return false;
    last = stop - start;
    durations.add(last);
    squares.add(last * last);
    start = 0.0;
    return true;
}

bool DurationStatistics::stopTimingAndReport()
{
    if (!stopTiming())
        return false;
    ++count;
    if (count < warmUp)
        return true;
    const double mean = durations.mean();
    const double variance = squares.mean() - mean * mean;
    const double deviation = variance > std::numeric_limits<double>::epsilon() ? std::sqrt(variance) : 0.0;
    const double threshold = std::max(minimum, deviation * sigmaFactor + mean);
    if (threshold > last)
        return true;
    const juce::String line = name + "(" + juce::String(count) + ") " + juce::String(last, 6) + " "
                              + juce::String(mean, 6) + " " + juce::String(deviation, 6);
    if (debugOutput != nullptr)
        debugOutput(line);
    else
        juce::Logger::outputDebugString(line);
    return true;
}

void CountAndRate::updateFrom(const IntervalStatistics& statistics)
{
    const double m = statistics.intervals.mean();
    // The count is shown as an integer: past its largest value it stays there.
    const auto largest = static_cast<uint64_t>(std::numeric_limits<int>::max());
    count.setValue(static_cast<int>(std::min(statistics.totalCount, largest)), true);
    rate.setValue(m != 0.0 ? 1.0 / std::abs(m) : 0.0, true);
    variance.setValue(statistics.squares.mean() - m * m, true);
    values.setValues(statistics.intervals.values);
}
} // namespace kavel
