// The keyframe interpolators: each rule on its own values, the Bezier time
// search, lists of points, the slope a key switched to Bezier starts with,
// and every pairing of a segment's two interpolators inside a function.

#include "KavelSDK/Tool/Function/KeyframeTestSupport.h"

#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::KeyframeInterpolator;
using keyframetest::KeyframeTest;
using keyframetest::makeBezier;
using keyframetest::makeEase;
using keyframetest::makeInterpolator;
using keyframetest::real;

using KeyframeInterpolators = KeyframeTest;

double easeSquareIn(double x)
{
    return x * x;
}
double easeSquareOut(double x)
{
    return 1.0 - (1.0 - x) * (1.0 - x);
}
double easeSquareInOut(double x)
{
    return x * x * (3.0 - 2.0 * x);
}
double easeCubeOut(double x)
{
    return 1.0 - (1.0 - x) * (1.0 - x) * (1.0 - x);
}

// One segment of reals: A's output interpolator, B's input interpolator, the
// values around it, and what the segment gives at t.
struct RealSegment
{
    const char* what;
    std::function<qix::Ref<KeyframeInterpolator>()> leaving;
    std::function<qix::Ref<KeyframeInterpolator>()> arriving;
    std::optional<double> prev;
    double from;
    double to;
    std::optional<double> next;
    double t;
    double expected;
    double tolerance = 1e-9;
};

template <class T>
std::function<qix::Ref<KeyframeInterpolator>()> plain()
{
    return [] { return qix::Ref<KeyframeInterpolator>(makeInterpolator<T>().get()); };
}

std::function<qix::Ref<KeyframeInterpolator>()> bezier(double slope, double timeProportion)
{
    return [=] { return qix::Ref<KeyframeInterpolator>(makeBezier(slope, timeProportion).get()); };
}

std::function<qix::Ref<KeyframeInterpolator>()> ease(const char* shape)
{
    return [=] { return qix::Ref<KeyframeInterpolator>(makeEase(shape).get()); };
}

TEST_F(KeyframeInterpolators, EachRuleGivesItsValueOnASegmentOfReals)
{
    using Linear = kavel::LinearKeyframeInterpolator;
    using Smooth = kavel::SmoothKeyframeInterpolator;
    const char* square = "KeyframeTestEaseSquare";
    const char* cube = "KeyframeTestEaseCube";
    const RealSegment segments[] = {
        {"linear", plain<Linear>(), plain<Linear>(), {}, 0.0, 10.0, {}, 0.25, 2.5},
        {"smooth through four keys", plain<Smooth>(), plain<Smooth>(), 0.0, 10.0, 20.0, 30.0, 0.5, 15.0},
        {"smooth between two keys is linear", plain<Smooth>(), plain<Smooth>(), {}, 0.0, 10.0, {}, 0.3, 3.0},
        {"smooth with a reflected start", plain<Smooth>(), plain<Smooth>(), {}, 0.0, 10.0, 10.0, 0.5, 5.625},
        {"flat Bezier ends meet in the middle", bezier(0.0, 0.333), bezier(0.0, 0.333), {}, 0.0, 1.0, {}, 0.5, 0.5},
        // With flat ends the curve leaves and reaches its keys flat: near
        // either end it stays within a few millionths of the key's value.
        {"a flat Bezier start", bezier(0.0, 0.333), bezier(0.0, 0.333), {}, 0.0, 1.0, {}, 0.001, 0.0, 2e-5},
        {"a flat Bezier end", bezier(0.0, 0.333), bezier(0.0, 0.333), {}, 0.0, 1.0, {}, 0.999, 1.0, 2e-5},
        {"a Bezier segment starts on its key", bezier(5.0, 0.333), bezier(-5.0, 0.333), {}, 0.0, 1.0, {}, 0.0, 0.0},
        // A straight end towards a linear key: control points at a third,
        // in time and in value, make the straight line.
        {"Bezier facing a linear end", bezier(0.1, 1.0 / 3.0), plain<Linear>(), {}, 0.0, 1.0, {}, 0.4, 0.4},
        {"ease with one shape class on both keys",
         ease(square),
         ease(square),
         {},
         0.0,
         10.0,
         {},
         0.3,
         10.0 * easeSquareInOut(0.3)},
        {"ease from one shape class into another, early",
         ease(square),
         ease(cube),
         {},
         0.0,
         10.0,
         {},
         0.2,
         10.0 * (easeSquareIn(0.2) + (easeCubeOut(0.2) - easeSquareIn(0.2)) * 0.2)},
        {"ease into a linear key is A's ease-in",
         ease(square),
         plain<Linear>(),
         {},
         0.0,
         10.0,
         {},
         0.6,
         10.0 * easeSquareIn(0.6)},
        {"linear into an eased key is B's ease-out",
         plain<Linear>(),
         ease(square),
         {},
         0.0,
         10.0,
         {},
         0.6,
         10.0 * easeSquareOut(0.6)},
    };
    for (const RealSegment& s : segments)
    {
        const auto a = s.leaving();
        const auto b = s.arriving();
        const auto prev = s.prev ? real(*s.prev) : qix::Ref<qix::Object>();
        const auto next = s.next ? real(*s.next) : qix::Ref<qix::Object>();
        const auto from = real(s.from);
        const auto to = real(s.to);
        const auto output = real(-1.0);
        a->interpolate(prev.get(), *from, *to, b.get(), 10.0, next.get(), s.t, *output);
        EXPECT_NEAR(keyframetest::componentsOf(*output)[0], s.expected, s.tolerance) << s.what;
    }
}

