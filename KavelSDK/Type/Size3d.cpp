#include <KavelSDK/Type/Size3d.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <graphics/Vector.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>

#include <cmath>

namespace kavel
{
Size3d::Size3d()
{
    // Not among the plain class's members (it has none): the generated
    // classes declare it.
    linked.setOwner(this);
}

std::vector<GeneratedMember> Size3d::generatedMembers()
{
    return {{"x", "real", "1.0"}, {"y", "real", "1.0"}, {"z", "real", "1.0"}, {"linked", "Boolean", nullptr}};
}

qix::Object* Size3d::getGeneratedVariable(int index) const
{
    if (index >= 0 && index < 3)
        return holders[index].get();
    return index == 3 ? const_cast<qix::Boolean*>(&linked) : nullptr;
}

glm::dvec3 Size3d::getValues() const
{
    return {getNumber(getX()), getNumber(getY()), getNumber(getZ())};
}

void Size3d::setSize(double x, double y, double z)
{
    const qix::ScopedAssignment assignment(*this);
    setNumber(getX(), x, true);
    setNumber(getY(), y, true);
    setNumber(getZ(), z, true);
    proportions = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void Size3d::storeProportions()
{
    proportions = glm::vec3(getValues());
}

void Size3d::reset()
{
    const qix::ScopedAssignment assignment(*this);
    linked.setValue(false, true);
    setSize(1.0, 1.0, 1.0);
}

void Size3d::setClass(qix::Class* classObject)
{
    Object::setClass(classObject);
    if (getX() != nullptr && getY() != nullptr && getZ() != nullptr)
        return;
    const qix::Class* current = getClassIfKnown();
    if (qix::Class* valueClass = current != nullptr ? current->getClassAttribute("real") : nullptr)
        for (auto& holder : holders)
            holder.createIfEmpty(valueClass, this);
}

void Size3d::copyTo(qix::Object& target) const
{
    auto* size = dynamic_cast<Size3d*>(&target);
    if (size == nullptr || size == this)
    {
        Object::copyTo(target);
        return;
    }
    size->setClass(getClass());
    const qix::ScopedAssignment assignment(*size);
    const glm::dvec3 v = getValues();
    size->setSize(v.x, v.y, v.z);
    size->linked.setValue(linked.getValue(), true);
    size->proportions = proportions;
}

bool Size3d::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::Vector3d>(&target) || Object::canAssignTo(target);
}

void Size3d::assignTo(qix::Object& target) const
{
    if (getClass() == target.getClass())
    {
        copyTo(target);
        return;
    }
    if (auto* vector = castTo<graphics::Vector3d>(&target))
    {
        const glm::dvec3 v = getValues();
        vector->setValues(v.x, v.y, v.z);
        return;
    }
    Object::assignTo(target);
}

bool Size3d::canConvertFrom(const qix::Object& source) const
{
    return isInstanceOf<graphics::Vector3d>(&source);
}

void Size3d::convertFrom(const qix::Object& source)
{
    if (const auto* vector = castTo<graphics::Vector3d>(&source))
    {
        setSize(vector->getVector());
        linked.setValue(true, true);
    }
}

qix::Object* Size3d::getNumericComponent(int index) const
{
    if (index == 2)
        return getZ();
    return index == 1 ? getY() : getX();
}

bool Size3d::load(qix::ObjectImporter& importer)
{
    const bool loaded = Object::load(importer);
    storeProportions();
    return loaded;
}

bool Size3d::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    const int side = name == "width" ? 0 : name == "height" ? 1 : name == "length" ? 2 : -1;
    if (side >= 0 && holders[side].get() != nullptr)
        return importer.importVariable(name, *holders[side].get());
    if (name == "uniform")
        return importer.importVariable(name, linked);
    return Object::loadVariable(importer, name);
}

int Size3d::findSide(const qix::Object* variable) const
{
    for (int i = 0; i < 3; ++i)
        if (variable != nullptr && variable == holders[i].get())
            return i;
    return -1;
}

void Size3d::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Only a member's own change counts: a value's internal events (a canvas
    // value's retry firing) leave the sides as they are.
    if (origin != variable)
        return;
    if (hasFlag(BeingAssigned))
        return;
    const int side = findSide(variable);
    if (side < 0 && variable != &linked)
        return;
    const qix::ScopedAssignment assignment(*this);
    if (!linked.getValue())
    {
        storeProportions();
        return;
    }
    if (side < 0)
        return;
    const auto p = static_cast<double>(proportions[side]);
    // Proportions with a side that was not a finite number would spread it
    // to the other sides for good: they are stored anew instead.
    if (p == 0.0 || !std::isfinite(proportions.x) || !std::isfinite(proportions.y) || !std::isfinite(proportions.z))
    {
        storeProportions();
        return;
    }
    const double value = getNumber(holders[side].get());
    for (int other = 0; other < 3; ++other)
        if (other != side)
            setNumber(holders[other].get(), static_cast<double>(proportions[other]) * value / p, true);
}
} // namespace kavel
