#pragma once

// The counts a mesh builds with: how many of `count` items a slice keeps
// from its start to `fraction`, and a precision held within its minimum and
// the parametric geometries' maximum.

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavel
{
// trunc(count × fraction), kept within 0..count (0 for a fraction that is
// not a number).
inline int64_t sliceCount(int64_t count, double fraction)
{
    const double v = std::trunc(static_cast<double>(count) * fraction);
    if (!(v > 0.0))
        return 0;
    return static_cast<int64_t>(std::min(v, static_cast<double>(count)));
}

inline int boundedCount(int64_t count, int minimum)
{
    return static_cast<int>(std::clamp<int64_t>(count, minimum, ParametricGeometry::maximumPrecision));
}
} // namespace kavel
