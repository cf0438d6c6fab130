#pragma once

#include <qix/core/ThreadId.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

namespace qix
{
class Model;
class MTView;

// Deleter of shared references that must neither keep alive nor destroy what
// they point at.
struct NullDeleter
{
    void operator()(const void*) const noexcept {}
};
inline constexpr NullDeleter nullDeleter{};

// Something that happened to a model, told to each of its views on the thread
// under which the view registered. Subclasses carry the payload.
class MTNotification
{
public:
    // A non-zero coalescing value makes a queue ask the new notification which
    // of the queued ones it replaces.
    explicit MTNotification(uint64_t coalescingValue = 0) : coalescing(coalescingValue) {}
    virtual ~MTNotification() = default;

    MTNotification(const MTNotification&) = delete;
    MTNotification& operator=(const MTNotification&) = delete;

    virtual void notify(MTView* view) = 0;
    // True when the queued notification is to be dropped in favour of this
    // one; setting stop ends the walk over the queue.
    virtual bool supersedes(const MTNotification& /*queued*/, bool& /*stop*/) { return false; }

    // The model it is about, once posted; the reference does not keep it alive.
    Model* getModel() const noexcept { return model.get(); }
    uint64_t getCoalescing() const noexcept { return coalescing; }

private:
    std::shared_ptr<Model> model;
    const uint64_t coalescing;

    friend class Model;
    friend class MTNotificationCenter;
};

using MTNotificationPtr = std::shared_ptr<MTNotification>;

// The notifications waiting for the views of one thread, first in, first out.
class MTNotificationQueue
{
public:
    explicit MTNotificationQueue(ThreadId queueThreadId) : threadId(queueThreadId) {}

    MTNotificationQueue(const MTNotificationQueue&) = delete;
    MTNotificationQueue& operator=(const MTNotificationQueue&) = delete;

    // Drops the queued notifications that the new one supersedes, then appends it.
    void push(const MTNotificationPtr& notification);
    // Delivers the notifications that were queued when it started; those queued
    // meanwhile wait for the next call. Runs on the queue's own thread.
    void process();

    ThreadId getThreadId() const noexcept { return threadId; }
    size_t getNumNotifications() const;

private:
    mutable juce::CriticalSection lock;
    std::deque<MTNotificationPtr> notifications;
    const ThreadId threadId;
    bool closed = false;

    // Erases the notifications about the model, dropping them after the lock
    // is released.
    void removeNotificationsOf(const Model* model);
    // Drops everything and takes nothing more: the queue has left the center.
    void clear();

    friend class MTNotificationCenter;
};

// The process-wide set of per-thread notification queues.
class MTNotificationCenter
{
public:
    ~MTNotificationCenter();

    MTNotificationCenter(const MTNotificationCenter&) = delete;
    MTNotificationCenter& operator=(const MTNotificationCenter&) = delete;

    // Created on first use; none while it is being created on the calling thread.
    static MTNotificationCenter* getInstance();
    static MTNotificationCenter* getInstanceIfExists() noexcept;
    static void deleteInstance();

    // Queues the notification for every other thread that has views of its
    // model, then tells the calling thread's views.
    void post(const MTNotificationPtr& notification);
    // Delivers, on the calling thread, the notifications queued for it;
    // nothing when it has no queue.
    void dispatchNotifications();
    // The same, under the name the object library's callers use.
    void processCurrentThread() { dispatchNotifications(); }
    // Drops the thread's queue and what it holds, telling no view.
    void removeQueue(ThreadId threadId);
    void removeNotificationsOf(const Model* model);
    uint64_t getNumPendingNotifications() const;

private:
    MTNotificationCenter();

    // What a model's destructor calls: no notification about the model stays
    // queued and none is being delivered on another thread when it returns.
    static void forgetModel(const Model* model);

    mutable juce::CriticalSection lock;
    std::unordered_map<ThreadId, std::shared_ptr<MTNotificationQueue>> queues;

    friend class Model;
};
} // namespace qix
