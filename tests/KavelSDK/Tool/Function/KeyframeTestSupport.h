#pragma once

// Keyframe functions and their values for the tests: typed functions made
// from class names, values of any class from numbers, and easing shapes and
// a gradient of the tests' own.

#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/values/Color.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace keyframetest
{
// Two easing curves told apart by every flag setting.
class KeyframeTestEaseSquare : public kavel::EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override { return x * x; }
    double computeEaseOut(double x) const override { return 1.0 - (1.0 - x) * (1.0 - x); }
    double computeEaseInOut(double x) const override { return x * x * (3.0 - 2.0 * x); }

    QIX_CLASS(KeyframeTestEaseSquare, EasingFunctionShape)
};

class KeyframeTestEaseCube : public kavel::EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override { return x * x * x; }
    double computeEaseOut(double x) const override { return 1.0 - (1.0 - x) * (1.0 - x) * (1.0 - x); }
    double computeEaseInOut(double x) const override { return 0.5 * x + 0.25 * x * x; }

    QIX_CLASS(KeyframeTestEaseCube, EasingFunctionShape)
};

// A gradient whose keys are black at 0 and (1, 0.5, 0) at 1.
class KeyframeTestGradient : public kavel::ColorFunction
{
public:
    glm::vec4 computeColor(double x) const override
    {
        return {static_cast<float>(x), static_cast<float>(x / 2), 0.0f, 1.0f};
    }
    void fillKeyframes(kavel::KeyframeFunction& target) const override
    {
        for (const double x : {0.0, 1.0})
        {
            qix::ColorWithAlpha color;
            color.setValue(x, x / 2, 0.0, 1.0);
            target.addKeyframe(x, color, false, true);
        }
    }

    QIX_CLASS(KeyframeTestGradient, ColorFunction)
};

// Writes slope × x into a number, or fails when told; typed with the
// classes it is made with.
class KeyframeTestRamp : public kavel::Function
{
public:
    KeyframeTestRamp() = default;
    KeyframeTestRamp(qix::Class* input, qix::Class* output) : kavel::Function(input, output) {}

    qix::Real slope{1.0};
    qix::Boolean fails;

    bool compute(double x, qix::Object& output) const override
    {
        auto* number = castTo<qix::Number>(&output);
        if (fails.getValue() || number == nullptr)
            return false;
        number->setNumericValue(slope.getValue() * x);
        return true;
    }

    QIX_CLASS(KeyframeTestRamp, Function,
              .members = {{QIX_MEMBER(slope), .attributes = {{"default", "1.0"}}}, {QIX_MEMBER(fails)}})
};

// An element that holds a curve, as a parameter holds its function.
class KeyframeTestCurveHolder : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::Function> curve;

    QIX_CLASS(KeyframeTestCurveHolder, Element, .members = {{QIX_MEMBER(curve)}})
};

class KeyframeTestLibrary : public qix::Library
{
public:
    KeyframeTestLibrary()
    {
        declare<KeyframeTestEaseSquare>();
        declare<KeyframeTestEaseCube>();
        declare<KeyframeTestGradient>();
        declare<KeyframeTestRamp>();
        declare<KeyframeTestCurveHolder>();
    }
    juce::String getName() const override { return "KeyframeTest"; }
};

inline qix::Class* classNamed(const juce::String& name)
{
    qix::Class* c = qix::findClass(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// A keyframe function of the two classes, made through its class.
inline qix::Ref<kavel::KeyframeFunction> makeFunction(const juce::String& input, const juce::String& output)
{
    qix::Class* c = classNamed("KeyframeFunction({input=" + input + ",output=" + output + "})");
    return qix::Ref<kavel::KeyframeFunction>(c != nullptr ? dynamic_cast<kavel::KeyframeFunction*>(c->createObject())
                                                          : nullptr);
}

inline qix::Ref<qix::Object> makeObject(const juce::String& className)
{
    qix::Class* c = classNamed(className);
    return qix::Ref<qix::Object>(c != nullptr ? c->createObject() : nullptr);
}

// Sets the numeric components of a value in order.
inline void setComponents(qix::Object& value, std::initializer_list<double> components)
{
    int i = 0;
    for (const double x : components)
    {
        if (auto* number = qix::Object::castTo<qix::Number>(value.getNumericComponent(i)))
            number->setNumericValue(x);
        ++i;
    }
}

inline std::vector<double> componentsOf(const qix::Object& value)
{
    std::vector<double> out;
    for (int i = 0; i < value.getNumNumericComponents(); ++i)
        if (const auto* number = qix::Object::castTo<qix::Number>(value.getNumericComponent(i)))
            out.push_back(number->getNumericValue());
    return out;
}

// A value of the class with these components.
inline qix::Ref<qix::Object> value(const juce::String& className, std::initializer_list<double> components)
{
    qix::Ref<qix::Object> made = makeObject(className);
    if (made.get() != nullptr)
        setComponents(*made, components);
    return made;
}

inline qix::Ref<qix::Object> real(double x)
{
    return value("Real", {x});
}

// A list of 2D positions, each given as (x, y).
inline qix::Ref<qix::Object> pointList(const std::vector<std::pair<double, double>>& points)
{
    qix::Ref<qix::Object> made = makeObject("OwnedVector(Canvas2dPosition)");
    auto* list = dynamic_cast<qix::ObjectOwnedVector*>(made.get());
    if (list == nullptr)
        return made;
    list->resize(static_cast<int>(points.size()), false);
    for (size_t i = 0; i < points.size(); ++i)
        setComponents(*list->getElement(static_cast<int>(i)), {points[i].first, points[i].second});
    return made;
}

template <class T>
qix::Ref<T> makeInterpolator()
{
    return qix::Ref<T>(static_cast<T*>(T::getStaticClass()->createObject()));
}

inline qix::Ref<kavel::BezierKeyframeInterpolator> makeBezier(double slope, double timeProportion,
                                                              const juce::String& valueClass = "Real")
{
    qix::Class* c = classNamed("BezierKeyframeInterpolator(" + valueClass + ")");
    qix::Ref<kavel::BezierKeyframeInterpolator> made(
        c != nullptr ? dynamic_cast<kavel::BezierKeyframeInterpolator*>(c->createObject()) : nullptr);
    if (made.get() != nullptr)
    {
        if (made->getSlope() != nullptr)
            setComponents(*made->getSlope(), {slope});
        made->timeProportion.setValue(timeProportion, false);
    }
    return made;
}

inline qix::Ref<kavel::EaseKeyframeInterpolator> makeEase(const char* shapeClass)
{
    auto made = makeInterpolator<kavel::EaseKeyframeInterpolator>();
    made->function.set(classNamed(shapeClass), false);
    return made;
}

// A copy of an interpolator for a key to own.
inline kavel::KeyframeInterpolator* copyOf(const kavel::KeyframeInterpolator* interpolator)
{
    return interpolator != nullptr ? dynamic_cast<kavel::KeyframeInterpolator*>(interpolator->clone()) : nullptr;
}

class KeyframeTest : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new KeyframeTestLibrary(); }
};
} // namespace keyframetest
