#pragma once

#include <qix/Object.h>

#include <vector>

namespace qix
{
class Service;

// A counted event: each firing adds one and notifies.
class Trigger : public Object
{
    QIX_OBJECT(Trigger)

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
};

// An event fired later: pending until the service of the thread that fired it
// flushes it after its step, or until its owner flushes it.
class AsyncTrigger : public Object
{
    QIX_OBJECT(AsyncTrigger)

public:
    AsyncTrigger() = default;
    ~AsyncTrigger() override;

    bool isPending() const noexcept { return pending; }
    void trigger();
    void cancel();
    void flush(bool notify);

private:
    bool pending = false;
    // The service whose list holds this trigger: a trigger destroyed on another
    // thread must still leave that list, or its next flush would reach freed memory.
    Service* registeredWith = nullptr;
};

// The asynchronous triggers waiting for one service's next flush. Triggers
// registered during a flush wait for the following one; a trigger withdrawn
// during a flush is not called.
class PendingAsyncTriggers
{
public:
    void add(AsyncTrigger* trigger);
    void withdraw(AsyncTrigger* trigger);
    void flush();
    // After the service's thread has stopped no registration is accepted.
    void close() noexcept { closed = true; }
    bool isClosed() const noexcept { return closed; }
    int getNumPending() const noexcept { return static_cast<int>(lists[receiving].size()); }

private:
    std::vector<AsyncTrigger*> lists[2];
    int receiving = 0;
    bool withdrawnDuringFlush = false;
    bool closed = false;
};

// The pending triggers of a service, made on first use. The service calls
// flushAsyncTriggers after its step and closeAsyncTriggers when its thread
// stops, and forgetAsyncTriggers when it is destroyed.
PendingAsyncTriggers& getPendingAsyncTriggers(Service& service);
void flushAsyncTriggers(Service& service);
void closeAsyncTriggers(Service& service);
void forgetAsyncTriggers(Service& service);
} // namespace qix