TEST_F(KeyframeInterpolators, ComponentsAndListsAreInterpolatedOneByOne)
{
    const auto linear = makeInterpolator<kavel::LinearKeyframeInterpolator>();
    const auto black = keyframetest::value("Color", {0.0, 0.0, 0.0});
    const auto orange = keyframetest::value("Color", {1.0, 0.5, 0.0});
    const auto color = keyframetest::value("Color", {0.9, 0.9, 0.9});
    linear->interpolate(nullptr, *black, *orange, linear.get(), 1.0, nullptr, 0.5, *color);
    EXPECT_EQ(keyframetest::componentsOf(*color), (std::vector<double>{0.5, 0.25, 0.0}));

    // Lists of one size point by point; lists of another size step whole,
    // switching only when t reaches 1.
    struct ListCase
    {
        const char* what;
        std::vector<std::pair<double, double>> to;
        double t;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<std::pair<double, double>> three = {{0.0, 0.0}, {0.5, 0.5}, {1.0, 0.0}};
    const std::vector<std::pair<double, double>> four = {{1.0, 1.0}, {0.5, 0.0}, {0.0, 1.0}, {0.2, 0.2}};
    const ListCase cases[] = {
        {"three to three", {{1.0, 1.0}, {0.5, 0.0}, {0.0, 1.0}}, 0.5, {{0.5, 0.5}, {0.5, 0.25}, {0.5, 0.5}}},
        {"three to four before the end", four, 0.99, three},
        {"three to four at the end", four, 1.0, four},
    };
    for (const ListCase& c : cases)
    {
        const auto from = keyframetest::pointList(three);
        const auto to = keyframetest::pointList(c.to);
        const auto output = keyframetest::pointList({});
        linear->interpolate(nullptr, *from, *to, linear.get(), 1.0, nullptr, c.t, *output);
        const auto* list = dynamic_cast<const qix::ObjectOwnedVector*>(output.get());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), static_cast<int>(c.expected.size())) << c.what;
        for (int i = 0; i < list->size(); ++i)
        {
            const std::vector<double> point = keyframetest::componentsOf(*list->getElement(i));
            EXPECT_NEAR(point[0], c.expected[static_cast<size_t>(i)].first, 1e-12) << c.what << " point " << i;
            EXPECT_NEAR(point[1], c.expected[static_cast<size_t>(i)].second, 1e-12) << c.what << " point " << i;
        }
    }
}

// The parameter of the time curve with control times 0, p, 1 − q and 1 at t,
// by bisection to the last bit (the curve rises on [0, 1]).
double exactBezierTime(double p, double q, double t)
{
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 200; ++i)
    {
        const double s = (lo + hi) / 2;
        const double x = 3 * p * s * (1 - s) * (1 - s) + 3 * (1 - q) * s * s * (1 - s) + s * s * s;
        (x < t ? lo : hi) = s;
    }
    return (lo + hi) / 2;
}

