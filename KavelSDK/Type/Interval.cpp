#include <KavelSDK/Type/Interval.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <graphics/Vector.h>

#include <qix/ObjectImporter.h>
#include <qix/ScopedAssignment.h>

namespace kavel
{
Interval::Interval(qix::Class* valueClass, double centerValue, double sizeValue, double beginValue, double endValue)
{
    if (valueClass == nullptr)
        return;
    for (auto& holder : holders)
        holder.set(valueClass->createObject(nullptr), this);
    // With its class the interval is a complete value: saved, loaded and
    // edited through its members like any declared one.
    setClass(qix::findTemplateClass("Interval", valueClass));
    set(center, centerValue);
    set(size, sizeValue);
    set(begin, beginValue);
    set(end, endValue);
}

std::vector<GeneratedMember> Interval::generatedMembers()
{
    return {{"center", "real", "0.5"}, {"size", "real", "1.0"}, {"begin", "real", "0.0"}, {"end", "real", "1.0"}};
}

qix::Object* Interval::getGeneratedVariable(int index) const
{
    return index >= 0 && index < 4 ? holders[index].get() : nullptr;
}

double Interval::getCenterValue() const
{
    return getNumber(getCenter());
}

double Interval::getSizeValue() const
{
    return getNumber(getSize());
}

double Interval::getBeginValue() const
{
    return getNumber(getBegin());
}

double Interval::getEndValue() const
{
    return getNumber(getEnd());
}

void Interval::set(Part part, double value)
{
    setNumber(holders[part].get(), value, true);
}

void Interval::setBounds(double beginValue, double endValue)
{
    if (beginValue == getBeginValue() && endValue == getEndValue())
        return;
    const qix::ScopedAssignment assignment(*this);
    set(begin, beginValue);
    set(end, endValue);
    updateCenterAndSize();
}

void Interval::updateBounds()
{
    const double c = getCenterValue();
    const double s = getSizeValue();
    set(begin, c - s * 0.5);
    set(end, c + s * 0.5);
}

void Interval::updateCenterAndSize()
{
    const double b = getBeginValue();
    const double e = getEndValue();
    set(size, e - b);
    set(center, (e + b) * 0.5);
}

void Interval::reset()
{
    const qix::ScopedAssignment assignment(*this);
    set(center, 0.5);
    set(size, 1.0);
    set(begin, 0.0);
    set(end, 1.0);
}

void Interval::setClass(qix::Class* classObject)
{
    Object::setClass(classObject);
    const qix::Class* current = getClassIfKnown();
    qix::Class* valueClass = current != nullptr ? current->getClassAttribute("real") : nullptr;
    if (valueClass == nullptr)
        return;
    for (auto& holder : holders)
        holder.createIfEmpty(valueClass, this);
}

bool Interval::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::Vector2d>(&target) || Object::canAssignTo(target);
}

void Interval::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::Vector2d>(&target))
    {
        vector->x.setValue(getBeginValue(), true);
        vector->y.setValue(getEndValue(), true);
        return;
    }
    Object::assignTo(target);
}

bool Interval::canConvertFrom(const qix::Object& source) const
{
    return isInstanceOf<graphics::Vector2d>(&source);
}

void Interval::convertFrom(const qix::Object& source)
{
    if (const auto* vector = castTo<graphics::Vector2d>(&source))
    {
        set(begin, vector->x.getValue());
        set(end, vector->y.getValue());
    }
}

qix::Object* Interval::getNumericComponent(int index) const
{
    return index == 0 ? getBegin() : getEnd();
}

bool Interval::load(qix::ObjectImporter& importer)
{
    const bool loaded = Object::load(importer);
    updateCenterAndSize();
    return loaded;
}

bool Interval::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "x" && getBegin() != nullptr)
        return importer.importVariable(name, *getBegin());
    if (name == "y" && getEnd() != nullptr)
        return importer.importVariable(name, *getEnd());
    if (name == "uniform")
        return true;
    return Object::loadVariable(importer, name);
}

void Interval::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Only a member's own change counts: a value's internal events (a canvas
    // value's retry firing) leave the sides as they are.
    if (origin != variable)
        return;
    if (hasFlag(BeingAssigned) || variable == nullptr)
        return;
    const bool centerChanged = variable == getCenter();
    const bool sizeChanged = variable == getSize();
    const bool beginChanged = variable == getBegin();
    const bool endChanged = variable == getEnd();
    if (!centerChanged && !sizeChanged && !beginChanged && !endChanged)
        return;
    const qix::ScopedAssignment assignment(*this);
    const auto* bounds = dynamic_cast<const qix::Number*>(getCenter());
    const double lo = bounds != nullptr ? bounds->getMinimum() : qix::Number::lowest;
    const double hi = bounds != nullptr ? bounds->getMaximum() : qix::Number::largest;
    if (getBeginValue() > getEndValue())
    {
        if (beginChanged)
            set(begin, getEndValue());
        if (endChanged)
            set(end, getBeginValue());
    }
    else
    {
        if (centerChanged)
        {
            const double c = getCenterValue();
            const double halfSize = getSizeValue() * 0.5;
            if (c + halfSize > hi)
                set(center, hi - halfSize);
            else if (c - halfSize < lo)
                set(center, lo + halfSize);
        }
        if (sizeChanged)
        {
            const double c = getCenterValue();
            if (c + getSizeValue() * 0.5 > hi)
                set(size, (hi - c) * 2.0);
            if (c - getSizeValue() * 0.5 < lo)
                set(size, (c - lo) * 2.0);
        }
    }
    if (centerChanged || sizeChanged)
        updateBounds();
    if (beginChanged || endChanged)
        updateCenterAndSize();
}
} // namespace kavel
