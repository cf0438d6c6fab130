#pragma once

#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/TypedFunctionClass.h>

#include <qix/core/Class.h>
#include <qix/core/VariableHolder.h>
#include <qix/values/Real.h>

namespace kavel
{
// How a keyframe function goes from one key to the next. The segment from
// key A to key B is computed by A's output interpolator, told B's input
// interpolator (`other`), so that both ends shape the curve together. Values
// are objects of the key class of the function's output: `from` and `to` the
// values of the segment's keys, `prev` and `next` those of the keys around it
// (none at the ends of the function), `length` the distance between the two
// keys and t in [0, 1) the place on the segment.
class KeyframeInterpolator : public qix::Object
{
public:
    // Writes the value of the segment at t into output.
    virtual void interpolate(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                             const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                             qix::Object& output) const = 0;
    // The interpolator of one numeric component of the value, of class
    // componentClass, owned by the caller: a copy of this one here.
    virtual KeyframeInterpolator* getComponentInterpolator(int component, qix::Class* componentClass) const;

    // Any interpolator may become one of another class, which keeps its own
    // defaults.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(KeyframeInterpolator, Object, .abstract = true)
};

class KeyframeInterpolatorClass : public qix::DeclaredClass<KeyframeInterpolator>
{
};

// Holds the value of the segment's first key up to the second.
class StepKeyframeInterpolator : public KeyframeInterpolator
{
public:
    void interpolate(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                     const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                     qix::Object& output) const override;

    QIX_CLASS(StepKeyframeInterpolator, KeyframeInterpolator)
};

class StepKeyframeInterpolatorClass : public qix::DeclaredClass<StepKeyframeInterpolator>
{
};

// The interpolators that work on numeric components: lists of values element
// by element (stepping between lists of different sizes), single values
// through `interpolateValue`, written in place into the output.
class NumberKeyframeInterpolator : public KeyframeInterpolator
{
public:
    void interpolate(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                     const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                     qix::Object& output) const override;
    // One value that is not a list.
    virtual void interpolateValue(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                                  const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                                  qix::Object& output) const = 0;

    QIX_CLASS(NumberKeyframeInterpolator, KeyframeInterpolator, .abstract = true)
};

class NumberKeyframeInterpolatorClass : public qix::DeclaredClass<NumberKeyframeInterpolator>
{
};

// A straight line, or the curve of the other end's Bezier, ease or smooth
// interpolator.
class LinearKeyframeInterpolator : public NumberKeyframeInterpolator
{
public:
    void interpolateValue(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                          const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                          qix::Object& output) const override;

    QIX_CLASS(LinearKeyframeInterpolator, NumberKeyframeInterpolator)
};

class LinearKeyframeInterpolatorClass : public qix::DeclaredClass<LinearKeyframeInterpolator>
{
};

// A Catmull-Rom spline through the neighbouring keys, blended towards the
// other end's curve when that end is linear, Bezier or eased.
class SmoothKeyframeInterpolator : public NumberKeyframeInterpolator
{
public:
    void interpolateValue(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                          const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                          qix::Object& output) const override;

    QIX_CLASS(SmoothKeyframeInterpolator, NumberKeyframeInterpolator)
};

class SmoothKeyframeInterpolatorClass : public qix::DeclaredClass<SmoothKeyframeInterpolator>
{
};

class BezierKeyframeInterpolatorClassGenerator;

// A cubic curve whose tangent at the key is `slope` (the rate of change per
// input unit, one number per numeric component) and whose control point lies
// `timeProportion` of the segment away in time. The plain class is the
// untyped base; BezierKeyframeInterpolator(V) holds a slope of V's
// difference class.
class BezierKeyframeInterpolator : public NumberKeyframeInterpolator
{
public:
    BezierKeyframeInterpolator();

    qix::PositiveReal timeProportion{0.333};

    // The slope, an object of the value's difference class; none until the
    // class is set.
    qix::Object* getSlope() const noexcept { return slope.get(); }

