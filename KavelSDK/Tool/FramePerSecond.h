#pragma once

#include <qix/Real.h>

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

    QIX_CLASS(FramePerSecond, PositiveReal, .attributes = {{"unit", "\"fps\""}})
};
} // namespace kavel
