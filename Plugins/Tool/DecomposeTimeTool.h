#pragma once

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Element/Tool.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// Splits the time of a clock into calendar fields and into fractions of the
// day, hour, minute and second. Declared with its outputs and their bounds;
// the reading of the clock joins it with its module.
class DecomposeTimeTool : public Tool
{
public:
    DecomposeTimeTool();

    ClockInputChoice clockChoice;
    qix::BoundedPositiveInteger month{0, 12};
    // Bounded by the days of the month current at creation.
    qix::BoundedPositiveInteger day;
    qix::BoundedPositiveInteger hour{0, 24};
    qix::BoundedPositiveInteger minutes{0, 60};
    qix::BoundedPositiveInteger seconds{0, 60};
    qix::BoundedPositiveInteger milliseconds{0, 1000};
    qix::Percentage continuousDay;
    qix::Percentage continuousHour;
    qix::Percentage continuousMinute;
    qix::Percentage continuousSecond;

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
