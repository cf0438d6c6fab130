#include <qix/containers/ObjectOwnedPointer.h>

#include <qix/core/UpperLayerCalls.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

namespace qix
{
bool isSolelyOwnedBy(const Object* object, const Object* holder)
{
    return object != nullptr && object->getOwner() == holder && object->getReferenceCount() == 1;
}

Object& assignObject(Object& destination, const Object& source)
{
    if (&destination == &source)
        return destination;
    if (destination.getClassIfKnown() == nullptr)
        if (Class* c = source.getClassIfKnown())
            destination.setClass(c);
    source.copyTo(destination);
    return destination;
}

void dropHeldObject(Object*& slot, const Object* holder)
{
    Object* former = slot;
    if (former == nullptr)
        return;
    // The slot is empty before the release, so that a destructor reached from
    // it does not find the object here again.
    slot = nullptr;
    if (former->getOwner() == holder)
        former->setOwner(nullptr);
    former->release(true);
}

ObjectOwnedPointer::ObjectOwnedPointer(Object* initialPointee)
{
    set(initialPointee, false);
}

ObjectOwnedPointer::ObjectOwnedPointer(Class* pointerClass, Object* initialPointee)
{
    setClass(pointerClass);
    set(initialPointee, true);
}

ObjectOwnedPointer::~ObjectOwnedPointer()
{
    dropHeldObject(pointee, this);
}

void ObjectOwnedPointer::set(Object* object, bool notify)
{
    if (object == pointee)
        return;
    // The new pointee is counted before the old one goes, so that an object
    // that only the old pointee kept alive survives its release.
    if (object != nullptr)
        object->adoptBy(this);
    dropHeldObject(pointee, this);
    pointee = object;
    if (notify)
        changed();
}

Object* ObjectOwnedPointer::take()
{
    Object* former = pointee;
    if (former == nullptr)
        return nullptr;
    if (former->getOwner() == this)
        former->setOwner(nullptr);
    if (!former->isNotReferenceCounted() && former->getReferenceCount() != 0)
        former->release(false);
    pointee = nullptr;
    changed();
    return former;
}

Class* ObjectOwnedPointer::getTargetClass() const
{
    if (targetClass == nullptr)
    {
        const Class* c = getClass();
        targetClass =
            c != nullptr ? c->getClassAttribute("target", Object::getStaticClass()) : Object::getStaticClass();
    }
    return targetClass;
}

void ObjectOwnedPointer::setTargetClass(Class* pointedClass)
{
    setClass(pointedClass != nullptr ? getOwnedPointerClass(pointedClass) : ObjectOwnedPointer::getStaticClass());
    targetClass = pointedClass;
}

bool ObjectOwnedPointer::readDisplayAttribute(const char* name, bool defaultValue,
                                              const VariableSignature* declaration) const
{
    if (declaration == nullptr)
        declaration = getDeclaration();
    if (declaration != nullptr && declaration->attributes.contains(name))
        return declaration->attributes.getBoolean(name, defaultValue);
    const Class* c = getClass();
    return c != nullptr ? c->getBooleanAttribute(name, defaultValue) : defaultValue;
}

bool ObjectOwnedPointer::isDisplayedInElementTree(const VariableSignature* declaration) const
{
    return readDisplayAttribute("displayInElementTree", false, declaration);
}

bool ObjectOwnedPointer::hasTypeSelector(const VariableSignature* declaration) const
{
    return readDisplayAttribute("displayTypeSelector", true, declaration);
}

void ObjectOwnedPointer::setClass(Class* classObject)
{
    Object::setClass(classObject);
    targetClass = nullptr;
}

void ObjectOwnedPointer::copyTo(Object& target) const
{
    auto* destination = dynamic_cast<ObjectOwnedPointer*>(&target);
    if (destination == nullptr || destination == this)
        return;
    if (pointee != nullptr && destination->pointee != nullptr
        && pointee->getClass() == destination->pointee->getClass())
    {
        pointee->copyTo(*destination->pointee);
        return;
    }
    destination->set(pointee != nullptr ? pointee->clone() : nullptr, true);
}

bool ObjectOwnedPointer::equals(const Object& other) const
{
    const auto* o = dynamic_cast<const ObjectOwnedPointer*>(&other);
    return o != nullptr && o->pointee == pointee;
}

bool ObjectOwnedPointer::equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const
{
    const auto* o = dynamic_cast<const ObjectOwnedPointer*>(&other);
    if (o == nullptr)
        return false;
    if (pointee == nullptr || o->pointee == nullptr)
        return pointee == o->pointee;
    if (predicate(*pointee) && predicate(*o->pointee))
        return true;
    return o->pointee->equalsIgnoring(*pointee, predicate);
}

juce::String ObjectOwnedPointer::toString() const
{
    return pointee != nullptr ? "<" + pointee->toString() + ">" : juce::String("nil");
}

void ObjectOwnedPointer::save(ObjectExporter& exporter) const
{
    exporter.exportPointee(pointee, getTargetClass());
}

bool ObjectOwnedPointer::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    if (state.getKind() == State::Kind::OwnedPointer && state.getPointedState() != nullptr
        && state.getPointedState()->getUid() == 0 && pointee != nullptr && pointee->getUid() == 0)
    {
        // A State without class tag names the pointed class, as it was written.
        const StatePtr pointed = state.getPointedState();
        const Class* named = pointed->getClassExpression() != nullptr ? pointed->getClass() : getTargetClass();
        if (named != nullptr && named == pointee->getClass())
        {
            importer.pushState(pointed);
            const bool ok = importer.importObject(*pointee);
            importer.popState();
            return ok;
        }
    }

    // A pointee that loaded with faults is kept as far as it loaded, as the
    // members around it are; the load still answers false.
    Object* result = nullptr;
    const bool ok = importer.readObject(this, result, getTargetClass());
    if (!ok && result == nullptr)
        return false;
    const Ref<Object> keepAlive(result);
    set(result, true);
    return ok;
}

void ObjectOwnedPointer::attachVariables()
{
    Object::attachVariables();
    if (pointee == nullptr)
        return;
    if (pointee->isAttached())
        pointee->setOwner(this);
    else
        pointee->attachAsPart(getSpace(), nullptr, this);
}

void ObjectOwnedPointer::detachVariables()
{
    Object::detachVariables();
    if (isSolelyOwnedBy(pointee, this))
        pointee->detachAsPart();
}

void ObjectOwnedPointer::markDestroying()
{
    Object::markDestroying();
    if (isSolelyOwnedBy(pointee, this))
        pointee->markDestroyingAsPart();
}

int ObjectOwnedPointer::getChildIndex(const Object* child) const
{
    return child != nullptr && child == pointee ? 0 : Object::getChildIndex(child);
}

juce::String ObjectOwnedPointer::getChildLabel(const Object* child) const
{
    return child != nullptr && child == pointee ? getFriendlyName() : juce::String();
}

bool isOwnedPointer(const Object* object)
{
    return Object::castTo<ObjectOwnedPointer>(object) != nullptr;
}
} // namespace qix
