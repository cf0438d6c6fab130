#include <qix/runtime/Service.h>

#include <qix/core/Class.h>
#include <qix/runtime/LoggerExecutionContextView.h>
#include <qix/core/MTNotification.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/runtime/Program.h>
#include <qix/values/Trigger.h>

#include <juce_core/juce_core.h>
#include <platform/CrashHandler.h>
#include <platform/Process.h>

#include <algorithm>
#include <thread>

namespace qix
{
// The thread of a service that runs on its own: started, it repeats the
// service's step until it is asked to exit or the step says no.
class ServiceThread : public juce::Thread
{
public:
    ServiceThread(Service& s, Object* configurationCopy)
        : juce::Thread(s.getFriendlyName()), service(s), configuration(configurationCopy)
    {
    }

    ~ServiceThread() override
    {
        if (configuration != nullptr)
            configuration->destroy();
    }

    void run() override
    {
        const platform::ThreadCrashStack crashStack;
        if (!service.threadStarted(configuration))
            return;
        while (!threadShouldExit())
        {
            if (!service.step())
                break;
            service.idle();
        }
        service.threadStopping();
    }

private:
    Service& service;
    Object* configuration;
};

bool OwnedPointerIsSet::test(Object* object) const
{
    const auto* pointer = dynamic_cast<ObjectOwnedPointer*>(object);
    return pointer != nullptr && pointer->isSet();
}

bool OwnedPointerIsReset::test(Object* object) const
{
    const auto* pointer = dynamic_cast<ObjectOwnedPointer*>(object);
    return pointer != nullptr && !pointer->isSet();
}

namespace
{
juce::String withCapitalInitial(const juce::String& text)
{
    return text.substring(0, 1).toUpperCase() + text.substring(1);
}
} // namespace

// --- construction ----------------------------------------------------------------------------

// A service's spaces draw their uids from it through the runtime hooks, which
// are therefore in place once any service exists.
Service::Service() : randomGenerator(0), creatingThreadId(getCurrentThreadId())
{
    installProgramHooks();
}

Service::Service(const juce::String& serviceName)
    : MessageProcessor(serviceName),
      randomGenerator(static_cast<uint64_t>(platform::getHighResolutionTicks())),
      creatingThreadId(getCurrentThreadId())
{
    installProgramHooks();
}

Service::~Service()
{
    // A thread left running by a stop that gave up still uses the service;
    // its owner keeps the service alive in that case.
    jassert(!hasUnfinishedThread());
    thread.reset();
    if (Program* program = getProgram())
        program->removeService(this);
    const juce::ScopedLock sl(triggersLock);
    for (auto& list : triggerLists)
        for (auto* trigger : list)
            trigger->registeredWith = nullptr;
}

juce::String Service::getFriendlyName() const
{
    return Class::makeFriendlyName(getName(), true);
}

// --- messages ------------------------------------------------------------------------------------

void Service::processMessages(const MessageBatch& batch, Object* sender)
{
    const juce::ScopedLock sl(lock);
    for (const auto& state : batch)
    {
        const juce::ScopedLock entryLock(lock);
        queue.push_back({state, sender});
    }
}

int Service::getNumQueuedMessages() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(queue.size());
}

void Service::processQueuedMessages(ExecutionContext& context)
{
    const bool wasProcessing = processingMessages;
    processingMessages = true;

    std::vector<QueuedMessage> taken;
    {
        const juce::ScopedLock sl(lock);
        taken.swap(queue);
    }

    // Diffs for one space are held back and merged until another kind of
    // message or the end of the pass; they are applied in the order of their
    // first arrival.
    std::vector<Ref<DiffObjectSpaceMessage>> held;
    const auto applyHeld = [this, &held, &context] {
        for (auto& diff : held)
        {
            hook(*diff);
            diff->apply(context);
        }
        held.clear();
    };

    for (const auto& entry : taken)
    {
        if (entry.state == nullptr)
            continue;
        // Only messages are made from queued states: a state naming any other
        // class (it may come from outside the process) is dropped unmade.
        const Class* stateClass = entry.state->getClass();
        if (stateClass == nullptr || !stateClass->inheritsFrom(Message::getStaticClass()))
            continue;
        Ref<Object> object(Object::createObjectFromState(context, *entry.state, nullptr, 1, nullptr));
        auto* message = dynamic_cast<Message*>(object.get());
        if (message == nullptr)
            continue;
        if (entry.sender != nullptr)
            message->sender.set(entry.sender, true);

        if (message->getClass() == DiffObjectSpaceMessage::getStaticClass())
        {
            auto* diff = static_cast<DiffObjectSpaceMessage*>(message);
            auto same = std::find_if(held.begin(), held.end(), [diff](const Ref<DiffObjectSpaceMessage>& h) {
                return h->getTargetSpace() == diff->getTargetSpace();
            });
            if (same != held.end())
                (*same)->merge(*diff);
            else
                held.emplace_back(diff);
            continue;
        }
        applyHeld();
        message->apply(context);
        if (message->getClass() != MirroringMessage::getStaticClass())
            tickMirroring();
    }
    applyHeld();
    processingMessages = wasProcessing;
}

