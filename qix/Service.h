#pragma once

#include <qix/Accessor.h>
#include <qix/ExecutionContext.h>
#include <qix/Message.h>
#include <qix/Number.h>
#include <qix/Object.h>
#include <qix/RandomGenerator.h>
#include <qix/SuccessStatus.h>
#include <qix/ThreadId.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qix
{
class AsyncTrigger;
class ObjectOwnedPointer;
class ObjectSpace;
class ServiceThread;

// A yes/no question about an object, asked while a service waits for it.
class ObjectPredicate
{
public:
    virtual ~ObjectPredicate() = default;
    virtual bool test(Object* object) const = 0;
};

// The owned pointer holds an object.
class OwnedPointerIsSet : public ObjectPredicate
{
public:
    bool test(Object* object) const override;
};

// The owned pointer holds nothing.
class OwnedPointerIsReset : public ObjectPredicate
{
public:
    bool test(Object* object) const override;
};

// A long-lived worker of the program: it owns object spaces, an execution
// context and a status, receives messages from other threads and advances its
// work in steps, either on a thread of its own (start/stop) or on its owner's
// thread, where the owner calls threadStarted, step, idle and threadStopping.
class Service : public MessageProcessor
{
public:
    // Seeds the generator with 0.
    Service();
    // Seeds the generator with the high-resolution tick count of this moment.
    explicit Service(const juce::String& name);
    // A service must be stopped before it is deleted.
    ~Service() override;

    // "Data" for the service "data".
    juce::String getFriendlyName() const override;

    // Queues the batch, kept together and in order; callable from any thread.
    // Nothing is applied here.
    void processMessages(const MessageBatch& batch, Object* sender) override;

    // Runs the service on a new thread with a copy of the configuration.
    virtual bool start(const Object* configuration);
    // Asks the thread to end and waits at most the time-out. A thread that does
    // not end in time is reported and left alone: it is never killed, and the
    // service keeps it until a later stop sees it end.
    virtual void stop(int timeOutMilliseconds);
    // The service has a thread and that thread runs.
    virtual bool isRunning() const;
    // The first of the service's object spaces, if any.
    virtual ObjectSpace* getObjectSpace();
    virtual ExecutionContext& getExecutionContext() { return executionContext; }

    // First work on the service's thread; derived services call it first.
    virtual bool threadStarted(const Object* configuration);
    // One step of work: received messages, object spaces, triggers. Answers
    // whether to go on.
    virtual bool step();
    // Yields the processor between steps.
    virtual void idle();
    // Last work on the service's thread.
    virtual void threadStopping();
    // Called before each held-back diff message is applied.
    virtual void hook(Message& /*message*/) {}

    // Makes the calling thread the service's thread, for a service run on its
    // owner's thread.
    void setServiceThreadToCurrent();
    ThreadId getServiceThreadId() const noexcept { return threadId; }
    void setThreadId(ThreadId id) noexcept { threadId = id; }
    ThreadId getCreatingThreadId() const noexcept { return creatingThreadId; }
    // The service has a thread that has been asked to end.
    bool threadShouldExit() const;
    // A stop gave up waiting for the thread, which still runs.
    bool hasUnfinishedThread() const;
    // Runs the call on the service's thread at the start of its next step (a
    // wait that steps the service runs it too) and waits for it; at once when
    // the service has no running thread of its own or the caller is that thread.
    void runOnServiceThread(const std::function<void()>& call);

    // Recreates and applies what was queued, with the context. Diff messages
    // wait, merged per target space, until another kind of message or the end
    // of the queue comes.
    void processQueuedMessages(ExecutionContext& context);
    bool isProcessingMessages() const noexcept { return processingMessages; }
    int getNumQueuedMessages() const;
    // Lets every space of the service send its pending mirroring when its
    // interval has passed.
    void tickMirroring();

    // Steps the service until the predicate holds for the object, at most the
    // time-out. With another service, gives up when that one has ended.
    // Reports exactly one error when it answers no.
    bool waitFor(const juce::String& description, const ObjectPredicate& predicate, Object* object,
                 uint32_t timeOutMilliseconds, Service* otherService = nullptr, ExecutionContext* context = nullptr);
    bool waitUntilSet(const juce::String& description, ObjectOwnedPointer& pointer, uint32_t timeOutMilliseconds,
                      Service* otherService = nullptr);
    bool waitUntilReset(ObjectSpace& space, uint32_t timeOutMilliseconds, Service* otherService = nullptr);
    bool waitForMirroring(ObjectSpace& space, uint32_t timeOutMilliseconds, Service* otherService = nullptr);

    // Gives the service a log file of its own, named after it.
    void attachLogger();

    // Triggers fired on the service's thread wait here for the next step.
    void queueTrigger(AsyncTrigger* trigger);
    void removeTrigger(AsyncTrigger* trigger);
    void flushTriggers();
    void closeTriggers();
    int getNumPendingTriggers() const;

    // While on, steps apply messages and mirror spaces but fire no triggers,
    // and the spaces record no transaction of their own.
    void enterModalLoop();
    void leaveModalLoop();

    RandomGenerator& getRandomGenerator() noexcept { return randomGenerator; }
    juce::CriticalSection& getLock() noexcept { return lock; }
    SuccessStatus& getStatus() noexcept { return status; }
    const SuccessStatus& getStatus() const noexcept { return status; }

    // Object spaces that are not members of the service's class, in the order
    // they were added; listed after the members.
    void addObjectSpace(ObjectSpace* space);
    void removeObjectSpace(ObjectSpace* space);
    const std::vector<ObjectSpace*>& getObjectSpaces();
    ObjectSpace* findObjectSpace(const juce::String& spaceName);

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
    SuccessStatus status;
    juce::CriticalSection lock;
    // Written by the service thread as it starts, read by lookups on any thread.
    std::atomic<ThreadId> threadId{invalidThreadId};
    ThreadId creatingThreadId = invalidThreadId;
    std::unique_ptr<ServiceThread> thread;
    bool transactionsSuspended = false;
    bool processingMessages = false;
    std::vector<QueuedMessage> queue;

    std::vector<ObjectSpace*> addedSpaces;
    std::vector<ObjectSpace*> spaces;
    bool spacesCollected = false;

    // Pending triggers: new ones go to lists[receiving]; a flush walks the
    // other list so that triggers fired meanwhile wait for the next step.
    mutable juce::CriticalSection triggersLock;
    std::vector<AsyncTrigger*> triggerLists[2];
    int receiving = 0;
    bool triggerWithdrawn = false;
    bool triggersClosed = false;

    struct PendingCall;
    juce::CriticalSection callsLock;
    std::vector<std::shared_ptr<PendingCall>> pendingCalls;

    void collectObjectSpaces();
    void runPendingCalls();

    QIX_CLASS(Service, MessageProcessor, .abstract = true, .members = {{QIX_MEMBER(insideModalLoop)}})
};

// Holds the calling thread's service in modal-loop mode for as long as it
// lives; a guard made while the mode is already on does nothing.
class ServiceModalLoopScope
{
public:
    ServiceModalLoopScope();
    ~ServiceModalLoopScope();
    ServiceModalLoopScope(const ServiceModalLoopScope&) = delete;
    ServiceModalLoopScope& operator=(const ServiceModalLoopScope&) = delete;

private:
    Service* service = nullptr;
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
