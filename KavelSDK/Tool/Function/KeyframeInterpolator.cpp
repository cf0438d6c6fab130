#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>

#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/values/Number.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
const qix::Number* componentOf(const qix::Object& value, int i)
{
    return qix::Object::castTo<qix::Number>(value.getNumericComponent(i));
}

double componentValue(const qix::Object& value, int i)
{
    const qix::Number* number = componentOf(value, i);
    return number != nullptr ? number->getNumericValue() : 0.0;
}

void setComponent(qix::Object& value, int i, double x)
{
    if (auto* number = qix::Object::castTo<qix::Number>(value.getNumericComponent(i)))
        number->setNumericValue(x);
}

int commonComponents(const qix::Object& a, const qix::Object& b, const qix::Object& output)
{
    return std::min({a.getNumNumericComponents(), b.getNumNumericComponents(), output.getNumNumericComponents()});
}

} // namespace

// --- building blocks --------------------------------------------------------------------------

void convertValue(const qix::Object& source, qix::Object& target)
{
    qix::ObjectConverters::getInstance().convert(source, target);
}

void lerp(const qix::Object& a, const qix::Object& b, double t, qix::Object& output)
{
    const int n = commonComponents(a, b, output);
    for (int i = 0; i < n; ++i)
    {
        const double from = componentValue(a, i);
        setComponent(output, i, (componentValue(b, i) - from) * t + from);
    }
}

void catmullRom(const qix::Object* prev, const qix::Object& a, const qix::Object& b, const qix::Object* next, double t,
                qix::Object& output)
{
    // Only the components every value has are read: a shorter neighbour is
    // taken as missing rather than read past its end.
    const int n = commonComponents(a, b, output);
    const double t2 = t * t;
    const double t3 = t2 * t;
    for (int i = 0; i < n; ++i)
    {
        const double p1 = componentValue(a, i);
        const double p2 = componentValue(b, i);
        const double p0 =
            prev != nullptr && i < prev->getNumNumericComponents() ? componentValue(*prev, i) : 2.0 * p1 - p2;
        const double p3 =
            next != nullptr && i < next->getNumNumericComponents() ? componentValue(*next, i) : 2.0 * p2 - p1;
        setComponent(output, i,
                     0.5
                         * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t2
                            + (3.0 * p1 - p0 - 3.0 * p2 + p3) * t3));
    }
}

double solveBezierTime(double p, double q, double t)
{
    // The ends are the ends: a search whose first guess is clamped inside the
    // bracket would land beside them, and the value at a key would not be
    // the key's.
    if (!(t > 0.0))
        return 0.0;
    if (!(t < 1.0))
        return 1.0;
    const double c1 = 3.0 * p;
    const double c2 = 3.0 * (1.0 - q - 2.0 * p);
    const double c3 = 3.0 * p - 3.0 * (1.0 - q) + 1.0;
    const auto timeAt = [&](double s) { return ((c3 * s + c2) * s + c1) * s; };
    double lo = 0.0;
    double xLo = 0.0;
    double hi = 1.0;
    double xHi = 1.0;
    for (int step = 0; step < 20 && lo <= hi - 0.001; ++step)
    {
        const double span = xHi - xLo;
        // The secant guess, kept to the middle of the bracket so that it
        // cannot stall at one end (nor divide by a flat bracket).
        const double guess = span != 0.0 ? std::clamp((t - xLo) / span, 0.1, 0.9) : 0.5;
        const double s = lo + (hi - lo) * guess;
        const double u = timeAt(s);
        if (std::abs(u - t) < 1e-9)
            return s;
        if (u > t)
        {
            hi = s;
            xHi = u;
        }
        else
        {
            lo = s;
            xLo = u;
        }
    }
    return (lo + hi) / 2.0;
}

namespace
{
// How far the control point of the end v lies from v in value, towards w.
double bezierOffset(const qix::Object& v, const qix::Object& w, const BezierKeyframeInterpolator* k, double length,
                    int i)
{
    if (k == nullptr)
        return (componentValue(w, i) - componentValue(v, i)) / 3.0;
    const qix::Object* slope = k->getSlope();
    // A slope held as a list gives no tangent.
    if (slope == nullptr || dynamic_cast<const qix::ObjectOwnedVector*>(slope) != nullptr
        || i >= slope->getNumNumericComponents())
        return 0.0;
    return componentValue(*slope, i) * k->timeProportion.getValue() * length;
}
} // namespace

