#include <qix/containers/ObjectWeakPointer.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

namespace qix
{
ObjectWeakPointer::ObjectWeakPointer(Object* initialTarget)
{
    set(initialTarget, false);
}

ObjectWeakPointer::ObjectWeakPointer(Class* pointerClass, Object* initialTarget)
{
    setClass(pointerClass);
    set(initialTarget, false);
}

ObjectWeakPointer::ObjectWeakPointer(const ObjectWeakPointer& source) : Object(), View()
{
    setClass(source.getClassIfKnown());
    source.copyTo(*this);
}

ObjectWeakPointer::~ObjectWeakPointer()
{
    stopObserving();
}

void ObjectWeakPointer::startObserving(Object* object) const
{
    target = object;
    if (object != nullptr)
        const_cast<ObjectWeakPointer*>(this)->observe(object);
}

void ObjectWeakPointer::stopObserving() const
{
    if (target != nullptr)
        const_cast<ObjectWeakPointer*>(this)->unobserve(target);
    target = nullptr;
}

Class* ObjectWeakPointer::getTargetClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("target", Object::getStaticClass()) : Object::getStaticClass();
}

Object* ObjectWeakPointer::get() const
{
    if (target != nullptr || address.isEmpty())
        return target;
    ObjectSpace* foundSpace = nullptr;
    bool leftOwnership = false;
    Object* found = address.resolve(getSpace(), foundSpace, leftOwnership);
    if (found == nullptr || found->hasFlag(Destroying) || !found->isAttached())
        return nullptr;
    const Class* expected = getTargetClass();
    const Class* actual = found->getClass();
    if (expected != nullptr && (actual == nullptr || !actual->inheritsFrom(expected)))
    {
        getCurrentExecutionContext().warning("Warning: wrong type in weak pointer, expected " + expected->getName()
                                             + ", found " + found->getClassName() + " => reseting pointer");
        stopObserving();
        address.clear();
        return nullptr;
    }
    startObserving(found);
    if (leftOwnership)
        address.setFromObject(found, foundSpace);
    return found;
}

void ObjectWeakPointer::notifyTargets(Object* oldTarget, Object* newTarget)
{
    if (getSpace() == nullptr)
        return;
    if (oldTarget != nullptr && oldTarget->getSpace() != nullptr)
        oldTarget->notifyAttachables(this);
    if (newTarget != nullptr && newTarget->getSpace() != nullptr)
        newTarget->notifyAttachables(this);
}

void ObjectWeakPointer::set(Object* object, bool notify)
{
    Object* oldTarget = get();
    if (object != nullptr)
    {
        if (object == target)
            return;
        stopObserving();
        startObserving(object);
    }
    else
    {
        if (target == nullptr && address.isEmpty())
            return;
        stopObserving();
    }
    address.clear();
    if (!notify)
        return;
    // The old target is no longer observed, and the change notification may
    // let it go (a document nobody saved goes with its last user): a target
    // that is held by reference is held until it has been told.
    const Ref<Object> keepOldTarget(
        oldTarget != nullptr && !oldTarget->isNotReferenceCounted() && oldTarget->getReferenceCount() > 0 ? oldTarget
                                                                                                          : nullptr);
    changed();
    notifyTargets(oldTarget, target);
}

void ObjectWeakPointer::setAddress(const VariableAddress& newAddress, bool notify)
{
    if (newAddress == address)
        return;
    if (target != nullptr && address.isEmpty() && newAddress.resolve(getSpace()) == target)
    {
        address = newAddress;
        return;
    }
    Object* oldTarget = get();
    stopObserving();
    address = newAddress;
    if (!notify)
        return;
    changed();
    notifyTargets(oldTarget, address.resolve(getSpace()));
}

const VariableAddress& ObjectWeakPointer::getAddress() const
{
    if (address.isEmpty() && target != nullptr)
        address.setFromObject(target, getSpace());
    return address;
}

void ObjectWeakPointer::copyTo(Object& destination) const
{
    auto* d = dynamic_cast<ObjectWeakPointer*>(&destination);
    if (d == nullptr || d == this)
        return;
    if (d->target == target && d->address == address)
        return;
    Object* oldTarget = d->get();
    d->stopObserving();
    d->startObserving(target);
    d->address = address;
    d->changed();
    d->notifyTargets(oldTarget, d->target);
}

bool ObjectWeakPointer::equals(const Object& other) const
{
    const auto* o = dynamic_cast<const ObjectWeakPointer*>(&other);
    if (o == nullptr)
        return false;
    if (target != nullptr && o->target != nullptr)
        return target == o->target;
    if (address.isEmpty() && o->address.isEmpty())
        return target == nullptr && o->target == nullptr;
    return address == o->address;
}

juce::String ObjectWeakPointer::toString() const
{
    return getAddress().toString();
}

void ObjectWeakPointer::save(ObjectExporter& exporter) const
{
    const VariableAddress& a = getAddress();
    if (a.isEmpty() && target != nullptr)
        exporter.exportNativePointer(target);
    else
        a.save(exporter);
}

bool ObjectWeakPointer::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    if (state.getKind() == State::Kind::NativePointer)
    {
        set(static_cast<Object*>(const_cast<void*>(state.getNativePointer())), true);
        return true;
    }
    if (state.getKind() == State::Kind::Void)
    {
        set(nullptr, true);
        return true;
    }
    VariableAddress loaded;
    if (!loaded.load(importer))
        return false;
    setAddress(loaded, true);
    return true;
}

void ObjectWeakPointer::detachVariables()
{
    if (getSpace() != nullptr && target != nullptr && target->getSpace() != nullptr)
        target->notifyAttachables(this);
    Object::detachVariables();
}

juce::String ObjectWeakPointer::getChildLabel(const Object*) const
{
    return getFriendlyName();
}

void ObjectWeakPointer::objectDetached(Object* observed)
{
    // The target still has its uid and space here: note where it lives, so
    // that it can be found again once it is attached again (undo, mirroring).
    if (observed != nullptr && observed == target && address.isEmpty())
        address.setFromObject(target, getSpace());
    objectDeleted(observed);
}

void ObjectWeakPointer::objectDeleted(Object* observed)
{
    if (observed == nullptr || observed != target)
        return;
    stopObserving();
    changed();
}

void ObjectWeakPointer::targetDeleted()
{
    // The target is gone already: forget it without touching it.
    target = nullptr;
    address.clear();
    changed();
}
} // namespace qix
