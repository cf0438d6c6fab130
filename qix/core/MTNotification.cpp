#include <qix/core/MTNotification.h>

#include <qix/core/Model.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace qix
{
namespace
{
std::recursive_mutex& instanceLock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::atomic<MTNotificationCenter*> instance{nullptr};
std::atomic<bool> instanceBeingCreated{false};

// Deliveries taken off a queue and not finished yet, process-wide, so that a
// model being destroyed can wait for those of other threads whatever becomes
// of their queue or of the center meanwhile.
class DeliveriesInFlight
{
public:
    void begin(const Model* model, ThreadId threadId)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        deliveries.push_back({model, threadId});
    }

    void end(const Model* model, ThreadId threadId)
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            const auto it = std::find_if(deliveries.rbegin(), deliveries.rend(),
                                         [&](const Delivery& d) { return d.model == model && d.threadId == threadId; });
            if (it != deliveries.rend())
                deliveries.erase(std::next(it).base());
        }
        finished.notify_all();
    }

    // Waits until no thread but the calling one delivers a notification about
    // the model; a delivery on the calling thread is further up its own stack.
    // True when it had to wait.
    bool waitForOtherThreads(const Model* model, ThreadId callingThreadId)
    {
        std::unique_lock<std::mutex> guard(mutex);
        const auto busy = [&] {
            return std::any_of(deliveries.begin(), deliveries.end(),
                               [&](const Delivery& d) { return d.model == model && d.threadId != callingThreadId; });
        };
        if (!busy())
            return false;
        finished.wait(guard, [&] { return !busy(); });
        return true;
    }

private:
    struct Delivery
    {
        const Model* model;
        ThreadId threadId;
    };

    std::mutex mutex;
    std::condition_variable finished;
    std::vector<Delivery> deliveries;
};

DeliveriesInFlight& deliveriesInFlight()
{
    static DeliveriesInFlight deliveries;
    return deliveries;
}

class DeliveryScope
{
public:
    DeliveryScope(const Model* m, ThreadId thread) : model(m), threadId(thread)
    {
        deliveriesInFlight().begin(model, threadId);
    }
    ~DeliveryScope() { deliveriesInFlight().end(model, threadId); }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    const Model* model;
    ThreadId threadId;
};
} // namespace

// --- queue ---------------------------------------------------------------------

void MTNotificationQueue::push(const MTNotificationPtr& notification)
{
    const juce::ScopedLock sl(lock);
    if (closed)
        return;
    if (notification->getCoalescing() != 0)
    {
        for (auto it = notifications.end(); it != notifications.begin();)
        {
            --it;
            bool stop = false;
            if (notification->supersedes(**it, stop))
                it = notifications.erase(it);
            if (stop)
                break;
        }
    }
    notifications.push_back(notification);
}

void MTNotificationQueue::process()
{
    const ThreadId callingThreadId = getCurrentThreadId();
    size_t count = 0;
    {
        const juce::ScopedLock sl(lock);
        count = notifications.size();
    }
    for (size_t i = 0; i < count; ++i)
    {
        MTNotificationPtr notification;
        std::optional<DeliveryScope> delivery;
        {
            const juce::ScopedLock sl(lock);
            if (notifications.empty())
                return;
            notification = std::move(notifications.front());
            notifications.pop_front();
            // Still under the lock: a model being destroyed now finds this
            // notification in flight instead of in no place at all.
            delivery.emplace(notification->getModel(), callingThreadId);
        }
        if (Model* model = notification->getModel())
            model->deliverNotification(notification, threadId);
    }
}

size_t MTNotificationQueue::getNumNotifications() const
{
    const juce::ScopedLock sl(lock);
    return notifications.size();
}

void MTNotificationQueue::removeNotificationsOf(const Model* model)
{
    std::deque<MTNotificationPtr> removed;
    {
        const juce::ScopedLock sl(lock);
        for (auto it = notifications.begin(); it != notifications.end();)
        {
            if ((*it)->getModel() == model)
            {
                removed.push_back(std::move(*it));
                it = notifications.erase(it);
            }
            else
                ++it;
        }
    }
}

void MTNotificationQueue::clear()
{
    std::deque<MTNotificationPtr> removed;
    const juce::ScopedLock sl(lock);
    removed.swap(notifications);
    closed = true;
}