void bezierBlend(const qix::Object& a, const BezierKeyframeInterpolator* aBezier, const qix::Object& b,
                 const BezierKeyframeInterpolator* bBezier, double length, double t, qix::Object& output)
{
    const double p = aBezier != nullptr ? aBezier->timeProportion.getValue() : 1.0 / 3.0;
    const double q = bBezier != nullptr ? bBezier->timeProportion.getValue() : 1.0 / 3.0;
    const double s = solveBezierTime(p, q, t);
    const double r = 1.0 - s;
    const int n = commonComponents(a, b, output);
    for (int i = 0; i < n; ++i)
    {
        const double p0 = componentValue(a, i);
        const double p3 = componentValue(b, i);
        const double p1 = p0 + bezierOffset(a, b, aBezier, length, i);
        const double p2 = p3 + bezierOffset(b, a, bBezier, -length, i);
        setComponent(output, i, p0 * r * r * r + 3.0 * p1 * r * r * s + 3.0 * p2 * r * s * s + p3 * s * s * s);
    }
}

void easeBlend(const qix::Object& a, const EaseKeyframeInterpolator* aEase, const qix::Object& b,
               const EaseKeyframeInterpolator* bEase, double t, qix::Object& output)
{
    double v = t;
    if (aEase != nullptr && bEase != nullptr)
    {
        if (aEase->function.get() == bEase->function.get())
            v = aEase->evaluateShape(t, true, true);
        else
        {
            const double f = aEase->evaluateShape(t, true, false);
            const double e = bEase->evaluateShape(t, false, true);
            v = f + (e - f) * t;
        }
    }
    else if (aEase != nullptr)
        v = aEase->evaluateShape(t, true, false);
    else if (bEase != nullptr)
        v = bEase->evaluateShape(t, false, true);
    lerp(a, b, v, output);
}

// --- KeyframeInterpolator ---------------------------------------------------------------------

KeyframeInterpolator* KeyframeInterpolator::getComponentInterpolator(int /*component*/,
                                                                     qix::Class* /*componentClass*/) const
{
    return dynamic_cast<KeyframeInterpolator*>(clone());
}

bool KeyframeInterpolator::canConvertFrom(const qix::Object& source) const
{
    return isInstanceOf<KeyframeInterpolator>(&source);
}

void KeyframeInterpolator::convertFrom(const qix::Object& /*source*/)
{
}

void StepKeyframeInterpolator::interpolate(const qix::Object* /*prev*/, const qix::Object& from, const qix::Object& to,
                                           const KeyframeInterpolator* /*other*/, double /*length*/,
                                           const qix::Object* /*next*/, double t, qix::Object& output) const
{
    convertValue(t < 1.0 ? from : to, output);
}

void NumberKeyframeInterpolator::interpolate(const qix::Object* prev, const qix::Object& from, const qix::Object& to,
                                             const KeyframeInterpolator* other, double length, const qix::Object* next,
                                             double t, qix::Object& output) const
{
    if (const auto* fromList = dynamic_cast<const qix::ObjectOwnedVector*>(&from))
    {
        const auto* toList = dynamic_cast<const qix::ObjectOwnedVector*>(&to);
        auto* outputList = dynamic_cast<qix::ObjectOwnedVector*>(&output);
        const int n = fromList->size();
        if (toList == nullptr || outputList == nullptr || toList->size() != n)
        {
            convertValue(t < 1.0 ? from : to, output);
            return;
        }
        const auto sameSize = [n](const qix::Object* list) -> const qix::ObjectOwnedVector* {
            const auto* vector = dynamic_cast<const qix::ObjectOwnedVector*>(list);
            return vector != nullptr && vector->size() == n ? vector : nullptr;
        };
        const qix::ObjectOwnedVector* prevList = sameSize(prev);
        const qix::ObjectOwnedVector* nextList = sameSize(next);
        outputList->resize(n, true);
        for (int i = 0; i < n && i < outputList->size(); ++i)
        {
            const qix::Object* a = fromList->getElement(i);
            const qix::Object* b = toList->getElement(i);
            qix::Object* out = outputList->getElement(i);
            if (a == nullptr || b == nullptr || out == nullptr)
                continue;
            interpolate(prevList != nullptr ? prevList->getElement(i) : nullptr, *a, *b, other, length,
                        nextList != nullptr ? nextList->getElement(i) : nullptr, t, *out);
        }
        return;
    }
    const qix::ScopedAssignment assigning(output);
    interpolateValue(prev, from, to, other, length, next, t, output);
}

