#pragma once

#include <qix/Accessor.h>
#include <qix/ExecutionContext.h>
#include <qix/Message.h>
#include <qix/Number.h>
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
class Service : public MessageProcessor
{
    QIX_OBJECT(Service)

public:
    // Seeds the generator with 0.
    Service();
    // Seeds the generator with the high-resolution tick count of this moment.
    explicit Service(const juce::String& name);
    ~Service() override;

    // Queues the batch, kept together and in order; callable from any thread.
    void processMessages(const MessageBatch& batch, Object* sender) override;
    // On the service's thread: recreates and applies what was queued. Diff
    // messages wait, merged per target space, until another message or the
    // end of the queue comes.
    void processQueuedMessages(ExecutionContext& context);
    // Lets every space of the service flush its mirror when its interval passed.
    void tickMirroring();
    // Called before each held-back diff message is applied.
    virtual void hook(Message& /*message*/) {}
    int getNumQueuedMessages() const;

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

    // Set while a modal loop runs on the service's thread; asynchronous
    // triggers wait until it ends.
    Boolean insideModalLoop;

    // Edits made for a user on the service's thread go through it.
    Accessor accessor;

    bool areTransactionsSuspended() const noexcept { return transactionsSuspended; }
    void setTransactionsSuspended(bool value) noexcept { transactionsSuspended = value; }

private:
    struct QueuedMessage
    {
        StatePtr state;
        Object* sender = nullptr;
    };

    RandomGenerator randomGenerator;
    ExecutionContext executionContext;
    juce::CriticalSection lock;
    uint32_t threadId = invalidThreadId;
    std::vector<ObjectSpace*> spaces;
    bool transactionsSuspended = false;
    std::vector<QueuedMessage> queue;
    std::vector<ObjectSpace*> mirroringSpaces;
    bool mirroringSpacesCollected = false;
};

// Suspends the transactions of every space of the calling thread's service
// for as long as it lives; nested guards do nothing.
class SuspendedTransactionsScope
{
public:
    SuspendedTransactionsScope();
    ~SuspendedTransactionsScope();
    SuspendedTransactionsScope(const SuspendedTransactionsScope&) = delete;
    SuspendedTransactionsScope& operator=(const SuspendedTransactionsScope&) = delete;

private:
    Service* service = nullptr;
};

// The service whose thread is the calling thread; none when no program exists
// or no service runs on this thread.
Service* getCurrentService();
} // namespace qix
