#include <qix/ObjectOption.h>

#include <qix/VariableDependencies.h>

namespace qix
{
ObjectOption::ObjectOption()
{
    enabled.setOwner(this);
}

ObjectOption::ObjectOption(Class* valueClass)
{
    enabled.setOwner(this);
    value.createIfEmpty(valueClass, this);
}

Class* ObjectOption::getValueClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("value", Object::getStaticClass()) : Object::getStaticClass();
}

void ObjectOption::setClass(Class* classObject)
{
    Object::setClass(classObject);
    if (value.get() == nullptr && classObject != nullptr)
        if (Class* valueClass = classObject->getClassAttribute("value"))
            value.createIfEmpty(valueClass, this);
}

bool ObjectOption::declareVariableDependencies(const Object* variable, VariableDependenciesDeclarator& declarator) const
{
    const bool editable = Object::declareVariableDependencies(variable, declarator);
    if (variable == nullptr || variable != value.get())
        return editable;
    // The value may be edited only while the option is on, so whoever asks
    // must hear when the flag changes.
    declarator.declare(const_cast<Boolean*>(&enabled));
    return editable && isEnabled();
}
} // namespace qix