TEST_F(KeyframeInterpolators, TheBezierTimeSearchIsTheIdentityWithThirds)
{
    for (const double t : {0.0, 0.05, 0.1, 0.25, 0.5, 0.7, 0.95, 1.0})
        EXPECT_NEAR(kavel::solveBezierTime(1.0 / 3.0, 1.0 / 3.0, t), t, 1e-9) << t;
    // Lopsided control times: the answer lies in the last bracket, narrower
    // than a thousandth.
    for (const double t : {0.05, 0.5, 0.9})
        EXPECT_NEAR(kavel::solveBezierTime(0.9, 0.05, t), exactBezierTime(0.9, 0.05, t), 1e-3) << t;
}

// Keys 0 → 0, 10 → 100 and 20 → 40 with linear interpolators, each key's
// output interpolator then switched to a Bezier one by conversion.
TEST_F(KeyframeInterpolators, AKeySwitchedToBezierStartsWithTheSlopeTowardsItsNextKey)
{
    auto function = keyframetest::makeFunction("Seconds", "Real");
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.0, 0.0}, {10.0, 100.0}, {20.0, 40.0}})
        function->addKeyframe(x, *real(y), true, true);
    struct Switch
    {
        size_t key;
        double slope;
    };
    // The last key has no next key: its slope stays as made.
    const Switch switches[] = {{0, 10.0}, {1, -6.0}, {2, 0.0}};
    for (const Switch& s : switches)
    {
        kavel::Keyframe* key = function->getKeyframe(s.key);
        key->linkInterpolators.setValue(false, true);
        qix::Class* c = keyframetest::classNamed("BezierKeyframeInterpolator(Real)");
        auto* made = dynamic_cast<kavel::BezierKeyframeInterpolator*>(c->createObject(&key->outputInterpolator));
        ASSERT_NE(made, nullptr);
        key->outputInterpolator.get()->assignTo(*made);
        key->outputInterpolator.set(made, true);
        EXPECT_EQ(keyframetest::componentsOf(*made->getSlope()), std::vector<double>{s.slope}) << s.key;
    }
}

// The segment from the key at 10 (value 0) to the key at 20 (value 10), with
// keys at 0 (value 2) and 30 (value 4) around it, for each interpolator
// leaving the first and each arriving at the second.
enum class Kind
{
    step,
    linear,
    smooth,
    bezier,
    ease
};

const char* kindName(Kind k)
{
    static const char* const names[] = {"step", "linear", "smooth", "Bezier", "ease"};
    return names[static_cast<int>(k)];
}

