#include <qix/core/VariableHolder.h>

#include <qix/core/Class.h>
#include <qix/core/Object.h>

namespace qix
{
namespace
{
void dispose(Object* object)
{
    if (object == nullptr)
        return;
    object->detach();
    delete object;
}
} // namespace

VariableHolder::VariableHolder(Object* object) : held(object)
{
    if (held != nullptr)
        held->disableReferenceCounting();
}

VariableHolder::~VariableHolder()
{
    Object* former = held;
    held = nullptr;
    dispose(former);
}

void VariableHolder::set(Object* object, Object* owner)
{
    if (object == held)
        return;
    Object* former = held;
    held = object;
    if (held != nullptr)
    {
        held->disableReferenceCounting();
        held->setOwner(owner);
    }
    dispose(former);
}

void VariableHolder::createIfEmpty(Class* classObject, Object* owner)
{
    if (held == nullptr && classObject != nullptr)
        if (Object* created = classObject->createObject(nullptr))
            set(created, owner);
}
} // namespace qix
