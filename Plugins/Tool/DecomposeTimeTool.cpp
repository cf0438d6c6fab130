#include <Plugins/Tool/DecomposeTimeTool.h>

#include <KavelSDK/Device/ClockDevice.h>

#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// The days of the month (0 for January) of the year, 29 in February of a leap year.
uint64_t daysInMonth(int year, int month)
{
    static constexpr uint64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int index = ((month % 12) + 12) % 12;
    return index == 1 && leap ? 29 : days[index];
}

uint64_t daysInMonthOf(const juce::Time& t)
{
    return daysInMonth(t.getYear(), t.getMonth());
}

int boundedField(int value)
{
    return std::max(value, 0);
}
} // namespace

DecomposeTimeTool::DecomposeTimeTool() : time(juce::Time::getCurrentTime())
{
    day.setBound(daysInMonthOf(time));
}

void DecomposeTimeTool::decomposeTime(double timeInSeconds)
{
    // Beyond what a date in milliseconds holds there is nothing to read.
    if (!(std::abs(timeInSeconds) * 1000.0 < 9.0e18))
        return;
    time = juce::Time(static_cast<int64_t>(timeInSeconds * 1000.0));

    month.setValue(boundedField(time.getMonth()), true);
    day.setValueAndBound(boundedField(time.getDayOfMonth() - 1), daysInMonthOf(time));
    hour.setValue(boundedField(time.getHours()), true);
    minutes.setValue(boundedField(time.getMinutes()), true);
    seconds.setValue(boundedField(time.getSeconds()), true);
    milliseconds.setValue(boundedField(time.getMilliseconds()), true);

    continuousSecond.setValue(std::clamp(milliseconds.getValue() / 1000.0, 0.0, 1.0), true);
    continuousMinute.setValue(std::clamp(seconds.getValue() / 60.0 + continuousSecond.getValue() / 60.0, 0.0, 1.0),
                              true);
    continuousHour.setValue(std::clamp(minutes.getValue() / 60.0 + continuousMinute.getValue() / 60.0, 0.0, 1.0), true);
    continuousDay.setValue(std::clamp(hour.getValue() / 24.0 + continuousHour.getValue() / 24.0, 0.0, 1.0), true);
}

void DecomposeTimeTool::update(const FrameInformation& frame)
{
    if (const ClockDevice* clock = clockChoice.getClockDevice())
        decomposeTime(clock->time.getValue());
    Tool::update(frame);
}

bool DecomposeTimeTool::checkValidity(qix::SuccessStatus& result)
{
    if (!Tool::checkValidity(result))
        return false;
    return checkClockDeviceChoice(clockChoice, true, result);
}
} // namespace kavel
