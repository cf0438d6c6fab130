#include <KavelSDK/Type/Size2d.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <graphics/Vector.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/values/Real.h>
#include <qix/core/ScopedAssignment.h>

#include <cmath>

namespace kavel
{
Size2d::Size2d()
{
    // Not among the plain class's members (it has none): the generated
    // classes declare it.
    linked.setOwner(this);
}

Size2d::Size2d(qix::Class* valueClass, double widthValue, double heightValue) : Size2d()
{
    widthHolder.set(qix::createNumber(valueClass, widthValue), this);
    heightHolder.set(qix::createNumber(valueClass, heightValue), this);
    const double quotient = heightValue != 0.0 ? widthValue / heightValue : 1.0;
    ratio = std::isfinite(quotient) ? quotient : 1.0;
    setClass(qix::findTemplateClass("Size2d", valueClass));
}

std::vector<GeneratedMember> Size2d::generatedMembers()
{
    return {{"width", "real", nullptr}, {"height", "real", nullptr}, {"linked", "Boolean", nullptr}};
}

std::vector<GeneratedClassAttribute> Size2d::generatedClassAttributes()
{
    return {{"friendlyName", "\"2D Size\"", "Declaration of Size2d::friendlyName"}};
}

qix::Object* Size2d::getGeneratedVariable(int index) const
{
    switch (index)
    {
        case 0: return getWidth();
        case 1: return getHeight();
        case 2: return const_cast<qix::Boolean*>(&linked);
        default: return nullptr;
    }
}

double Size2d::getWidthValue() const
{
    return getNumber(getWidth());
}

double Size2d::getHeightValue() const
{
    return getNumber(getHeight());
}

glm::vec2 Size2d::getVector() const
{
    return {static_cast<float>(getWidthValue()), static_cast<float>(getHeightValue())};
}

void Size2d::setSize(double widthValue, double heightValue, bool notify)
{
    const double previous = ratio;
    // A zero ratio keeps the linked reaction from rescaling the other side.
    ratio = 0.0;
    setNumber(getWidth(), widthValue, notify);
    ratio = 0.0;
    setNumber(getHeight(), heightValue, notify);
    updateRatio();
    // A zero side gives no ratio: the size keeps the one it had.
    if (ratio == 0.0)
        ratio = previous;
}

void Size2d::updateRatio()
{
    const double w = getWidthValue();
    const double h = getHeightValue();
    if (w == 0.0 || h == 0.0)
        return;
    if (const double quotient = w / h; quotient != 0.0 && std::isfinite(quotient))
        ratio = quotient;
}

void Size2d::reset()
{
    linked.setValue(false, true);
    setSize(1.0, 1.0, true);
}

void Size2d::grow(double amount)
{
    setSize(getWidthValue() + amount * ratio, getHeightValue() + amount, true);
}

void Size2d::setClass(qix::Class* classObject)
{
    Object::setClass(classObject);
    if (getWidth() != nullptr && getHeight() != nullptr)
        return;
    const qix::Class* current = getClassIfKnown();
    if (qix::Class* valueClass = current != nullptr ? current->getClassAttribute("real") : nullptr)
    {
        widthHolder.createIfEmpty(valueClass, this);
        heightHolder.createIfEmpty(valueClass, this);
    }
}

void Size2d::copyTo(qix::Object& target) const
{
    auto* size = dynamic_cast<Size2d*>(&target);
    if (size == nullptr || size == this)
    {
        Object::copyTo(target);
        return;
    }
    size->setClass(getClass());
    const qix::ScopedAssignment assignment(*size);
    if (getWidth() != nullptr && size->getWidth() != nullptr)
        getWidth()->copyTo(*size->getWidth());
    if (getHeight() != nullptr && size->getHeight() != nullptr)
        getHeight()->copyTo(*size->getHeight());
    size->linked.setValue(linked.getValue(), true);
    size->ratio = ratio;
}

bool Size2d::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::Vector2d>(&target) || Object::canAssignTo(target);
}

void Size2d::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::Vector2d>(&target))
    {
        const glm::vec2 v = getVector();
        vector->x.setValue(v.x, true);
        vector->y.setValue(v.y, true);
        return;
    }
    Object::assignTo(target);
}

bool Size2d::canConvertFrom(const qix::Object& source) const
{
    return isInstanceOf<graphics::Vector2d>(&source);
}

void Size2d::convertFrom(const qix::Object& source)
{
    if (const auto* vector = castTo<graphics::Vector2d>(&source))
    {
        const glm::vec2 v = vector->getVector();
        setSize(v.x, v.y, true);
    }
}

qix::Object* Size2d::getNumericComponent(int index) const
{
    return index == 0 ? getWidth() : getHeight();
}

void Size2d::save(qix::ObjectExporter& exporter) const
{
    Object::save(exporter);
    exporter.exportRealVariable("ratio", ratio);
}

bool Size2d::load(qix::ObjectImporter& importer)
{
    const bool loaded = Object::load(importer);
    if (loaded)
        updateRatio();
    return loaded;
}

bool Size2d::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "x" && getWidth() != nullptr)
        return importer.importVariable(name, *getWidth());
    if (name == "y" && getHeight() != nullptr)
        return importer.importVariable(name, *getHeight());
    if (name == "uniform")
        return importer.importVariable(name, linked);
    if (name == "ratio")
    {
        qix::Real stored(ratio);
        if (!importer.importVariable(name, stored))
            return false;
        ratio = stored.getValue();
        return true;
    }
    return Object::loadVariable(importer, name);
}

void Size2d::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Only a member's own change counts: a value's internal events (a canvas
    // value's retry firing) leave the sides as they are.
    if (origin != variable)
        return;
    const bool widthChanged = variable != nullptr && variable == getWidth();
    const bool heightChanged = variable != nullptr && variable == getHeight();
    if (!widthChanged && !heightChanged && variable != &linked)
        return;
    const double w = getWidthValue();
    const double h = getHeightValue();
    if (w == ratio * h)
        return;
    if (!linked.getValue() || ratio == 0.0 || hasFlag(BeingAssigned))
    {
        updateRatio();
        return;
    }
    const qix::ScopedAssignment assignment(*this);
    if (widthChanged)
        setNumber(getHeight(), w / ratio, true);
    else if (heightChanged)
        setNumber(getWidth(), ratio * h, true);
}
} // namespace kavel