// --- object spaces ---------------------------------------------------------------------------------

void Service::collectObjectSpaces()
{
    if (spacesCollected)
        return;
    spacesCollected = true;
    spaces.clear();
    const int numVariables = getNumVariables();
    for (int i = 0; i < numVariables; ++i)
        if (auto* space = dynamic_cast<ObjectSpace*>(getVariable(i)))
            spaces.push_back(space);
    for (auto* space : addedSpaces)
        if (std::find(spaces.begin(), spaces.end(), space) == spaces.end())
            spaces.push_back(space);
}

void Service::addObjectSpace(ObjectSpace* space)
{
    if (space == nullptr || std::find(addedSpaces.begin(), addedSpaces.end(), space) != addedSpaces.end())
        return;
    addedSpaces.push_back(space);
    spacesCollected = false;
}

void Service::removeObjectSpace(ObjectSpace* space)
{
    addedSpaces.erase(std::remove(addedSpaces.begin(), addedSpaces.end(), space), addedSpaces.end());
    spacesCollected = false;
}

const std::vector<ObjectSpace*>& Service::getObjectSpaces()
{
    collectObjectSpaces();
    return spaces;
}

ObjectSpace* Service::getObjectSpace()
{
    const auto& all = getObjectSpaces();
    return all.empty() ? nullptr : all.front();
}

ObjectSpace* Service::findObjectSpace(const juce::String& spaceName)
{
    for (auto* s : getObjectSpaces())
        if (s->getName() == spaceName)
            return s;
    return nullptr;
}

void Service::tickMirroring()
{
    const double now = platform::getMillisecondCounterHiRes() / 1000.0;
    for (auto* space : getObjectSpaces())
        space->updateMirroring(now);
}

// --- thread ------------------------------------------------------------------------------------------

void Service::setServiceThreadToCurrent()
{
    threadId = getCurrentThreadId();
}

bool Service::start(const Object* configuration)
{
    if (configuration == nullptr)
    {
        getExecutionContext().error("Service: " + getName() + " cannot start without a configuration");
        return false;
    }
    if (thread != nullptr)
    {
        getExecutionContext().error("Service: " + getName() + " is already started");
        return false;
    }
    thread = std::make_unique<ServiceThread>(*this, configuration->clone());
    thread->startThread();
    return true;
}

void Service::stop(int timeOutMilliseconds)
{
    if (thread == nullptr)
        return;
    thread->signalThreadShouldExit();
    thread->notify();
    if (!thread->waitForThreadToExit(timeOutMilliseconds))
    {
        // Killing the thread could leave the locks it holds taken for ever:
        // it is reported and left to end on its own.
        getExecutionContext().error("Service: " + getName() + " killed by force");
        return;
    }
    thread.reset();
}

bool Service::isRunning() const
{
    return thread != nullptr && thread->isThreadRunning();
}

bool Service::threadShouldExit() const
{
    return thread != nullptr && thread->threadShouldExit();
}

bool Service::hasUnfinishedThread() const
{
    return thread != nullptr && thread->isThreadRunning();
}

struct Service::PendingCall
{
    std::function<void()> call;
    juce::WaitableEvent done{true};
};

void Service::runOnServiceThread(const std::function<void()>& call)
{
    if (thread == nullptr || !thread->isThreadRunning() || getCurrentThreadId() == threadId)
    {
        call();
        return;
    }
    auto pending = std::make_shared<PendingCall>();
    pending->call = call;
    {
        const juce::ScopedLock sl(callsLock);
        pendingCalls.push_back(pending);
    }
    while (!pending->done.wait(10))
    {
        if (thread->isThreadRunning())
            continue;
        // The thread ended before it took the call: nothing else runs the
        // service's code any more, so the call runs here.
        bool stillQueued = false;
        {
            const juce::ScopedLock sl(callsLock);
            const auto it = std::find(pendingCalls.begin(), pendingCalls.end(), pending);
            if (it != pendingCalls.end())
            {
                pendingCalls.erase(it);
                stillQueued = true;
            }
        }
        if (stillQueued)
        {
            call();
            return;
        }
    }
}

void Service::runPendingCalls()
{
    std::vector<std::shared_ptr<PendingCall>> taken;
    {
        const juce::ScopedLock sl(callsLock);
        taken.swap(pendingCalls);
    }
    for (auto& pending : taken)
    {
        pending->call();
        pending->done.signal();
    }
}

bool Service::threadStarted(const Object* /*configuration*/)
{
    setServiceThreadToCurrent();
    getExecutionContext().enterScope("[" + getName() + "]");
    return true;
}

bool Service::step()
{
    runPendingCalls();
    processQueuedMessages(getExecutionContext());
    tickMirroring();
    if (!insideModalLoop.getValue())
        flushTriggers();
    return true;
}

void Service::idle()
{
    std::this_thread::yield();
}

