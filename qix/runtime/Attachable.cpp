#include <qix/runtime/Attachable.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/runtime/Service.h>

namespace qix
{
// --- editability invalidator ------------------------------------------------------------------

void TargetEditabilityInvalidator::objectChanged(Object* observed, Object* origin)
{
    // A change inside an observed object says nothing about editability.
    if (origin != observed || attachable == nullptr)
        return;
    Object* currentTarget = attachable->getTarget();
    const bool editable =
        attachable->isAttached() && currentTarget != nullptr && currentTarget->declareDependencies(*this);
    attachable->editabilityChanged(editable);
}

// --- attachable ----------------------------------------------------------------------------------

Attachable::Attachable() : editabilityInvalidator(this)
{
}

Attachable::Attachable(Object* initialTarget) : editabilityInvalidator(this)
{
    target.set(initialTarget, false);
}

Attachable::~Attachable()
{
    editabilityInvalidator.unobserveAll();
}

Object* Attachable::getAttachableObject() const
{
    return dynamic_cast<Object*>(const_cast<Attachable*>(this));
}

void Attachable::objectChanged(Object* observed, Object* /*origin*/)
{
    if (observed != nullptr && observed == target.get())
        targetChanged();
}

void Attachable::setTarget(Object* object, bool update)
{
    if (object == target.get())
        return;
    target.set(object, true);
    if (update)
        updateObservedTarget();
}

void Attachable::detach(bool update)
{
    if (target.get() == nullptr)
        return;
    target.set(nullptr, true);
    if (update)
        updateObservedTarget();
}

void Attachable::updateObservedTarget()
{
    Object* observed = observedTarget.get();
    Object* current = target.get();
    if (observed == current)
        return;
    switchObserved(observed, current);
    observedTarget.set(current, true);
    editabilityInvalidator.unobserveAll();
    if (current != nullptr)
        current->declareDependencies(editabilityInvalidator);
}

void Attachable::refresh()
{
    updateObservedTarget();
    if (!isAttached())
        return;
    targetChanged();
    editabilityChanged(isTargetEditable());
}

bool Attachable::isTargetEditable() const
{
    const Object* current = target.get();
    return isAttached() && current != nullptr && current->isEditable();
}

Class* Attachable::getTargetClass() const
{
    if (const Object* current = target.get())
        return current->getClass();
    if (const Object* self = getAttachableObject())
        if (const Class* c = self->getClass())
            if (Class* declared = c->getClassAttribute("target"))
                return declared;
    return Object::getStaticClass();
}

juce::String Attachable::getTargetLabel(bool withOwner) const
{
    Object* current = target.get();
    if (current == nullptr)
        return "<detached>";
    Object* object = current->getRedirectedObject();
    const juce::String name = object->getFriendlyName();
    if (!withOwner)
        return name;
    Object* owner = object->getOwner();
    if (owner == nullptr)
        return name;
    // The pointer or vector that holds the object is not what users name.
    if (Object::castTo<ObjectOwnedPointer>(owner) != nullptr || Object::castTo<ObjectOwnedVector>(owner) != nullptr)
        owner = owner->getOwner();
    return owner != nullptr ? owner->getFriendlyName() + " " + name : name;
}

juce::String Attachable::getChangeTransactionName() const
{
    return "Change " + getTargetLabel(true);
}

juce::String Attachable::getSetTransactionName(const juce::String& valueText) const
{
    return "Set " + getTargetLabel(true) + " to " + valueText;
}

juce::String Attachable::getSetTransactionName(const Object& value) const
{
    return getSetTransactionName(value.toString());
}

Accessor* Attachable::getAccessor()
{
    if (accessor.get() == nullptr)
        accessor.set(findAccessor(getAttachableObject()), true);
    return accessor.get();
}

// --- free functions ------------------------------------------------------------------------------

Accessor* findAccessor(Object* object)
{
    if (object != nullptr)
        if (auto* found =
                Object::castTo<Accessor>(object->findAncestorVariable("accessor", Accessor::getStaticClass())))
            return found;
    Service* service = getCurrentService();
    return service != nullptr ? &service->accessor : nullptr;
}

Object* findTarget(Object* object)
{
    if (object == nullptr)
        return nullptr;
    auto* pointer =
        Object::castTo<ObjectWeakPointer>(object->findAncestorVariable("target", ObjectWeakPointer::getStaticClass()));
    return pointer != nullptr ? pointer->get() : nullptr;
}

void Object::updateAttachedEditability()
{
    const bool editable = isEditable();
    std::vector<Attachable*> attachables;
    for (int i = 0; i < getNumObservers(); ++i)
        if (View* view = getObserver(i); view->isAttachable())
            if (auto* attachable = dynamic_cast<Attachable*>(view))
                attachables.push_back(attachable);
    for (auto* attachable : attachables)
        attachable->editabilityChanged(editable);
}

// --- target rules of attachable classes ------------------------------------------------------------

bool Class::acceptsTarget(const Object* object) const
{
    if (object == nullptr)
        return false;
    const Class* objectClass = object->getClass();
    if (getAttribute("target") != nullptr)
    {
        const Class* required = getClassAttribute("target");
        if (objectClass == nullptr || required == nullptr || !objectClass->inheritsFrom(required))
            return false;
    }
    if (getAttribute("mustBeConvertibleTo") != nullptr)
    {
        const Class* required = getClassAttribute("mustBeConvertibleTo");
        const Object* prototype = objectClass != nullptr ? const_cast<Class*>(objectClass)->getPrototype() : nullptr;
        if (prototype == nullptr || !prototype->canAssignToClass(required))
            return false;
    }
    if (getAttribute("requiresAncestorOfClass") != nullptr)
    {
        const auto listed = getClassListAttribute("requiresAncestorOfClass");
        bool found = false;
        for (const Object* o = object->getOwner(); o != nullptr && !found; o = o->getOwner())
            if (const Class* c = o->getClass())
                for (const Class* each : listed)
                    found = found || (each != nullptr && c->inheritsFrom(each));
        if (!found)
            return false;
    }
    if (getAttribute("requiresVariableOfClass") != nullptr)
    {
        const Class* required = getClassAttribute("requiresVariableOfClass");
        bool found = false;
        for (int i = 0; objectClass != nullptr && i < objectClass->getNumVariables() && !found; ++i)
        {
            const VariableSignature* d = objectClass->getVariableDeclaration(i);
            found = d != nullptr && d->declaredClass != nullptr && required != nullptr
                    && d->declaredClass->inheritsFrom(required);
        }
        if (!found)
            return false;
    }
    if (getAttribute("requiresVariables") != nullptr)
        if (objectClass == nullptr || objectClass->getNumVariables() == 0)
            return false;
    return true;
}
} // namespace qix