void LinearKeyframeInterpolator::interpolateValue(const qix::Object* /*prev*/, const qix::Object& from,
                                                  const qix::Object& to, const KeyframeInterpolator* other,
                                                  double length, const qix::Object* next, double t,
                                                  qix::Object& output) const
{
    if (const auto* bezier = castTo<BezierKeyframeInterpolator>(other))
        bezierBlend(from, nullptr, to, bezier, length, t, output);
    else if (const auto* ease = castTo<EaseKeyframeInterpolator>(other))
        easeBlend(from, nullptr, to, ease, t, output);
    else if (const auto* smooth = castTo<SmoothKeyframeInterpolator>(other))
        smooth->interpolateValue(nullptr, from, to, this, length, next, t, output);
    else
        lerp(from, to, t, output);
}

void SmoothKeyframeInterpolator::interpolateValue(const qix::Object* prev, const qix::Object& from,
                                                  const qix::Object& to, const KeyframeInterpolator* other,
                                                  double length, const qix::Object* next, double t,
                                                  qix::Object& output) const
{
    const bool curved = prev != nullptr || next != nullptr;
    if (curved)
        catmullRom(prev, from, to, next, t, output);
    else
        lerp(from, to, t, output);
    if (const auto* bezier = castTo<BezierKeyframeInterpolator>(other))
    {
        bezierBlend(from, nullptr, to, bezier, length, t, output);
        return;
    }
    const auto* ease = castTo<EaseKeyframeInterpolator>(other);
    const bool towardsLine = curved && castTo<LinearKeyframeInterpolator>(other) != nullptr;
    if (ease == nullptr && !towardsLine)
        return;
    // The blends start on the spline and end on the other end's curve: one
    // copy of the output per call.
    const qix::Ref<qix::Object> target(output.clone());
    if (target.get() == nullptr)
        return;
    if (ease != nullptr)
        easeBlend(from, nullptr, to, ease, t, *target);
    else
        lerp(from, to, t, *target);
    lerp(output, *target, t, output);
}

// --- Bezier -----------------------------------------------------------------------------------

namespace
{
const std::vector<TypedFunctionMember>& bezierMembers()
{
    static const std::vector<TypedFunctionMember> members = {{.type = "value:diff", .name = "slope"}};
    return members;
}

const qix::AttributeDeclarations& bezierGeneratedAttributes()
{
    static const qix::AttributeDeclarations attributes = {{"friendlyName", "\"Bezier\""}};
    return attributes;
}

qix::Object* makeBezier()
{
    return new BezierKeyframeInterpolator();
}
} // namespace

BezierKeyframeInterpolator::BezierKeyframeInterpolator() = default;

void BezierKeyframeInterpolator::setClass(qix::Class* classObject)
{
    qix::Class* value = classObject != nullptr ? classObject->getClassAttribute("value") : nullptr;
    qix::Class* difference = value != nullptr ? value->getClassAttribute("diff") : nullptr;
    if (difference != nullptr)
        slope.createIfEmpty(difference, this);
    NumberKeyframeInterpolator::setClass(classObject);
}

void BezierKeyframeInterpolator::interpolateValue(const qix::Object* /*prev*/, const qix::Object& from,
                                                  const qix::Object& to, const KeyframeInterpolator* other,
                                                  double length, const qix::Object* /*next*/, double t,
                                                  qix::Object& output) const
{
    bezierBlend(from, this, to, castTo<BezierKeyframeInterpolator>(other), length, t, output);
}