// The reference of the segment, worked out here from the rules.
namespace reference
{
constexpr double prev = 2.0, from = 0.0, to = 10.0, next = 4.0, length = 10.0;
constexpr double slopeA = 0.5, proportionA = 0.25, slopeB = 2.0, proportionB = 0.4;

double line(double t)
{
    return from + (to - from) * t;
}

double spline(bool withPrev, double t)
{
    const double p0 = withPrev ? prev : 2 * from - to;
    const double p1 = from;
    const double p2 = to;
    const double p3 = next;
    return 0.5
           * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t
              + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

double bezierCurve(bool aBezier, bool bBezier, double t)
{
    const double p = aBezier ? proportionA : 1.0 / 3.0;
    const double q = bBezier ? proportionB : 1.0 / 3.0;
    const auto timeAt = [&](double s) {
        return 3 * p * s * (1 - s) * (1 - s) + 3 * (1 - q) * s * s * (1 - s) + s * s * s;
    };
    // The search of the rule: secant steps kept to the middle of the
    // bracket, at most 20, until the time is within 1e-9 or the bracket
    // narrower than a thousandth.
    double s = -1.0;
    double lo = 0.0;
    double xLo = 0.0;
    double hi = 1.0;
    double xHi = 1.0;
    for (int step = 0; step < 20 && lo <= hi - 0.001 && s < 0.0; ++step)
    {
        const double guess = lo + (hi - lo) * std::clamp((t - xLo) / (xHi - xLo), 0.1, 0.9);
        const double u = timeAt(guess);
        if (std::abs(u - t) < 1e-9)
            s = guess;
        else if (u > t)
        {
            hi = guess;
            xHi = u;
        }
        else
        {
            lo = guess;
            xLo = u;
        }
    }
    if (s < 0.0)
        s = (lo + hi) / 2;
    const double c1 = from + (aBezier ? slopeA * proportionA * length : (to - from) / 3);
    const double c2 = to + (bBezier ? slopeB * proportionB * -length : (from - to) / 3);
    const double r = 1 - s;
    return from * r * r * r + 3 * c1 * r * r * s + 3 * c2 * r * s * s + to * s * s * s;
}

double value(Kind a, Kind b, double t)
{
    switch (a)
    {
        case Kind::step: return from;
        case Kind::linear:
            switch (b)
            {
                case Kind::smooth: return spline(false, t) + (line(t) - spline(false, t)) * t;
                case Kind::bezier: return bezierCurve(false, true, t);
                case Kind::ease: return line(easeCubeOut(t));
                default: return line(t);
            }
        case Kind::smooth:
            switch (b)
            {
                case Kind::linear: return spline(true, t) + (line(t) - spline(true, t)) * t;
                case Kind::bezier: return bezierCurve(false, true, t);
                case Kind::ease: return spline(true, t) + (line(easeCubeOut(t)) - spline(true, t)) * t;
                default: return spline(true, t);
            }
        case Kind::bezier: return bezierCurve(true, b == Kind::bezier, t);
        case Kind::ease:
            if (b == Kind::ease)
                return line(easeSquareIn(t) + (easeCubeOut(t) - easeSquareIn(t)) * t);
            return line(easeSquareIn(t));
    }
    return 0.0;
}
} // namespace reference

template <class T>
kavel::KeyframeInterpolator* makeForKey()
{
    return static_cast<T*>(T::getStaticClass()->createObject());
}

// A new interpolator of the kind, for a key to own.
kavel::KeyframeInterpolator* makeKind(Kind k, bool leaving)
{
    switch (k)
    {
        case Kind::step: return makeForKey<kavel::StepKeyframeInterpolator>();
        case Kind::linear: return makeForKey<kavel::LinearKeyframeInterpolator>();
        case Kind::smooth: return makeForKey<kavel::SmoothKeyframeInterpolator>();
        case Kind::bezier:
            return keyframetest::copyOf(leaving ? makeBezier(reference::slopeA, reference::proportionA).get()
                                                : makeBezier(reference::slopeB, reference::proportionB).get());
        case Kind::ease:
            return keyframetest::copyOf(makeEase(leaving ? "KeyframeTestEaseSquare" : "KeyframeTestEaseCube").get());
    }
    return nullptr;
}

TEST_F(KeyframeInterpolators, EveryPairingOfASegmentsInterpolatorsFollowsItsRule)
{
    const Kind kinds[] = {Kind::step, Kind::linear, Kind::smooth, Kind::bezier, Kind::ease};
    for (const Kind a : kinds)
        for (const Kind b : kinds)
        {
            auto function = keyframetest::makeFunction("Seconds", "Real");
            for (const auto& [x, y] : std::vector<std::pair<double, double>>{
                     {0.0, reference::prev}, {10.0, reference::from}, {20.0, reference::to}, {30.0, reference::next}})
                function->addKeyframe(x, *real(y), true, false);
            kavel::Keyframe* start = function->getKeyframe(1);
            kavel::Keyframe* end = function->getKeyframe(2);
            start->linkInterpolators.setValue(false, true);
            end->linkInterpolators.setValue(false, true);
            start->outputInterpolator.set(makeKind(a, true), true);
            end->inputInterpolator.set(makeKind(b, false), true);
            const auto output = real(-1.0);
            for (const double t : {0.25, 0.5, 0.75})
            {
                ASSERT_TRUE(function->compute(10.0 + 10.0 * t, *output));
                EXPECT_NEAR(keyframetest::componentsOf(*output)[0], reference::value(a, b, t), 1e-9)
                    << kindName(a) << " to " << kindName(b) << " at " << t;
            }
        }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
