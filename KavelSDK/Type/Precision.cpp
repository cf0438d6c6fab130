#include <KavelSDK/Type/Precision.h>

#include <graphics/Vector.h>

#include <qix/Class.h>
#include <qix/ScopedAssignment.h>
#include <qix/State.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// trunc(v + 0.5), at least 1.
int roundCount(double v)
{
    const double rounded = std::trunc(v + 0.5);
    if (!(rounded >= 1.0))
        return 1;
    return rounded >= 2147483647.0 ? 2147483647 : static_cast<int>(rounded);
}
} // namespace

// --- Precision2d ---------------------------------------------------------------------------------------

Precision2d::Precision2d(int value) : x(value), y(value), uniform(true)
{
}

Precision2d::Precision2d(int xValue, int yValue) : x(xValue), y(yValue), uniform(xValue == yValue)
{
}

void Precision2d::setPrecision(int xValue, int yValue, bool uniformValue)
{
    const qix::ScopedAssignment assignment(*this);
    uniform.setValue(uniformValue, true);
    x.setValue(xValue, true);
    y.setValue(yValue, true);
}

qix::Object* Precision2d::getNumericComponent(int index) const
{
    return const_cast<qix::StrictlyPositiveInteger*>(index == 0 ? &x : &y);
}

bool Precision2d::canConvertFrom(const qix::Object& source) const
{
    return dynamic_cast<const graphics::Vector2d*>(&source) != nullptr;
}

void Precision2d::convertFrom(const qix::Object& source)
{
    const auto* v = dynamic_cast<const graphics::Vector2d*>(&source);
    if (v == nullptr)
        return;
    const qix::ScopedAssignment assignment(*this);
    x.setValue(roundCount(v->x.getValue()), true);
    y.setValue(roundCount(v->y.getValue()), true);
    uniform.setValue(x.getValue() == y.getValue(), true);
}

bool Precision2d::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const graphics::IVector2d*>(&target) != nullptr
           || dynamic_cast<const graphics::Vector2d*>(&target) != nullptr || Object::canAssignTo(target);
}

void Precision2d::assignTo(qix::Object& target) const
{
    if (auto* iv = dynamic_cast<graphics::IVector2d*>(&target))
    {
        iv->x.setValue(x.getValue(), true);
        iv->y.setValue(y.getValue(), true);
        return;
    }
    if (auto* v = dynamic_cast<graphics::Vector2d*>(&target))
    {
        v->x.setValue(x.getValue(), true);
        v->y.setValue(y.getValue(), true);
        return;
    }
    Object::assignTo(target);
}

void Precision2d::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    if (hasFlag(BeingAssigned))
        return;
    const qix::ScopedAssignment assignment(*this);
    if (variable == &x || variable == &y)
    {
        auto* changed = static_cast<qix::StrictlyPositiveInteger*>(variable);
        qix::StrictlyPositiveInteger& other = variable == &x ? y : x;
        int64_t maximum = -1;
        if (const qix::VariableSignature* declaration = getDeclaration())
            if (const qix::State* s = declaration->attributes.getState("maximum"))
                if (s->getKind() == qix::State::Kind::Integer)
                    maximum = s->getInteger();
        if (maximum >= 0 && changed->getValue() > maximum)
            changed->setValue(static_cast<int>(maximum), true);
        if (uniform.getValue())
            other.setValue(changed->getValue(), true);
    }
    else if (variable == &uniform && uniform.getValue())
    {
        const int64_t sum = static_cast<int64_t>(x.getValue()) + y.getValue();
        const int both = sum <= 1 ? 1 : static_cast<int>(sum / 2);
        x.setValue(both, true);
        y.setValue(both, true);
    }
}

// --- Precision3d ---------------------------------------------------------------------------------------

Precision3d::Precision3d() : x(10), y(10), z(10), uniform(true)
{
}

qix::Object* Precision3d::getNumericComponent(int index) const
{
    return const_cast<qix::StrictlyPositiveInteger*>(index == 0 ? &x : index == 1 ? &y : &z);
}

bool Precision3d::canConvertFrom(const qix::Object& source) const
{
    return dynamic_cast<const graphics::Vector3d*>(&source) != nullptr;
}

void Precision3d::convertFrom(const qix::Object& source)
{
    const auto* v = dynamic_cast<const graphics::Vector3d*>(&source);
    if (v == nullptr)
        return;
    const qix::ScopedAssignment assignment(*this);
    x.setValue(roundCount(v->getValue(0)), true);
    y.setValue(roundCount(v->getValue(1)), true);
    z.setValue(roundCount(v->getValue(2)), true);
    uniform.setValue(x.getValue() == y.getValue() && y.getValue() == z.getValue(), true);
}

bool Precision3d::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const graphics::IVector3d*>(&target) != nullptr
           || dynamic_cast<const graphics::Vector3d*>(&target) != nullptr || Object::canAssignTo(target);
}

void Precision3d::assignTo(qix::Object& target) const
{
    if (auto* iv = dynamic_cast<graphics::IVector3d*>(&target))
    {
        iv->x.setValue(x.getValue(), true);
        iv->y.setValue(y.getValue(), true);
        iv->z.setValue(z.getValue(), true);
        return;
    }
    if (auto* v = dynamic_cast<graphics::Vector3d*>(&target))
    {
        v->setValues(x.getValue(), y.getValue(), z.getValue());
        return;
    }
    Object::assignTo(target);
}

void Precision3d::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    if (hasFlag(BeingAssigned))
        return;
    const qix::ScopedAssignment assignment(*this);
    qix::StrictlyPositiveInteger* counts[3] = {&x, &y, &z};
    if (uniform.getValue())
        for (auto* changed : counts)
            if (variable == changed)
                for (auto* other : counts)
                    if (other != changed)
                        other->setValue(changed->getValue(), true);
    if (variable == &uniform && uniform.getValue())
    {
        const int64_t third = (static_cast<int64_t>(x.getValue()) + y.getValue() + z.getValue()) / 3;
        const int all = third == 0 ? 1 : static_cast<int>(third);
        for (auto* count : counts)
            count->setValue(all, true);
    }
}
} // namespace kavel
