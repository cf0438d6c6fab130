#include <qix/core/Model.h>

#include <qix/core/MTNotification.h>

#include <cxxabi.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace qix
{
namespace
{
// Every change of a registration touches a model's table and a view's set of
// models. Making each such change under one process-wide lock means that a
// model being destroyed and a view that stops observing on another thread
// never hold one of the two locks while they wait for the other; under it a
// view's lock is always taken before a model's viewsLock.
std::recursive_mutex& registrationLock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

juce::String typeNameOf(const MTView& view)
{
    const char* mangled = typeid(view).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const juce::String name = juce::String::fromUTF8(status == 0 && demangled != nullptr ? demangled : mangled);
    std::free(demangled);
    return name;
}

constexpr size_t initialBuckets = 16;

// The calls of notify running on any thread, each for one view of one model
// under one of its registrations, and the deliveries that make them (no
// view). A view that stops being registered waits here for the calls of other
// threads, so that it is not called after its removal; a model being
// destroyed waits for the deliveries.
class ViewCallsInFlight
{
public:
    struct Call
    {
        const Model* model;
        const MTView* view;
        ThreadId registeredFor;
        ThreadId callingThread;
    };

    // Under the model's viewsLock, so that a removal either comes first and
    // the call does not begin, or finds the call here.
    void begin(const Call& call)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        calls.push_back(call);
    }

    void end(const Call& call)
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            const auto it = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
                return c.model == call.model && c.view == call.view && c.registeredFor == call.registeredFor
                       && c.callingThread == call.callingThread;
            });
            if (it != calls.end())
                calls.erase(it);
        }
        ended.notify_all();
    }

    // Waits until no thread but the calling one runs a call for the model and
    // the view (any view, and whole deliveries, when none is given) under one
    // of the registrations (any when none are given). A call on the calling
    // thread is further up its own stack.
    void waitForOtherThreads(const Model* model, const MTView* view, const std::vector<ThreadId>* registrations)
    {
        const ThreadId self = getCurrentThreadId();
        std::unique_lock<std::mutex> guard(mutex);
        ended.wait(guard, [&] {
            return std::none_of(calls.begin(), calls.end(), [&](const Call& c) {
                return c.model == model && (view == nullptr || c.view == view) && c.callingThread != self
                       && (registrations == nullptr
                           || std::find(registrations->begin(), registrations->end(), c.registeredFor)
                                  != registrations->end());
            });
        });
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<Call> calls;
};

ViewCallsInFlight& viewCallsInFlight()
{
    static ViewCallsInFlight calls;
    return calls;
}
} // namespace

// --- model -----------------------------------------------------------------------

Model::Model() : viewsByThread(initialBuckets)
{
}

Model::Model(Class* classObject) : Object(classObject), viewsByThread(initialBuckets)
{
}

Model::~Model()
{
    destroying.store(true);
    // Before any lock is taken: a delivery in flight on another thread may
    // register or unregister views while this waits for it.
    MTNotificationCenter::forgetModel(this);

    {
        const std::lock_guard<std::recursive_mutex> registration(registrationLock());
        const juce::ScopedLock modelGuard(lock);
        std::unordered_map<ThreadId, std::shared_ptr<const ViewSet>> table;
        {
            const juce::ScopedLock viewsGuard(viewsLock);
            table.swap(viewsByThread);
        }
        for (const auto& entry : table)
            for (MTView* view : *entry.second)
                view->removeModel(this);
    }
    // A delivery by a posting thread is in no queue: it is waited for here.
    viewCallsInFlight().waitForOtherThreads(this, nullptr, nullptr);
}

void Model::addView(MTView* view, ThreadId threadId)
{
    if (view == nullptr)
        return;
    if (threadId == invalidThreadId)
        threadId = getCurrentThreadId();

    const std::lock_guard<std::recursive_mutex> registration(registrationLock());
    {
        const juce::ScopedLock viewsGuard(viewsLock);
        auto& views = viewsByThread[threadId];
        if (views != nullptr && views->count(view) != 0)
            return;
        auto updated = views != nullptr ? std::make_shared<ViewSet>(*views) : std::make_shared<ViewSet>(initialBuckets);
        updated->insert(view);
        views = std::move(updated);
    }
    view->addModel(this);
}

std::vector<ThreadId> Model::unregister(MTView* view, bool everywhere)
{
    std::vector<ThreadId> threads;
    {
        const juce::ScopedLock viewsGuard(viewsLock);
        for (auto it = viewsByThread.begin(); it != viewsByThread.end();)
        {
            const ViewSet& views = *it->second;
            if (views.count(view) == 0)
            {
                ++it;
                continue;
            }
            threads.push_back(it->first);
            if (views.size() == 1)
                it = viewsByThread.erase(it);
            else
            {
                auto updated = std::make_shared<ViewSet>(views);
                updated->erase(view);
                it->second = std::move(updated);
                ++it;
            }
            if (!everywhere)
                break;
        }
    }
    for (size_t i = 0; i < threads.size(); ++i)
        view->removeModel(this);
    return threads;
}

