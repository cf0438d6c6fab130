#include <KavelSDK/Layer/BorderParameters.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>

#include <cmath>

namespace kavel
{
namespace
{
// The width of a canvas per unit of its height that a side carried over to
// the other axis is scaled by: the canvas's aspect ratio while the sides are
// linked all round and shown in pixels, so that they keep one pixel width;
// 1 otherwise, and 1 as long as the canvas cannot tell its aspect ratio.
double computeLinkRatio(const BorderParameters& record)
{
    if (record.link.getValue() != qix::FrameSidesLink::all)
        return 1.0;
    const Engine* engine = findEngine(&record);
    if (engine == nullptr || engine->configuration.general.currentCanvasUnit.getValue() != CanvasUnit::pixels)
        return 1.0;
    const double ratio = CanvasProvider::findCanvas(&record).getAspectRatio();
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

// Sets the side when it differs, so that an unchanged side sends no change.
void setSide(CanvasValue& side, double value)
{
    if (side.getValue() != value)
        side.setValue(value, true);
}
} // namespace

bool BorderParameters::isNonZero() const
{
    // A NaN compares unequal to 0 and so counts as set.
    return top.getValue() != 0.0 || bottom.getValue() != 0.0 || left.getValue() != 0.0 || right.getValue() != 0.0;
}

qix::Object* BorderParameters::getNumericComponent(int index) const
{
    auto* self = const_cast<BorderParameters*>(this);
    switch (index)
    {
        case 0: return &self->top;
        case 1: return &self->bottom;
        case 2: return &self->left;
        default: return &self->right;
    }
}

bool BorderParameters::canConvertFrom(const qix::Object& source) const
{
    return isInstanceOf<graphics::Vector4d>(&source);
}

void BorderParameters::convertFrom(const qix::Object& source)
{
    const auto* vector = castTo<graphics::Vector4d>(&source);
    if (vector == nullptr)
        return;
    const qix::ScopedAssignment assignment(*this);
    top.setValue(static_cast<float>(vector->x.getValue()), true);
    bottom.setValue(static_cast<float>(vector->y.getValue()), true);
    left.setValue(static_cast<float>(vector->z.getValue()), true);
    right.setValue(static_cast<float>(vector->w.getValue()), true);
}

bool BorderParameters::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::Vector4d>(&target) || Object::canAssignTo(target);
}

void BorderParameters::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::Vector4d>(&target))
    {
        vector->setValues(static_cast<float>(top.getValue()), static_cast<float>(bottom.getValue()),
                          static_cast<float>(left.getValue()), static_cast<float>(right.getValue()));
        return;
    }
    Object::assignTo(target);
}

bool BorderParameters::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    CanvasValue* side = name == "topPx"      ? static_cast<CanvasValue*>(&top)
                        : name == "bottomPx" ? static_cast<CanvasValue*>(&bottom)
                        : name == "rightPx"  ? static_cast<CanvasValue*>(&right)
                        : name == "leftPx"   ? static_cast<CanvasValue*>(&left)
                                             : nullptr;
    if (side != nullptr)
    {
        const qix::ObjectImporter::VariableScope scope(importer, name);
        if (scope.isEntered())
        {
            const qix::State& state = importer.getCurrentState();
            if (state.getKind() == qix::State::Kind::Integer || state.getKind() == qix::State::Kind::Real)
            {
                const double pixels = state.getKind() == qix::State::Kind::Integer
                                          ? static_cast<double>(state.getInteger())
                                          : state.getReal();
                side->setValueInUnit(pixels, CanvasUnit::pixels);
                return true;
            }
        }
    }
    return Object::loadVariable(importer, name);
}

void BorderParameters::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Object::variableChanged(variable, origin);
    const bool vertical = origin == &top || origin == &bottom;
    const bool horizontal = origin == &left || origin == &right;
    if (!vertical && !horizontal)
        return;
    auto& side = *static_cast<CanvasValue*>(origin);
    const double stored = side.getValue();
    const double clamped = side.constrain(stored);
    if (!std::isnan(stored) && clamped != stored)
        side.setValue(clamped, true);

    const double ratio = computeLinkRatio(*this);
    // Loading and copying write the sides one by one, and the writes made
    // here must not link again.
    if (hasFlag(BeingAssigned))
        return;
    const qix::ScopedAssignment assignment(*this);
    const double v = side.getValue();
    const int64_t sides = link.getValue();
    if (sides == qix::FrameSidesLink::all)
    {
        const double across = vertical ? v / ratio : v * ratio;
        setSide(vertical ? static_cast<CanvasValue&>(top) : static_cast<CanvasValue&>(left), v);
        setSide(vertical ? static_cast<CanvasValue&>(bottom) : static_cast<CanvasValue&>(right), v);
        setSide(vertical ? static_cast<CanvasValue&>(left) : static_cast<CanvasValue&>(top), across);
        setSide(vertical ? static_cast<CanvasValue&>(right) : static_cast<CanvasValue&>(bottom), across);
        return;
    }
    const bool pairsVertical =
        sides == qix::FrameSidesLink::topBottom || sides == qix::FrameSidesLink::leftRightAndTopBottom;
    const bool pairsHorizontal =
        sides == qix::FrameSidesLink::leftRight || sides == qix::FrameSidesLink::leftRightAndTopBottom;
    if (vertical && pairsVertical)
        setSide(origin == &top ? static_cast<CanvasValue&>(bottom) : static_cast<CanvasValue&>(top), v);
    else if (horizontal && pairsHorizontal)
        setSide(origin == &left ? static_cast<CanvasValue&>(right) : static_cast<CanvasValue&>(left), v);
}

qix::Object* FeatherParameters::getNumericComponent(int index) const
{
    auto* self = const_cast<FeatherParameters*>(this);
    if (index == 4)
        return &self->exponent;
    if (index == 5)
        return &self->centralBrightness;
    return BorderParameters::getNumericComponent(index);
}

bool FeatherParameters::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "power")
        return importer.importVariable(name, exponent);
    return BorderParameters::loadVariable(importer, name);
}

bool FeatherParameter::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "top" || name == "bottom" || name == "left" || name == "right")
        return importer.importVariable(name, width);
    if (name == "link")
        return true;
    return Object::loadVariable(importer, name);
}
} // namespace kavel
