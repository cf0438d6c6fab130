#include <qix/values/Trigger.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/RuntimeHooks.h>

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

// --- asynchronous triggers ---------------------------------------------------------------------

namespace
{
// A trigger is only ever registered with a service of a running runtime, whose
// hooks are then installed.
void removeFromQueue(Service& service, AsyncTrigger& trigger)
{
    if (const RuntimeHooks* hooks = getRuntimeHooks())
        hooks->removeTrigger(service, trigger);
}
} // namespace

AsyncTrigger::~AsyncTrigger()
{
    if (!runtime::hasProgram())
        return;
    if (Service* service = registeredWith != nullptr ? registeredWith : runtime::getCurrentService())
        removeFromQueue(*service, *this);
}

void AsyncTrigger::trigger()
{
    if (pending)
        return;
    pending = true;
    if (Service* service = runtime::getCurrentService())
        getRuntimeHooks()->queueTrigger(*service, *this);
}

void AsyncTrigger::cancel()
{
    if (!pending)
        return;
    pending = false;
    if (Service* service = registeredWith != nullptr ? registeredWith : runtime::getCurrentService())
        removeFromQueue(*service, *this);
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
