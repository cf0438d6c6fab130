#pragma once

#include <qix/Object.h>

#include <vector>

namespace qix
{
class Service;

// A counted event: each firing adds one and notifies.
class Trigger : public Object
{
public:
    Trigger() = default;
    explicit Trigger(uint64_t initialCount) : count(initialCount) {}

    uint64_t getCount() const noexcept { return count; }
    void trigger();
    void setCount(uint64_t newCount, bool notify = true);

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

private:
    uint64_t count = 0;

    QIX_CLASS(Trigger, Object, .attributes = {{"learnable", "True"}})
};

// An event fired later: pending until the service of the thread that fired it
// flushes it after its step, or until its owner flushes it.
class AsyncTrigger : public Object
{
public:
    AsyncTrigger() = default;
    ~AsyncTrigger() override;

    bool isPending() const noexcept { return pending; }
    void trigger();
    void cancel();
    void flush(bool notify);

private:
    friend class Service;
    bool pending = false;
    // The service whose list holds this trigger: a trigger destroyed on another
    // thread must still leave that list, or its next flush would reach freed
    // memory. The service clears it when it lets the trigger go.
    Service* registeredWith = nullptr;

    QIX_CLASS(AsyncTrigger, Object)
};
} // namespace qix
