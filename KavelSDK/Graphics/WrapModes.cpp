#include <KavelSDK/Graphics/WrapModes.h>

#include <qix/core/ScopedAssignment.h>

namespace kavel
{
void FrameWrapModes::setAll(int64_t mode)
{
    const qix::ScopedAssignment assignment(*this);
    top.setValue(mode);
    bottom.setValue(mode);
    left.setValue(mode);
    right.setValue(mode);
}

bool FrameWrapModes::isDefault() const
{
    return top.getValue() == FrameWrapMode::transparent && bottom.getValue() == FrameWrapMode::transparent
           && left.getValue() == FrameWrapMode::transparent && right.getValue() == FrameWrapMode::transparent;
}

void FrameWrapModes::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Object::variableChanged(variable, origin);
    // Loading and copying write the sides one by one: what they bring is kept
    // as it is, and the writes made here must not come back as edits.
    if (hasFlag(BeingAssigned))
        return;
    const bool vertical = variable == &top || variable == &bottom;
    const bool horizontal = variable == &left || variable == &right;
    if (!vertical && !horizontal)
        return;
    const qix::ScopedAssignment assignment(*this);
    const int64_t mode = static_cast<const FrameWrapMode*>(variable)->getValue();
    const int64_t sides = link.getValue();
    if (sides == qix::FrameSidesLink::all)
    {
        setAll(mode);
        return;
    }
    const bool pairsVertical =
        sides == qix::FrameSidesLink::topBottom || sides == qix::FrameSidesLink::leftRightAndTopBottom;
    const bool pairsHorizontal =
        sides == qix::FrameSidesLink::leftRight || sides == qix::FrameSidesLink::leftRightAndTopBottom;
    if (vertical && pairsVertical)
        (variable == &top ? bottom : top).setValue(mode);
    else if (horizontal && pairsHorizontal)
        (variable == &left ? right : left).setValue(mode);
}

bool FrameWrapModes::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::IVector4d>(&target) || Object::canAssignTo(target);
}

void FrameWrapModes::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::IVector4d>(&target))
    {
        vector->x.setValue(static_cast<int>(top.getValue()));
        vector->y.setValue(static_cast<int>(bottom.getValue()));
        vector->z.setValue(static_cast<int>(left.getValue()));
        vector->w.setValue(static_cast<int>(right.getValue()));
        return;
    }
    Object::assignTo(target);
}

void CoordinateWrapModes::setBoth(int64_t mode)
{
    const qix::ScopedAssignment assignment(*this);
    negative.setValue(mode);
    positive.setValue(mode);
}

void CoordinateWrapModes::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Object::variableChanged(variable, origin);
    if (hasFlag(BeingAssigned) || !linked.getValue())
        return;
    if (variable != &negative && variable != &positive)
        return;
    const qix::ScopedAssignment assignment(*this);
    const int64_t mode = static_cast<const FrameWrapMode*>(variable)->getValue();
    (variable == &negative ? positive : negative).setValue(mode);
}

bool CoordinateWrapModes::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::IVector2d>(&target) || Object::canAssignTo(target);
}

void CoordinateWrapModes::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::IVector2d>(&target))
    {
        vector->x.setValue(static_cast<int>(negative.getValue()));
        vector->y.setValue(static_cast<int>(positive.getValue()));
        return;
    }
    Object::assignTo(target);
}
} // namespace kavel
