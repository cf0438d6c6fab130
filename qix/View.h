#pragma once

#include <unordered_set>

namespace qix
{
class Object;

// Observer of individual objects: told when one of them changes, is detached
// or is deleted.
class View
{
public:
    View();
    virtual ~View();

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void objectChanged(Object* /*observed*/, Object* /*origin*/) {}
    virtual void objectDetached(Object* /*observed*/) {}
    virtual void objectDeleted(Object* /*observed*/) {}
    virtual Object* getRedirectedObject() { return nullptr; }

    // Weak pointers are views that reset themselves when their target is deleted.
    virtual bool isWeakPointer() const { return false; }
    virtual void targetDeleted() {}
    // Attachables are views that are told of their target's edits.
    virtual bool isAttachable() const { return false; }
    virtual void notify(Object* /*source*/) {}

    void observe(Object* object, bool notifyAtOnce = false);
    void unobserve(Object* object);
    // Stops observing one object and observes another instead; either may be none.
    void switchObserved(Object* from, Object* to);
    void unobserveAll();
    void unobserveAllExcept(Object* object);
    bool isObserving(Object* object) const { return observed.count(object) != 0; }
    int getNumObserved() const noexcept { return static_cast<int>(observed.size()); }

    bool isNotifying() const noexcept { return notifying; }
    void setNotifying(bool value) noexcept { notifying = value; }

private:
    std::unordered_set<Object*> observed;
    bool notifying = false;
    // Set while an object tells this view something; the destructor raises it
    // so that the object does not touch a view that deleted itself.
    bool* destroyedDuringNotification = nullptr;

    // The deleted object forgets the view; only the object calls this.
    void forget(Object* object) { observed.erase(object); }
    friend class Object;
};
} // namespace qix