// --- center --------------------------------------------------------------------

MTNotificationCenter::MTNotificationCenter() : queues(16)
{
}

MTNotificationCenter::~MTNotificationCenter()
{
    MTNotificationCenter* self = this;
    instance.compare_exchange_strong(self, nullptr);
    std::unordered_map<ThreadId, std::shared_ptr<MTNotificationQueue>> dropped;
    const juce::ScopedLock sl(lock);
    dropped.swap(queues);
    // A process still running on a dropped queue delivers nothing more from it.
    for (auto& entry : dropped)
        entry.second->clear();
}

MTNotificationCenter* MTNotificationCenter::getInstance()
{
    if (MTNotificationCenter* center = instance.load(std::memory_order_acquire))
        return center;
    const std::lock_guard<std::recursive_mutex> guard(instanceLock());
    if (instance.load(std::memory_order_acquire) == nullptr && !instanceBeingCreated.load())
    {
        instanceBeingCreated.store(true);
        auto* center = new MTNotificationCenter();
        instanceBeingCreated.store(false);
        instance.store(center, std::memory_order_release);
    }
    return instance.load(std::memory_order_acquire);
}

MTNotificationCenter* MTNotificationCenter::getInstanceIfExists() noexcept
{
    return instance.load(std::memory_order_acquire);
}

void MTNotificationCenter::deleteInstance()
{
    const std::lock_guard<std::recursive_mutex> guard(instanceLock());
    delete instance.exchange(nullptr);
}

void MTNotificationCenter::post(const MTNotificationPtr& notification)
{
    if (notification == nullptr)
        return;
    const ThreadId callingThreadId = getCurrentThreadId();
    const std::shared_ptr<Model> model = notification->model;
    if (model == nullptr)
        return;

    bool callingThreadHasViews = false;
    {
        const juce::ScopedLock viewsGuard(model->viewsLock);
        for (const auto& entry : model->viewsByThread)
        {
            if (entry.first == callingThreadId)
            {
                callingThreadHasViews = true;
                continue;
            }
            std::shared_ptr<MTNotificationQueue> queue;
            {
                const juce::ScopedLock sl(lock);
                auto& slot = queues[entry.first];
                if (slot == nullptr)
                    slot = std::make_shared<MTNotificationQueue>(entry.first);
                queue = slot;
            }
            queue->push(notification);
        }
    }
    if (callingThreadHasViews)
        model->deliverNotification(notification, callingThreadId);
}

void MTNotificationCenter::dispatchNotifications()
{
    std::shared_ptr<MTNotificationQueue> queue;
    {
        const juce::ScopedLock sl(lock);
        const auto it = queues.find(getCurrentThreadId());
        if (it == queues.end())
            return;
        queue = it->second;
    }
    queue->process();
}

void MTNotificationCenter::removeQueue(ThreadId threadId)
{
    std::shared_ptr<MTNotificationQueue> queue;
    {
        const juce::ScopedLock sl(lock);
        const auto it = queues.find(threadId);
        if (it == queues.end())
            return;
        queue = std::move(it->second);
        queues.erase(it);
    }
    // Emptied as well, so that a process still running on it stops instead of
    // delivering what this call discards.
    queue->clear();
}

void MTNotificationCenter::removeNotificationsOf(const Model* model)
{
    const juce::ScopedLock sl(lock);
    for (auto& entry : queues)
        entry.second->removeNotificationsOf(model);
}

uint64_t MTNotificationCenter::getNumPendingNotifications() const
{
    const juce::ScopedLock sl(lock);
    uint64_t count = 0;
    for (const auto& entry : queues)
        count += entry.second->getNumNotifications();
    return count;
}

void MTNotificationCenter::forgetModel(const Model* model)
{
    const ThreadId callingThreadId = getCurrentThreadId();
    // A delivery that was in flight may have queued one more notification
    // about the model before it saw the model being destroyed: sweep again
    // after each wait.
    do
    {
        if (MTNotificationCenter* center = getInstanceIfExists())
            center->removeNotificationsOf(model);
    } while (deliveriesInFlight().waitForOtherThreads(model, callingThreadId));
}
} // namespace qix
