#pragma once

#include <atomic>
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
    // Removing the view from an object's observers waits while a walk on
    // another thread is calling the view. A view that observes objects of
    // other threads stops observing in the destructor of its most derived
    // class, before anything of it goes.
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

    bool isNotifying() const noexcept { return notifying.load(std::memory_order_relaxed); }
    void setNotifying(bool value) noexcept { notifying.store(value, std::memory_order_relaxed); }

private:
    std::unordered_set<Object*> observed;
    // Objects of several threads may call one view.
    std::atomic<bool> notifying{false};

    // One call of an object into this view, on the calling thread. The view's
    // destructor marks the calls running on its own thread, so that an object
    // does not touch a view that deleted itself (a view is never deleted on
    // another thread while it is being called there: its removal waits).
    class Call
    {
    public:
        explicit Call(const View* calledView) noexcept;
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        bool isViewDestroyed() const noexcept { return destroyed; }

    private:
        const View* view;
        Call* outer;
        bool destroyed = false;
        friend class View;
    };
    // The calls into views running on this thread, innermost first.
    static thread_local Call* innermostCall;

    // The deleted object forgets the view; only the object calls this.
    void forget(Object* object) { observed.erase(object); }
    friend class Object;
};
} // namespace qix
