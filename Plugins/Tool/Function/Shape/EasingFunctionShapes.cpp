#include <Plugins/Tool/Function/Shape/EasingFunctionShapes.h>

#include <cmath>
#include <numbers>

namespace kavel
{
namespace
{
constexpr double pi = std::numbers::pi;

// The two halves of an in-out curve, u = 2x and t = 2x − 2.
double firstHalf(double x)
{
    return 2.0 * x;
}

double secondHalf(double x)
{
    return 2.0 * x - 2.0;
}

// The value range of a curve that dips below 0 when easing in and rises
// above 1 when easing out.
void overshootingRange(const EasingFunctionShape& shape, double inMinimum, double outMaximum, double bothMinimum,
                       double bothMaximum, double& minimum, double& maximum)
{
    const bool in = shape.easeIn.getValue();
    const bool out = shape.easeOut.getValue();
    minimum = 0.0;
    maximum = 1.0;
    if (in && out)
    {
        minimum = bothMinimum;
        maximum = bothMaximum;
    }
    else if (in)
        minimum = inMinimum;
    else if (out)
        maximum = outMaximum;
}
} // namespace

double SineFunctionShape::computeEaseIn(double x) const
{
    return 1.0 - std::cos(x * pi / 2.0);
}

double SineFunctionShape::computeEaseOut(double x) const
{
    return std::sin(x * pi / 2.0);
}

double SineFunctionShape::computeEaseInOut(double x) const
{
    return -0.5 * (std::cos(pi * x) - 1.0);
}

double QuadFunctionShape::computeEaseIn(double x) const
{
    return x * x;
}

double QuadFunctionShape::computeEaseOut(double x) const
{
    return -x * (x - 2.0);
}

double QuadFunctionShape::computeEaseInOut(double x) const
{
    const double u = firstHalf(x);
    if (u < 1.0)
        return 0.5 * u * u;
    return -0.5 * ((u - 3.0) * (u - 1.0) - 1.0);
}

double CubicFunctionShape::computeEaseIn(double x) const
{
    return x * x * x;
}

double CubicFunctionShape::computeEaseOut(double x) const
{
    const double d = x - 1.0;
    return d * d * d + 1.0;
}

double CubicFunctionShape::computeEaseInOut(double x) const
{
    const double u = firstHalf(x);
    if (u < 1.0)
        return 0.5 * u * u * u;
    const double t = secondHalf(x);
    return 0.5 * (t * t * t + 2.0);
}

double QuartFunctionShape::computeEaseIn(double x) const
{
    return x * x * x * x;
}

double QuartFunctionShape::computeEaseOut(double x) const
{
    const double d = x - 1.0;
    return -(d * d * d * d - 1.0);
}

double QuartFunctionShape::computeEaseInOut(double x) const
{
    const double u = firstHalf(x);
    if (u < 1.0)
        return 0.5 * u * u * u * u;
    const double t = secondHalf(x);
    return -0.5 * (t * t * t * t - 2.0);
}

double QuintFunctionShape::computeEaseIn(double x) const
{
    return x * x * x * x * x;
}

double QuintFunctionShape::computeEaseOut(double x) const
{
    const double d = x - 1.0;
    return d * d * d * d * d + 1.0;
}

double QuintFunctionShape::computeEaseInOut(double x) const
{
    const double u = firstHalf(x);
    if (u < 1.0)
        return 0.5 * u * u * u * u * u;
    const double t = secondHalf(x);
    return 0.5 * (t * t * t * t * t + 2.0);
}

double ExpoFunctionShape::computeEaseIn(double x) const
{
    return x == 0.0 ? 0.0 : std::pow(2.0, 10.0 * (x - 1.0));
}

double ExpoFunctionShape::computeEaseOut(double x) const
{
    return x == 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * x);
}

double ExpoFunctionShape::computeEaseInOut(double x) const
{
    if (x == 0.0 || x == 1.0)
        return x;
    const double u = firstHalf(x);
    if (u < 1.0)
        return 0.5 * std::pow(2.0, 10.0 * (u - 1.0));
    return 0.5 * (2.0 - std::pow(2.0, -10.0 * (u - 1.0)));
}

double CircFunctionShape::computeEaseIn(double x) const
{
    return -(std::sqrt(1.0 - x * x) - 1.0);
}

double CircFunctionShape::computeEaseOut(double x) const
{
    const double d = x - 1.0;
    return std::sqrt(1.0 - d * d);
}

