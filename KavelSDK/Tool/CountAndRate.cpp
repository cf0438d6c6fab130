#include <KavelSDK/Tool/CountAndRate.h>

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
