#include <qix/ObjectOption.h>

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
} // namespace qix