    void interpolateValue(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                          const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                          qix::Object& output) const override;
    // BezierKeyframeInterpolator(componentClass), with the slope of that component.
    KeyframeInterpolator* getComponentInterpolator(int component, qix::Class* componentClass) const override;
    // Makes the slope of the class's value, then sets the class.
    void setClass(qix::Class* classObject) override;
    // Starts with the straight slope towards the neighbouring key on this
    // interpolator's side of its key.
    void convertFrom(const qix::Object& source) override;

    // The typed classes' own member: slope.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    qix::VariableHolder slope;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(BezierKeyframeInterpolator, NumberKeyframeInterpolator, .abstract = true,
              .members = {{QIX_MEMBER(timeProportion), .attributes = {{"default", "0.333"}}}},
              .templates = {{.name = "BezierKeyframeInterpolator", .create = &createGenerator}})
};

class BezierKeyframeInterpolatorClass : public qix::DeclaredClass<BezierKeyframeInterpolator>
{
};

// Makes BezierKeyframeInterpolator(V), the concrete ones, with a slope of
// V's difference class.
class BezierKeyframeInterpolatorClassGenerator : public qix::TemplateClassGenerator
{
public:
    using BezierKeyframeInterpolatorClass = TypedFunctionClass;
    qix::TemplateGeneratedClass* createClass() override;
    void declareParameters(qix::ExecutionContext& context) override;
};

// Eases with an easing shape of the class in `function`: in-out when the
// other end eases with the same class, in towards any other end.
class EaseKeyframeInterpolator : public NumberKeyframeInterpolator
{
public:
    qix::ClassObject function;

    void interpolateValue(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                          const KeyframeInterpolator* other, double length, const qix::Object* next, double t,
                          qix::Object& output) const override;

    // shape(t) of the class in `function` with the two flags given; t itself
    // when the class makes no easing shape. The shape is made on first use
    // and again when `function` names another class; so one interpolator
    // must not be evaluated from two threads at once.
    double evaluateShape(double t, bool easeIn, bool easeOut) const;

private:
    mutable qix::Ref<EasingFunctionShape> shape;

    QIX_CLASS(EaseKeyframeInterpolator, NumberKeyframeInterpolator,
              .members = {{QIX_MEMBER(function), .attributes = {{"default", "SineFunctionShape"},
                                                                {"baseClass", "EasingFunctionShape"},
                                                                {"acceptAbstractClasses", "False"}}}})
};

class EaseKeyframeInterpolatorClass : public qix::DeclaredClass<EaseKeyframeInterpolator>
{
};

// Writes a whole value into output, converted by the object model.
void convertValue(const qix::Object& source, qix::Object& target);

// The building blocks of the interpolators, on the numeric components of
// values (component i of v written v[i] below).
// output[i] = (b[i] − a[i]) · t + a[i], on the components the three share.
void lerp(const qix::Object& a, const qix::Object& b, double t, qix::Object& output);
// The Catmull-Rom spline through prev, a, b and next at t, for each component
// of output; a missing end point is a's or b's reflection.
void catmullRom(const qix::Object* prev, const qix::Object& a, const qix::Object& b, const qix::Object* next, double t,
                qix::Object& output);
// The cubic Bezier from a to b with the tangents of aBezier and bBezier; an end
// without one gets the straight control point a third of the way across.
void bezierBlend(const qix::Object& a, const BezierKeyframeInterpolator* aBezier, const qix::Object& b,
                 const BezierKeyframeInterpolator* bBezier, double length, double t, qix::Object& output);
// From a to b along the shapes of the two eases (either may be none).
void easeBlend(const qix::Object& a, const EaseKeyframeInterpolator* aEase, const qix::Object& b,
               const EaseKeyframeInterpolator* bEase, double t, qix::Object& output);
// The parameter s of the Bezier time curve with control times 0, p, 1 − q, 1
// whose time is t: a bracketed secant search of at most 20 steps.
double solveBezierTime(double p, double q, double t);
} // namespace kavel
