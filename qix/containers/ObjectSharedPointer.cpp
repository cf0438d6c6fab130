#include <qix/containers/ObjectSharedPointer.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectOwnedPointer.h>

namespace qix
{
ObjectSharedPointer::ObjectSharedPointer(Object* initialPointee)
{
    set(initialPointee, false);
}

ObjectSharedPointer::ObjectSharedPointer(Class* pointerClass, Object* initialPointee)
{
    setClass(pointerClass);
    set(initialPointee, true);
}

ObjectSharedPointer::~ObjectSharedPointer()
{
    dropHeldObject(pointee, this);
}

void ObjectSharedPointer::set(Object* object, bool notify)
{
    if (object == pointee)
        return;
    // Counted first, so that an object that only the old pointee kept alive
    // survives the old pointee's release.
    if (object != nullptr)
    {
        object->addReference();
        if (isAttached() && !object->isAttached())
            object->attach(getSpace(), nullptr, this);
        else if (object->getOwner() == nullptr)
            object->setOwner(this);
    }
    dropHeldObject(pointee, this);
    pointee = object;
    if (notify)
        changed();
}

Class* ObjectSharedPointer::getTargetClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("target", Object::getStaticClass()) : Object::getStaticClass();
}

void ObjectSharedPointer::copyTo(Object& target) const
{
    if (auto* destination = dynamic_cast<ObjectSharedPointer*>(&target); destination != nullptr && destination != this)
        destination->set(pointee, true);
}

bool ObjectSharedPointer::equals(const Object& other) const
{
    const auto* o = dynamic_cast<const ObjectSharedPointer*>(&other);
    return o != nullptr && o->pointee == pointee;
}

juce::String ObjectSharedPointer::toString() const
{
    return pointee != nullptr ? "<" + pointee->toString() + ">" : juce::String("nil");
}

void ObjectSharedPointer::save(ObjectExporter& exporter) const
{
    if (pointee == nullptr)
        exporter.exportWeakPointer(0);
    else if (const uint64_t written = exporter.referToWrittenObject(*pointee); written != 0)
        exporter.exportWeakPointer(written);
    else
        exporter.exportPointee(pointee, getTargetClass());
}

bool ObjectSharedPointer::load(ObjectImporter& importer)
{
    Object* result = nullptr;
    const bool ok = importer.readObject(this, result, getTargetClass());
    if (!ok && result == nullptr)
        return false;
    const Ref<Object> keepAlive(result);
    set(result, true);
    return ok;
}

void ObjectSharedPointer::attachVariables()
{
    Object::attachVariables();
    if (pointee == nullptr)
        return;
    // A pointee that another holder attached to this space is there already:
    // attaching it again would announce it to the space views a second time.
    if (pointee->isAttached() && pointee->getSpace() == getSpace())
        pointee->setOwner(nullptr);
    else
        pointee->attachAsPart(getSpace(), nullptr, nullptr);
}

void ObjectSharedPointer::detachVariables()
{
    if (isSolelyOwnedBy(pointee, this))
        pointee->detachAsPart();
    Object::detachVariables();
}

void ObjectSharedPointer::markDestroying()
{
    Object::markDestroying();
    if (isSolelyOwnedBy(pointee, this))
        pointee->markDestroyingAsPart();
}

int ObjectSharedPointer::getChildIndex(const Object* child) const
{
    return child != nullptr && child == pointee ? 0 : Object::getChildIndex(child);
}

juce::String ObjectSharedPointer::getChildLabel(const Object* child) const
{
    return child != nullptr && child == pointee ? getFriendlyName() : juce::String();
}
} // namespace qix
