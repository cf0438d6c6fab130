#include <Plugins/Tool/DecomposeTimeTool.h>

#include <juce_core/juce_core.h>

namespace kavel
{
DecomposeTimeTool::DecomposeTimeTool()
{
    // February counts 28 days whatever the year.
    static constexpr uint64_t daysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    day.setBound(daysInMonth[juce::Time::getCurrentTime().getMonth() % 12]);
}
} // namespace kavel
