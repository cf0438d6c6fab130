#include <qix/Trigger.h>

#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>
#include <qix/Program.h>
#include <qix/Service.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace qix
{
// --- triggers ----------------------------------------------------------------------------

void Trigger::trigger()
{
    ++count;
    changed();
}

void Trigger::setCount(uint64_t newCount, bool notify)
{
    if (newCount == count)
        return;
    count = newCount;
    if (notify)
        changed();
}

void Trigger::copyTo(Object& target) const
{
    if (auto* t = castTo<Trigger>(&target))
        t->setCount(count, true);
}

bool Trigger::equals(const Object& other) const
{
    const auto* t = castTo<Trigger>(&other);
    return t != nullptr && t->count == count;
}

void Trigger::save(ObjectExporter& exporter) const
{
    if (!exporter.hasOption(ExportSkipDefaults))
        exporter.exportInteger(static_cast<int64_t>(count));
}

bool Trigger::load(ObjectImporter& importer)
{
    if (importer.getCurrentState().getKind() == State::Kind::Void)
        return true;
    int64_t read = 0;
    if (!importer.readInteger(read))
        return false;
    setCount(static_cast<uint64_t>(read), true);
    return true;
}

// --- pending lists ---------------------------------------------------------------------------

namespace
{
// Services keep their pending triggers here until the service itself can hold them.
std::mutex pendingLock;
std::map<const Service*, std::unique_ptr<PendingAsyncTriggers>>& pendingByService()
{
    static std::map<const Service*, std::unique_ptr<PendingAsyncTriggers>> table;
    return table;
}

PendingAsyncTriggers* findPending(const Service* service)
{
    const std::lock_guard<std::mutex> guard(pendingLock);
    const auto it = pendingByService().find(service);
    return it != pendingByService().end() ? it->second.get() : nullptr;
}
} // namespace

PendingAsyncTriggers& getPendingAsyncTriggers(Service& service)
{
    const std::lock_guard<std::mutex> guard(pendingLock);
    auto& slot = pendingByService()[&service];
    if (slot == nullptr)
        slot = std::make_unique<PendingAsyncTriggers>();
    return *slot;
}

void flushAsyncTriggers(Service& service)
{
    if (PendingAsyncTriggers* pending = findPending(&service))
        pending->flush();
}

void closeAsyncTriggers(Service& service)
{
    PendingAsyncTriggers& pending = getPendingAsyncTriggers(service);
    pending.flush();
    pending.close();
}

void forgetAsyncTriggers(Service& service)
{
    const std::lock_guard<std::mutex> guard(pendingLock);
    pendingByService().erase(&service);
}

void PendingAsyncTriggers::add(AsyncTrigger* trigger)
{
    if (!closed)
        lists[receiving].push_back(trigger);
}

void PendingAsyncTriggers::withdraw(AsyncTrigger* trigger)
{
    for (auto& list : lists)
        list.erase(std::remove(list.begin(), list.end(), trigger), list.end());
    withdrawnDuringFlush = true;
}

void PendingAsyncTriggers::flush()
{
    const int flushing = receiving;
    receiving = 1 - receiving;
    auto& list = lists[flushing];
    // Flushed triggers stay in the list until the end, so a withdrawal during
    // the walk restarts it from the first entry and skips those already idle.
    for (size_t i = 0; i < list.size();)
    {
        withdrawnDuringFlush = false;
        list[i]->flush(true);
        i = withdrawnDuringFlush ? 0 : i + 1;
    }
    list.clear();
}

// --- asynchronous triggers ---------------------------------------------------------------------

AsyncTrigger::~AsyncTrigger()
{
    if (!hasProgram())
        return;
    Service* service = registeredWith != nullptr ? registeredWith : getCurrentService();
    if (service != nullptr)
        if (PendingAsyncTriggers* list = findPending(service))
            list->withdraw(this);
}

void AsyncTrigger::trigger()
{
    if (pending)
        return;
    pending = true;
    if (Service* service = getCurrentService())
    {
        getPendingAsyncTriggers(*service).add(this);
        registeredWith = service;
    }
}

void AsyncTrigger::cancel()
{
    if (!pending)
        return;
    pending = false;
    Service* service = registeredWith != nullptr ? registeredWith : getCurrentService();
    if (service != nullptr)
        if (PendingAsyncTriggers* list = findPending(service))
            list->withdraw(this);
}

void AsyncTrigger::flush(bool notify)
{
    if (!pending)
        return;
    pending = false;
    if (notify)
        changed();
}
} // namespace qix