KeyframeInterpolator* BezierKeyframeInterpolator::getComponentInterpolator(int component,
                                                                           qix::Class* componentClass) const
{
    qix::Class* c = qix::findTemplateClass("BezierKeyframeInterpolator", componentClass);
    auto* made = c != nullptr ? dynamic_cast<BezierKeyframeInterpolator*>(c->createObject()) : nullptr;
    if (made == nullptr)
        return nullptr;
    if (qix::Object* madeSlope = made->getSlope(); madeSlope != nullptr && slope.get() != nullptr)
        if (auto* number = castTo<qix::Number>(madeSlope->getNumericComponent(0)))
            number->setNumericValue(componentValue(*slope.get(), component));
    timeProportion.copyTo(made->timeProportion);
    return made;
}

void BezierKeyframeInterpolator::convertFrom(const qix::Object& source)
{
    if (!isInstanceOf<KeyframeInterpolator>(&source) || slope.get() == nullptr)
        return;
    auto* key = static_cast<Keyframe*>(findParentOfClass(Keyframe::getStaticClass()));
    auto* function = key != nullptr
                         ? static_cast<KeyframeFunction*>(key->findParentOfClass(KeyframeFunction::getStaticClass()))
                         : nullptr;
    if (function == nullptr)
        return;
    const size_t n = function->getNumKeyframes();
    const size_t k = function->indexOf(key);
    if (k >= n)
        return;
    const bool inputSide = getOwner() == &key->inputInterpolator || key->inputInterpolator.get() == this;
    if (inputSide ? k == 0 : k + 1 >= n)
        return;
    const Keyframe* neighbour = function->getKeyframe(inputSide ? k - 1 : k + 1);
    const double distance = neighbour->getPositionValue() - key->getPositionValue();
    const qix::Object* keyValue = key->getKeyValue();
    const qix::Object* neighbourValue = neighbour->getKeyValue();
    if (distance == 0.0 || keyValue == nullptr || neighbourValue == nullptr)
        return;
    qix::Object& target = *slope.get();
    const qix::ScopedAssignment assigning(target);
    const int components = target.getNumNumericComponents();
    for (int i = 0; i < components; ++i)
        setComponent(target, i, (componentValue(*neighbourValue, i) - componentValue(*keyValue, i)) / distance);
}

qix::Object* BezierKeyframeInterpolator::getTypedMember(qix::Object& instance, int member)
{
    auto* bezier = dynamic_cast<BezierKeyframeInterpolator*>(&instance);
    return bezier != nullptr && member == 0 ? bezier->slope.get() : nullptr;
}

qix::ClassGenerator* BezierKeyframeInterpolator::createGenerator()
{
    return new BezierKeyframeInterpolatorClassGenerator();
}

qix::TemplateGeneratedClass* BezierKeyframeInterpolatorClassGenerator::createClass()
{
    return new BezierKeyframeInterpolatorClass("BezierKeyframeInterpolator", &makeBezier, nullptr,
                                               bezierGeneratedAttributes(), bezierMembers(),
                                               &BezierKeyframeInterpolator::getTypedMember);
}

void BezierKeyframeInterpolatorClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("value", "Object");
}

// --- Ease -------------------------------------------------------------------------------------

double EaseKeyframeInterpolator::evaluateShape(double t, bool easeIn, bool easeOut) const
{
    qix::Class* c = function.get();
    if (c == nullptr)
        return t;
    if (shape.get() == nullptr || shape->getClass() != c)
    {
        auto* made = c->inheritsFrom(EasingFunctionShape::getStaticClass()) && !c->isAbstract()
                         ? static_cast<EasingFunctionShape*>(c->createObject())
                         : nullptr;
        shape = made;
    }
    if (shape.get() == nullptr)
        return t;
    shape->easeIn.setValue(easeIn, true);
    shape->easeOut.setValue(easeOut, true);
    return shape->evaluate(t);
}

void EaseKeyframeInterpolator::interpolateValue(const qix::Object* /*prev*/, const qix::Object& from,
                                                const qix::Object& to, const KeyframeInterpolator* other,
                                                double /*length*/, const qix::Object* /*next*/, double t,
                                                qix::Object& output) const
{
    easeBlend(from, this, to, castTo<EaseKeyframeInterpolator>(other), t, output);
}
} // namespace kavel
