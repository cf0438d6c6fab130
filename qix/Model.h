#pragma once

#include <qix/Object.h>
#include <qix/Service.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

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
    void addView(MTView* view, uint64_t threadId = invalidThreadId);
    void removeView(MTView* view);
    bool hasView(MTView* view) const;

    // Takes ownership of the notification: it reaches the views of other
    // threads through their queues and those of the calling thread at once.
    // A model being destroyed drops it.
    void postNotification(MTNotification* notification);
    // Tells every view registered for the thread, holding no lock meanwhile.
    void deliverNotification(const std::shared_ptr<MTNotification>& notification, uint64_t threadId);

    // "Thread <id>: <n> views." then a tab and the type name of each view.
    void printViews(juce::OutputStream& stream) const;

    bool isDestroying() const noexcept { return destroying.load(std::memory_order_acquire); }

private:
    juce::CriticalSection lock;
    std::atomic<bool> destroying{false};
    mutable juce::CriticalSection viewsLock;
    // Sets are replaced, never changed in place, so that a delivery can walk
    // the one it took after viewsLock is released.
    std::unordered_map<uint64_t, std::shared_ptr<const ViewSet>> viewsByThread;

    friend class MTNotificationCenter;

    QIX_CLASS(Model, Object, .abstract = true)
};

// Observer of models, told on the thread under which it registered. The
// registrations end when the view stops observing, when the model is
// destroyed or when the view is.
class MTView
{
public:
    MTView() = default;
    virtual ~MTView();

    MTView(const MTView&) = delete;
    MTView& operator=(const MTView&) = delete;

    // Registers with the model for the calling thread.
    void observe(Model* model);
    void stopObserving(Model* model);
    void stopObservingAll();
    void stopObservingAllExcept(Model* modelToKeep);
    bool isObserving(const Model* model) const;

    // Bookkeeping of the models; only models call these.
    void addModel(Model* model);
    void removeModel(Model* model);

private:
    mutable juce::CriticalSection lock;
    std::unordered_set<Model*> models;
};
} // namespace qix
