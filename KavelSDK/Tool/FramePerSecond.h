#pragma once

#include <qix/values/Real.h>

namespace kavel
{
// A rate in frames (or events) per second, shown as the frame time and the
// rounded rate: "16.67 ms / 60".
class FramePerSecond : public qix::PositiveReal
{
public:
    FramePerSecond() = default;
    explicit FramePerSecond(double framesPerSecond) : qix::PositiveReal(framesPerSecond) {}

    juce::String toString() const override;
    // A percentage takes how far the rate lies below twice the requested
    // frame rate R of the engine that serves it: 1 - value / (2 R), within
    // [0, 1] (0.5 at the requested rate).
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(FramePerSecond, PositiveReal, .attributes = {{"unit", "\"fps\""}})
};
} // namespace kavel