double CircFunctionShape::computeEaseInOut(double x) const
{
    const double u = firstHalf(x);
    if (u < 1.0)
        return -0.5 * (std::sqrt(1.0 - u * u) - 1.0);
    const double t = secondHalf(x);
    return 0.5 * (std::sqrt(1.0 - t * t) + 1.0);
}

namespace
{
constexpr double backOvershoot = 1.70158;
constexpr double backInOutOvershoot = backOvershoot * 1.525;
} // namespace

double BackFunctionShape::computeEaseIn(double x) const
{
    return x * x * ((backOvershoot + 1.0) * x - backOvershoot);
}

double BackFunctionShape::computeEaseOut(double x) const
{
    const double d = x - 1.0;
    return d * d * ((backOvershoot + 1.0) * d + backOvershoot) + 1.0;
}

double BackFunctionShape::computeEaseInOut(double x) const
{
    const double u = firstHalf(x);
    if (u < 1.0)
        return 0.5 * u * u * ((backInOutOvershoot + 1.0) * u - backInOutOvershoot);
    const double t = secondHalf(x);
    return 0.5 * (t * t * ((backInOutOvershoot + 1.0) * t + backInOutOvershoot) + 2.0);
}

void BackFunctionShape::getValueRange(double& minimum, double& maximum) const
{
    overshootingRange(*this, -0.11, 1.11, -0.11, 1.11, minimum, maximum);
}

namespace
{
// The period and shift of the in and out curves, then of the in-out curve.
constexpr double elasticPeriod = 0.3;
constexpr double elasticShift = elasticPeriod / 4.0;
constexpr double elasticInOutPeriod = elasticPeriod * 1.5;
constexpr double elasticInOutShift = elasticInOutPeriod / 4.0;
} // namespace

double ElasticFunctionShape::computeEaseIn(double x) const
{
    if (x == 0.0 || x == 1.0)
        return x;
    return -(std::pow(2.0, 10.0 * (x - 1.0)) * std::sin((x - 1.0 - elasticShift) * 2.0 * pi / elasticPeriod));
}

double ElasticFunctionShape::computeEaseOut(double x) const
{
    if (x == 0.0 || x == 1.0)
        return x;
    return std::pow(2.0, -10.0 * x) * std::sin((x - elasticShift) * 2.0 * pi / elasticPeriod) + 1.0;
}

double ElasticFunctionShape::computeEaseInOut(double x) const
{
    if (x == 0.0)
        return x;
    const double u = firstHalf(x);
    if (u == 2.0)
        return 1.0;
    const double v = u - 1.0;
    const double wave = std::sin((v - elasticInOutShift) * 2.0 * pi / elasticInOutPeriod);
    if (u < 1.0)
        return -0.5 * std::pow(2.0, 10.0 * v) * wave;
    return std::pow(2.0, -10.0 * v) * wave * 0.5 + 1.0;
}

void ElasticFunctionShape::getValueRange(double& minimum, double& maximum) const
{
    overshootingRange(*this, -0.4, 1.38, -0.14, 1.13, minimum, maximum);
}

double BounceFunctionShape::computeEaseIn(double x) const
{
    return 1.0 - computeEaseOut(1.0 - x);
}

double BounceFunctionShape::computeEaseOut(double x) const
{
    // The breakpoints and offsets are single-precision values, but for the
    // last breakpoint.
    constexpr double factor = 7.5625;
    constexpr auto firstBreak = static_cast<double>(1.0f / 2.75f);
    constexpr auto secondBreak = static_cast<double>(2.0f / 2.75f);
    constexpr double thirdBreak = 2.5 / 2.75;
    constexpr auto firstOffset = static_cast<double>(1.5f / 2.75f);
    constexpr auto secondOffset = static_cast<double>(2.25f / 2.75f);
    constexpr auto thirdOffset = static_cast<double>(2.625f / 2.75f);
    if (x < firstBreak)
        return factor * x * x;
    if (x < secondBreak)
    {
        const double d = x - firstOffset;
        return factor * d * d + 0.75;
    }
    if (x < thirdBreak)
    {
        const double d = x - secondOffset;
        return factor * d * d + 0.9375;
    }
    const double d = x - thirdOffset;
    return factor * d * d + 0.984375;
}

double BounceFunctionShape::computeEaseInOut(double x) const
{
    if (x < 0.5)
        return 0.5 * computeEaseIn(2.0 * x);
    return 0.5 * computeEaseOut(2.0 * x - 1.0) + 0.5;
}
} // namespace kavel