void Service::threadStopping()
{
    ExecutionContext& context = getExecutionContext();
    context.leaveScope();
    context.clearViews();
    for (auto* space : getObjectSpaces())
        space->clearRoot();
    // Notifications still queued for this thread are delivered, then the
    // thread's queue goes.
    if (MTNotificationCenter* center = MTNotificationCenter::getInstance())
    {
        center->dispatchNotifications();
        center->removeQueue(threadId);
    }
    closeTriggers();
}

// --- waiting ---------------------------------------------------------------------------------------------

bool Service::waitFor(const juce::String& description, const ObjectPredicate& predicate, Object* object,
                      uint32_t timeOutMilliseconds, Service* otherService, ExecutionContext* context)
{
    ExecutionContext& reportTo = context != nullptr ? *context : getExecutionContext();
    if (predicate.test(object))
        return true;
    const uint32_t startTime = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - startTime < timeOutMilliseconds)
    {
        if (!step())
        {
            reportTo.error(description + " interupted by service stop");
            return false;
        }
        if (predicate.test(object))
            return true;
        idle();
        if (otherService != nullptr && !otherService->isRunning())
        {
            reportTo.error(otherService->getName() + " has exited prematurely - "
                           + otherService->getStatus().toString());
            return false;
        }
    }
    reportTo.error("Time-out while waiting for " + description);
    return false;
}

bool Service::waitUntilSet(const juce::String& description, ObjectOwnedPointer& pointer, uint32_t timeOutMilliseconds,
                           Service* otherService)
{
    return waitFor(description, OwnedPointerIsSet(), &pointer, timeOutMilliseconds, otherService,
                   &getExecutionContext());
}

bool Service::waitUntilReset(ObjectSpace& space, uint32_t timeOutMilliseconds, Service* otherService)
{
    return waitFor(withCapitalInitial(space.getName()), OwnedPointerIsReset(), &space.getRootPointer(),
                   timeOutMilliseconds, otherService, &getExecutionContext());
}

bool Service::waitForMirroring(ObjectSpace& space, uint32_t timeOutMilliseconds, Service* otherService)
{
    return waitUntilSet(withCapitalInitial(space.getName()) + " mirroring", space.getRootPointer(), timeOutMilliseconds,
                        otherService);
}

void Service::attachLogger()
{
    getExecutionContext().addView(new LoggerExecutionContextView(getName()));
}

// --- triggers ----------------------------------------------------------------------------------------------

void Service::queueTrigger(AsyncTrigger* trigger)
{
    const juce::ScopedLock sl(triggersLock);
    if (triggersClosed || trigger == nullptr)
        return;
    triggerLists[receiving].push_back(trigger);
    trigger->registeredWith = this;
}

void Service::removeTrigger(AsyncTrigger* trigger)
{
    const juce::ScopedLock sl(triggersLock);
    auto& first = triggerLists[0];
    const auto firstEnd = std::remove(first.begin(), first.end(), trigger);
    if (firstEnd != first.end())
    {
        first.erase(firstEnd, first.end());
        triggerWithdrawn = true;
    }
    auto& second = triggerLists[1];
    second.erase(std::remove(second.begin(), second.end(), trigger), second.end());
    trigger->registeredWith = nullptr;
}

void Service::flushTriggers()
{
    const juce::ScopedLock sl(triggersLock);
    // Triggers fired from here on wait for the next flush.
    receiving = 1;
    auto& list = triggerLists[0];
    // Flushed triggers stay in the list until the end, so a withdrawal during
    // the walk restarts it from the first entry and skips those already idle.
    for (size_t i = 0; i < list.size();)
    {
        triggerWithdrawn = false;
        list[i]->flush(true);
        i = triggerWithdrawn ? 0 : i + 1;
    }
    for (auto* trigger : list)
        if (!trigger->isPending())
            trigger->registeredWith = nullptr;
    list.clear();
    receiving = 0;
    std::swap(triggerLists[0], triggerLists[1]);
}

void Service::closeTriggers()
{
    const juce::ScopedLock sl(triggersLock);
    flushTriggers();
    triggersClosed = true;
}

int Service::getNumPendingTriggers() const
{
    const juce::ScopedLock sl(triggersLock);
    return static_cast<int>(triggerLists[0].size() + triggerLists[1].size());
}

// --- modal loops ------------------------------------------------------------------------------------------------

void Service::enterModalLoop()
{
    for (auto* space : getObjectSpaces())
        if (space->getTransactionMaker() != nullptr)
            space->suspendTransactions();
    insideModalLoop.setValue(true);
}

void Service::leaveModalLoop()
{
    for (auto* space : getObjectSpaces())
        if (space->getTransactionMaker() != nullptr)
            space->leaveTransaction(nullptr);
    insideModalLoop.setValue(false);
}

ServiceModalLoopScope::ServiceModalLoopScope()
{
    Service* current = getCurrentService();
    if (current == nullptr || current->insideModalLoop.getValue())
        return;
    service = current;
    service->enterModalLoop();
}

ServiceModalLoopScope::~ServiceModalLoopScope()
{
    if (service != nullptr)
        service->leaveModalLoop();
}

Service* getCurrentService()
{
    Program* program = getProgram();
    return program != nullptr ? program->getServiceByThreadId(getCurrentThreadId()) : nullptr;
}
} // namespace qix