void Model::removeView(MTView* view)
{
    if (view == nullptr)
        return;
    std::vector<ThreadId> threads;
    {
        const std::lock_guard<std::recursive_mutex> registration(registrationLock());
        threads = unregister(view, false);
    }
    if (!threads.empty())
        viewCallsInFlight().waitForOtherThreads(this, view, &threads);
}

bool Model::hasView(MTView* view) const
{
    return view != nullptr && view->isObserving(this);
}

void Model::postNotification(MTNotification* notification)
{
    if (notification == nullptr)
        return;
    MTNotificationPtr shared(notification);
    if (isDestroying())
        return;
    notification->model = std::shared_ptr<Model>(this, nullDeleter);
    if (MTNotificationCenter* center = MTNotificationCenter::getInstance())
        center->post(shared);
}

void Model::deliverNotification(const std::shared_ptr<MTNotification>& notification, ThreadId threadId)
{
    if (notification == nullptr || isDestroying())
        return;
    struct EndCall
    {
        const ViewCallsInFlight::Call& call;
        ~EndCall() { viewCallsInFlight().end(call); }
    };
    const ThreadId callingThread = getCurrentThreadId();
    // The whole delivery is in flight too: a model destroyed on another
    // thread waits until this no longer touches it.
    const ViewCallsInFlight::Call delivery{this, nullptr, threadId, callingThread};
    std::shared_ptr<const ViewSet> views;
    {
        const juce::ScopedLock viewsGuard(viewsLock);
        const auto it = viewsByThread.find(threadId);
        if (isDestroying() || it == viewsByThread.end())
            return;
        views = it->second;
        viewCallsInFlight().begin(delivery);
    }
    const EndCall endDelivery{delivery};
    for (MTView* view : *views)
    {
        const ViewCallsInFlight::Call call{this, view, threadId, callingThread};
        {
            // The set taken above may hold views removed since, or deleted by
            // an earlier view's notify: only those still registered are told.
            const juce::ScopedLock viewsGuard(viewsLock);
            if (isDestroying())
                return;
            const auto it = viewsByThread.find(threadId);
            if (it == viewsByThread.end() || it->second->count(view) == 0)
                continue;
            viewCallsInFlight().begin(call);
        }
        const EndCall endCall{call};
        notification->notify(view);
    }
}

void Model::printViews(juce::OutputStream& stream) const
{
    const juce::ScopedLock viewsGuard(viewsLock);
    for (const auto& entry : viewsByThread)
    {
        stream << "Thread "
               << "0x" + juce::String::toHexString(static_cast<juce::int64>(entry.first)) << ": "
               << juce::String(static_cast<juce::uint64>(entry.second->size())) << " views.\n\t";
        for (const MTView* view : *entry.second)
            stream << typeNameOf(*view) << " ";
        stream << "\n";
    }
}

// --- view ------------------------------------------------------------------------

MTView::~MTView()
{
    stopObservingAll();
}

void MTView::observe(Model* model)
{
    if (model != nullptr)
        model->addView(this, invalidThreadId);
}

void MTView::stopObserving(Model* model)
{
    if (model != nullptr)
        model->removeView(this);
}

void MTView::stopObservingAll()
{
    stopObservingAllExcept(nullptr);
}

void MTView::stopObservingAllExcept(Model* modelToKeep)
{
    std::vector<Model*> left;
    {
        const std::lock_guard<std::recursive_mutex> registration(registrationLock());
        const juce::ScopedLock sl(lock);
        // Each removal erases from models: walk what it held at the start.
        std::vector<Model*> observed;
        for (const auto& entry : models)
            observed.push_back(entry.first);
        for (Model* model : observed)
            if (model != modelToKeep && !model->unregister(this, true).empty())
                left.push_back(model);
    }
    // Only the addresses are compared: a model destroyed meanwhile is not
    // touched.
    for (Model* model : left)
        viewCallsInFlight().waitForOtherThreads(model, this, nullptr);
}

bool MTView::isObserving(const Model* model) const
{
    const juce::ScopedLock sl(lock);
    return models.count(const_cast<Model*>(model)) != 0;
}

void MTView::addModel(Model* model)
{
    const juce::ScopedLock sl(lock);
    ++models[model];
}

void MTView::removeModel(Model* model)
{
    const juce::ScopedLock sl(lock);
    const auto it = models.find(model);
    if (it != models.end() && --it->second <= 0)
        models.erase(it);
}
} // namespace qix
