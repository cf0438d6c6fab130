#include <qix/state/ObjectSpace.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/RuntimeHooks.h>
#include <qix/core/UpperLayerCalls.h>
#include <qix/state/ObjectSpaceMirrorer.h>

#include <algorithm>

namespace qix
{
ObjectSpace::ObjectSpace()
{
    root.setOwner(this);
}

ObjectSpace::ObjectSpace(const juce::String& spaceName) : ObjectSpace()
{
    name.setValue(spaceName, false);
}

ObjectSpace::~ObjectSpace()
{
    removeMirror();
    for (auto* v : views)
    {
        v->space = nullptr;
        delete v;
    }
    views.clear();
    dropHeldObjects();
    setRoot(nullptr);
}

Object* ObjectSpace::createInstance(Class* classObject, Object* owner)
{
    return classObject != nullptr ? classObject->createObject(owner) : nullptr;
}

void ObjectSpace::registerObject(Object* object, uint64_t& uid)
{
    if (object == nullptr || object->isNotReferenceCounted())
        return;

    // Without the runtime's hooks there is no service at all.
    const RuntimeHooks* hooks = getRuntimeHooks();
    Service* source = hooks != nullptr ? hooks->asService(getOwner()) : nullptr;
    if (source == nullptr && hooks != nullptr)
        source = hooks->getCurrentService();

    const juce::ScopedLock sl(lock);
    const uint64_t requested = uid;
    if (requested == 0)
    {
        if (source == nullptr)
        {
            getCurrentExecutionContext().error("No service to draw a uid from for an object of "
                                               + object->getClassName());
            return;
        }
        uid = hooks->drawUid(*source);
    }
    else
    {
        for (Object* registered = uids.find(uid); registered != nullptr; registered = uids.find(uid))
        {
            getCurrentExecutionContext().error("!!!!!!!!! UID Conflict !!!!!!!!!" + registered->getFriendlyName()
                                               + " vs. " + object->getFriendlyName() + " both have UID @"
                                               + juce::String::toHexString(static_cast<juce::int64>(uid)));
            ++uid;
        }
    }
    uids.set(uid, object);
    numUidChanges.fetch_add(1, std::memory_order_release);
    // Any saved object may carry uid 1: only the object setRootObject attaches
    // becomes the root, so that a nested one cannot free the tree it loads into.
    if (requested == 1 && object == installingRoot)
        setRoot(object);
}

void ObjectSpace::unregisterUid(uint64_t uid)
{
    if (uid == 0)
        return;
    const juce::ScopedLock sl(lock);
    if (uid == 1 && root.isSet() && uids.find(1) == root.get())
    {
        moveHeldObjectsOffRoot();
        root.take();
    }
    uids.erase(uid);
    numUidChanges.fetch_add(1, std::memory_order_release);
}

Object* ObjectSpace::findObject(uint64_t uid) const
{
    const juce::ScopedLock sl(lock);
    if (Object* object = uids.find(uid))
        return object;
    return parentSpace != nullptr ? parentSpace->findObject(uid) : nullptr;
}

void ObjectSpace::prefetchObjects(const uint64_t* objectUids, size_t count) const noexcept
{
    const juce::ScopedLock sl(lock);
    // All table entries first, so that their reads overlap; then each
    // object's first two cache lines (its header and first members).
    for (size_t i = 0; i < count; ++i)
        uids.prefetchSlot(objectUids[i]);
    for (size_t i = 0; i < count; ++i)
        if (const Object* object = uids.find(objectUids[i]))
        {
            __builtin_prefetch(object, 1);
            __builtin_prefetch(reinterpret_cast<const char*>(object) + 64, 1);
        }
}

uint64_t ObjectSpace::findObjects(const uint64_t* objectUids, size_t count, Object** found) const noexcept
{
    const juce::ScopedLock sl(lock);
    for (size_t i = 0; i < count; ++i)
        uids.prefetchSlot(objectUids[i]);
    for (size_t i = 0; i < count; ++i)
    {
        found[i] = uids.find(objectUids[i]);
        if (found[i] != nullptr)
        {
            __builtin_prefetch(found[i], 1);
            __builtin_prefetch(reinterpret_cast<const char*>(found[i]) + 64, 1);
        }
    }
    return numUidChanges.load(std::memory_order_relaxed);
}

Object* ObjectSpace::UidTable::find(uint64_t uid) const noexcept
{
    if (uid == 0)
        return zeroObject;
    const size_t mask = slots.size() - 1;
    for (size_t i = static_cast<size_t>(uid) & mask;; i = (i + 1) & mask)
    {
        if (slots[i].uid == uid)
            return slots[i].object;
        if (slots[i].uid == 0)
            return nullptr;
    }
}

void ObjectSpace::UidTable::set(uint64_t uid, Object* object)
{
    if (uid == 0)
    {
        zeroObject = object;
        return;
    }
    // At most half full: a missing uid ends its search soon.
    if (2 * (count + 1) > slots.size())
        grow();
    const size_t mask = slots.size() - 1;
    size_t i = static_cast<size_t>(uid) & mask;
    while (slots[i].uid != 0 && slots[i].uid != uid)
        i = (i + 1) & mask;
    if (slots[i].uid == 0)
        ++count;
    slots[i] = {uid, object};
}

void ObjectSpace::UidTable::erase(uint64_t uid) noexcept
{
    if (uid == 0)
    {
        zeroObject = nullptr;
        return;
    }
    const size_t mask = slots.size() - 1;
    size_t i = static_cast<size_t>(uid) & mask;
    while (slots[i].uid != uid)
    {
        if (slots[i].uid == 0)
            return;
        i = (i + 1) & mask;
    }
    // The uids after it in its run move up where their search passes the
    // freed slot, so that no search stops short of them.
    for (size_t j = (i + 1) & mask; slots[j].uid != 0; j = (j + 1) & mask)
    {
        const size_t home = static_cast<size_t>(slots[j].uid) & mask;
        // Movable when its home is not in (i, j], cyclically.
        if (((j - home) & mask) >= ((j - i) & mask))
        {
            slots[i] = slots[j];
            i = j;
        }
    }
    slots[i] = {};
    --count;
}

void ObjectSpace::UidTable::grow()
{
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old)
        if (slot.uid != 0)
        {
            size_t i = static_cast<size_t>(slot.uid) & mask;
            while (slots[i].uid != 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
}

int ObjectSpace::getNumObjects() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(uids.size());
}

void ObjectSpace::setRoot(Object* object)
{
    if (object != root.get())
        moveHeldObjectsOffRoot();
    root.set(object, true);
}

void ObjectSpace::setRootObject(Object* object, bool withRootUid)
{
    if (object == nullptr)
        return;
    object->enableReferenceCounting();
    if (withRootUid)
        object->setUid(1);
    else
        setRoot(object);
    if (!withRootUid)
    {
        object->attach(this, nullptr, this);
        return;
    }
    {
        const juce::ScopedLock sl(lock);
        installingRoot = object;
    }
    object->attach(this, nullptr, this);
    const juce::ScopedLock sl(lock);
    installingRoot = nullptr;
}

void ObjectSpace::holdUntilAdopted(Object* object)
{
    if (object == nullptr || std::find(heldObjects.begin(), heldObjects.end(), object) != heldObjects.end())
        return;
    object->addReference();
    heldObjects.push_back(object);
}

void ObjectSpace::releaseHoldOf(Object* object)
{
    const auto it = std::find(heldObjects.begin(), heldObjects.end(), object);
    if (it == heldObjects.end())
        return;
    heldObjects.erase(it);
    object->release(true);
}

void ObjectSpace::dropHeldObjects()
{
    std::vector<Object*> dropped;
    dropped.swap(heldObjects);
    for (Object* object : dropped)
    {
        // Nothing in the tree refers to it: it leaves its stand-in owner, and
        // leaves the space even when some other holder keeps it alive.
        if (object->getOwner() == root.get() || object->getOwner() == this)
            object->setOwner(nullptr);
        if (object->getReferenceCount() > 1 && object->isAttached())
            object->detach();
        object->release(true);
    }
}

void ObjectSpace::moveHeldObjectsOffRoot()
{
    Object* current = root.get();
    if (current == nullptr)
        return;
    for (Object* object : heldObjects)
        if (object->getOwner() == current)
            object->setOwner(this);
}

bool ObjectSpace::clearRoot()
{
    dropHeldObjects();
    if (!root.isSet())
        return false;
    setRoot(nullptr);
    if (busy)
        return true;
    busy = true;
    if (mirrorer != nullptr)
    {
        mirrorer->sendClear();
        mirrorer->flush();
    }
    busy = false;
    return true;
}

void ObjectSpace::addMirror(MessageProcessor* processor, bool discardBasedOnNumChanges, double intervalSeconds)
{
    if (mirrorer != nullptr)
        return;
    mirrorer = new ObjectSpaceMirrorer(*this, processor, discardBasedOnNumChanges, intervalSeconds);
    addView(mirrorer);
}

void ObjectSpace::removeMirror()
{
    if (mirrorer == nullptr || busy)
        return;
    busy = true;
    removeView(mirrorer);
    delete mirrorer; // flushes what is pending
    mirrorer = nullptr;
    busy = false;
}

void ObjectSpace::updateMirroring(double nowSeconds)
{
    if (busy || mirrorer == nullptr)
        return;
    busy = true;
    mirrorer->tick(nowSeconds);
    busy = false;
}

void ObjectSpace::addView(ObjectSpaceView* view)
{
    view->space = this;
    views.push_back(view);
}

void ObjectSpace::removeView(ObjectSpaceView* view)
{
    const auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return;
    view->space = nullptr;
    views.erase(it);
}

template <class Call>
void ObjectSpace::tellViews(Call&& call)
{
    for (size_t i = 0; i < views.size(); ++i)
        call(views[i]);
}

void ObjectSpace::notifyObjectCreated(Object* object)
{
    tellViews([object](ObjectSpaceView* v) { v->objectCreated(object); });
}

void ObjectSpace::notifyObjectChanged(Object* object)
{
    if (object->isAttached())
        tellViews([object](ObjectSpaceView* v) { v->objectChanged(object); });
}

void ObjectSpace::notifyObjectDestroyed(Object* object)
{
    tellViews([object](ObjectSpaceView* v) { v->objectDestroyed(object); });
}

void ObjectSpace::notifyObjectDetached(Object* object)
{
    tellViews([object](ObjectSpaceView* v) { v->objectDetached(object); });
}

// --- the kernel's calls ------------------------------------------------------------------------

namespace spaceCalls
{
juce::String getName(const ObjectSpace& space)
{
    return space.getName();
}

void registerObject(ObjectSpace& space, Object* object, uint64_t& uid)
{
    space.registerObject(object, uid);
}

void unregisterUid(ObjectSpace& space, uint64_t uid)
{
    space.unregisterUid(uid);
}

Object* createInstance(ObjectSpace& space, Class* classObject, Object* owner)
{
    return space.createInstance(classObject, owner);
}

Object* findObject(const ObjectSpace& space, uint64_t uid)
{
    return space.findObject(uid);
}

void notifyObjectCreated(ObjectSpace& space, Object* object)
{
    space.notifyObjectCreated(object);
}

void notifyObjectChanged(ObjectSpace& space, Object* object)
{
    space.notifyObjectChanged(object);
}

void notifyObjectDestroyed(ObjectSpace& space, Object* object)
{
    space.notifyObjectDestroyed(object);
}

void notifyObjectDetached(ObjectSpace& space, Object* object)
{
    space.notifyObjectDetached(object);
}

void releaseHold(ObjectSpace& space, Object* object)
{
    space.releaseHold(object);
}
} // namespace spaceCalls
} // namespace qix
