#pragma once

#include <qix/ExecutionContext.h>
#include <qix/Object.h>
#include <qix/RandomGenerator.h>

#include <vector>

namespace qix
{
class ObjectSpace;

// Thread id that names no thread.
constexpr uint32_t invalidThreadId = 0xDEADDEADu;

// A unit of work with its own object spaces, random generator and execution
// context, run by one thread at a time.
class Service : public Object
{
    QIX_OBJECT(Service)

public:
    // Seeds the generator with 0.
    Service();
    // Seeds the generator with the high-resolution tick count of this moment.
    explicit Service(const juce::String& name);
    ~Service() override;

    const juce::String& getName() const noexcept { return name; }
    void setName(const juce::String& newName) { name = newName; }

    RandomGenerator& getRandomGenerator() noexcept { return randomGenerator; }
    ExecutionContext& getExecutionContext() noexcept { return executionContext; }
    juce::CriticalSection& getLock() noexcept { return lock; }

    uint32_t getThreadId() const noexcept { return threadId; }
    void setThreadId(uint32_t id) noexcept { threadId = id; }

    // The spaces of the service, in the order they were added.
    void addObjectSpace(ObjectSpace* space);
    void removeObjectSpace(ObjectSpace* space);
    const std::vector<ObjectSpace*>& getObjectSpaces() const noexcept { return spaces; }
    ObjectSpace* findObjectSpace(const juce::String& spaceName) const;

    bool areTransactionsSuspended() const noexcept { return transactionsSuspended; }
    void setTransactionsSuspended(bool value) noexcept { transactionsSuspended = value; }

private:
    juce::String name;
    RandomGenerator randomGenerator;
    ExecutionContext executionContext;
    juce::CriticalSection lock;
    uint32_t threadId = invalidThreadId;
    std::vector<ObjectSpace*> spaces;
    bool transactionsSuspended = false;
};

// The service whose thread is the calling thread; none when no program exists
// or no service runs on this thread.
Service* getCurrentService();
} // namespace qix
