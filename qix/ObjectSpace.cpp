#include <qix/ObjectSpace.h>

#include <qix/Class.h>
#include <qix/ExecutionContext.h>
#include <qix/ObjectSpaceMirrorer.h>
#include <qix/Service.h>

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

    Service* source = dynamic_cast<Service*>(getOwner());
    if (source == nullptr)
        source = getCurrentService();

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
        uid = source->getRandomGenerator().nextUint64();
    }
    else
    {
        for (auto it = uids.find(uid); it != uids.end(); it = uids.find(uid))
        {
            getCurrentExecutionContext().error("!!!!!!!!! UID Conflict !!!!!!!!!" + it->second->getFriendlyName()
                                               + " vs. " + object->getFriendlyName() + " both have UID @"
                                               + juce::String::toHexString(static_cast<juce::int64>(uid)));
            ++uid;
        }
    }
    uids[uid] = object;
    if (requested == 1)
        setRoot(object);
}

void ObjectSpace::unregisterUid(uint64_t uid)
{
    if (uid == 0)
        return;
    const juce::ScopedLock sl(lock);
    if (uid == 1 && root.isSet())
    {
        moveHeldObjectsOffRoot();
        root.take();
    }
    uids.erase(uid);
}

Object* ObjectSpace::findObject(uint64_t uid) const
{
    const juce::ScopedLock sl(lock);
    if (const auto it = uids.find(uid); it != uids.end())
        return it->second;
    return parentSpace != nullptr ? parentSpace->findObject(uid) : nullptr;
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
    object->attach(this, nullptr, this);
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
} // namespace qix
