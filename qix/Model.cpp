#include <qix/Model.h>

#include <qix/MTNotification.h>

#include <platform/Process.h>

#include <cxxabi.h>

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

    const std::lock_guard<std::recursive_mutex> registration(registrationLock());
    const juce::ScopedLock modelGuard(lock);
    std::unordered_map<uint64_t, std::shared_ptr<const ViewSet>> table;
    {
        const juce::ScopedLock viewsGuard(viewsLock);
        table.swap(viewsByThread);
    }
    for (const auto& entry : table)
        for (MTView* view : *entry.second)
            view->removeModel(this);
}

void Model::addView(MTView* view, uint64_t threadId)
{
    if (view == nullptr)
        return;
    if (threadId == invalidThreadId)
        threadId = platform::getCurrentThreadId();

    const std::lock_guard<std::recursive_mutex> registration(registrationLock());
    view->addModel(this);
    const juce::ScopedLock viewsGuard(viewsLock);
    auto& views = viewsByThread[threadId];
    if (views != nullptr && views->count(view) != 0)
        return;
    auto updated = views != nullptr ? std::make_shared<ViewSet>(*views) : std::make_shared<ViewSet>(initialBuckets);
    updated->insert(view);
    views = std::move(updated);
}

void Model::removeView(MTView* view)
{
    if (view == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> registration(registrationLock());
    view->removeModel(this);
    const juce::ScopedLock viewsGuard(viewsLock);
    for (auto it = viewsByThread.begin(); it != viewsByThread.end(); ++it)
    {
        const ViewSet& views = *it->second;
        if (views.count(view) == 0)
            continue;
        if (views.size() == 1)
        {
            viewsByThread.erase(it);
            return;
        }
        auto updated = std::make_shared<ViewSet>(views);
        updated->erase(view);
        it->second = std::move(updated);
        return;
    }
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

void Model::deliverNotification(const std::shared_ptr<MTNotification>& notification, uint64_t threadId)
{
    if (notification == nullptr || isDestroying())
        return;
    std::shared_ptr<const ViewSet> views;
    {
        const juce::ScopedLock viewsGuard(viewsLock);
        const auto it = viewsByThread.find(threadId);
        if (it == viewsByThread.end())
            return;
        views = it->second;
    }
    for (MTView* view : *views)
        notification->notify(view);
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
    const std::lock_guard<std::recursive_mutex> registration(registrationLock());
    const juce::ScopedLock sl(lock);
    // Each removeView erases from models: walk what it held at the start.
    const std::vector<Model*> observed(models.begin(), models.end());
    for (Model* model : observed)
        if (model != modelToKeep)
            model->removeView(this);
}

bool MTView::isObserving(const Model* model) const
{
    const juce::ScopedLock sl(lock);
    return models.count(const_cast<Model*>(model)) != 0;
}

void MTView::addModel(Model* model)
{
    const juce::ScopedLock sl(lock);
    models.insert(model);
}

void MTView::removeModel(Model* model)
{
    const juce::ScopedLock sl(lock);
    models.erase(model);
}
} // namespace qix
