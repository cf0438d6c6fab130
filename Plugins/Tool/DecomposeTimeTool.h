#pragma once

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Element/Tool.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <juce_core/juce_core.h>

namespace kavel
{
// Splits the time of a clock into calendar fields of the local time and
// into fractions of the day, hour, minute and second, at every update while
// a clock is chosen and found; otherwise the outputs keep their values.
class DecomposeTimeTool : public Tool
{
public:
    DecomposeTimeTool();

    ClockInputChoice clockChoice;
    // From 0 for January.
    qix::BoundedPositiveInteger month{0, 12};
    // From 0 for the first; bounded by the days of the month decomposed
    // last, or of the month current at creation.
    qix::BoundedPositiveInteger day;
    qix::BoundedPositiveInteger hour{0, 24};
    qix::BoundedPositiveInteger minutes{0, 60};
    qix::BoundedPositiveInteger seconds{0, 60};
    qix::BoundedPositiveInteger milliseconds{0, 1000};
    qix::Percentage continuousDay;
    qix::Percentage continuousHour;
    qix::Percentage continuousMinute;
    qix::Percentage continuousSecond;

    // Writes the outputs for a time in seconds since 1970-01-01 00:00 UTC,
    // read in the local time zone.
    void decomposeTime(double timeInSeconds);

    void update(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    // The moment decomposed last.
    juce::Time getDecomposedTime() const { return time; }

private:
    juce::Time time;

    QIX_CLASS(DecomposeTimeTool, Tool,
              .members = {{QIX_MEMBER(clockChoice)},
                          {QIX_MEMBER(month), .readOnly = true},
                          {QIX_MEMBER(day), .readOnly = true},
                          {QIX_MEMBER(hour), .readOnly = true},
                          {QIX_MEMBER(minutes), .readOnly = true},
                          {QIX_MEMBER(seconds), .readOnly = true},
                          {QIX_MEMBER(milliseconds), .readOnly = true},
                          {QIX_MEMBER(continuousDay), .readOnly = true},
                          {QIX_MEMBER(continuousHour), .readOnly = true},
                          {QIX_MEMBER(continuousMinute), .readOnly = true},
                          {QIX_MEMBER(continuousSecond), .readOnly = true}})
};
} // namespace kavel
