#pragma once

#include <qix/Integer.h>

namespace graphics
{
// Samples per pixel of a window's pixel format or of a frame buffer: at least
// 1, at most the class's "maximum".
class MultiSamplingQuality : public qix::StrictlyPositiveInteger
{
public:
    MultiSamplingQuality() = default;
    explicit MultiSamplingQuality(int samples) : qix::StrictlyPositiveInteger(samples) {}

    QIX_CLASS(MultiSamplingQuality, qix::StrictlyPositiveInteger, .attributes = {{"maximum", "64"}})
};
} // namespace graphics
