#pragma once

#include <qix/Object.h>
#include <qix/ThreadId.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qix
{
class MTNotification;
class MTView;

// Base of objects whose views register per thread and are told on their own
// thread: a notification posted about a model reaches each view on the thread
// under which the view registered.
class Model : public Object
{
public:
    using ViewSet = std::unordered_set<MTView*>;

    Model();
    explicit Model(Class* classObject);
    // Withdraws the model's queued notifications, waits for a delivery about it
    // that another thread has already taken off its queue, then unregisters
    // every view.
    ~Model() override;

    // invalidThreadId registers the view for the calling thread.
    void addView(MTView* view, ThreadId threadId = invalidThreadId);
    // Undoes one registration of the view. A delivery to the view on another
    // thread under that registration returns before this does.
    void removeView(MTView* view);
    bool hasView(MTView* view) const;

    // Takes ownership of the notification: it reaches the views of other
    // threads through their queues and those of the calling thread at once.
    // A model being destroyed drops it.
    void postNotification(MTNotification* notification);
    // Tells every view registered for the thread, holding no lock meanwhile.
    // A view that stops being registered for the thread during the delivery
    // (it is removed, or deleted by another view's callback or on another
    // thread) is not called after that.
    void deliverNotification(const std::shared_ptr<MTNotification>& notification, ThreadId threadId);

    // "Thread <id>: <n> views." then a tab and the type name of each view.
    void printViews(juce::OutputStream& stream) const;

    bool isDestroying() const noexcept { return destroying.load(std::memory_order_acquire); }

private:
    juce::CriticalSection lock;
    std::atomic<bool> destroying{false};
    mutable juce::CriticalSection viewsLock;
    // Sets are replaced, never changed in place, so that a delivery can walk
    // the one it took after viewsLock is released.
    std::unordered_map<ThreadId, std::shared_ptr<const ViewSet>> viewsByThread;

    // Under the registration lock: drops one registration of the view (the
    // first found), or all of them; answers the threads it was dropped for.
    std::vector<ThreadId> unregister(MTView* view, bool everywhere);

    friend class MTNotificationCenter;
    friend class MTView;

    QIX_CLASS(Model, Object, .abstract = true)
};

// Observer of models, told on the thread under which it registered. The
// registrations end when the view stops observing, when the model is
// destroyed or when the view is.
class MTView
{
public:
    MTView() = default;
    // Ends every registration, on every thread, and waits for deliveries to
    // the view running on other threads. A view whose notify uses members of
    // a derived class, and that is destroyed on another thread than the one
    // it registered for, calls stopObservingAll in its own destructor.
    virtual ~MTView();

    MTView(const MTView&) = delete;
    MTView& operator=(const MTView&) = delete;

    // Registers with the model for the calling thread.
    void observe(Model* model);
    void stopObserving(Model* model);
    // End every registration with the models (but the one kept), whatever
    // thread each was made for.
    void stopObservingAll();
    void stopObservingAllExcept(Model* modelToKeep);
    bool isObserving(const Model* model) const;

    // Bookkeeping of the models, one count per registration; only models
    // call these.
    void addModel(Model* model);
    void removeModel(Model* model);

private:
    mutable juce::CriticalSection lock;
    std::unordered_map<Model*, int> models;
};
} // namespace qix
