#include <qix/Service.h>

#include <qix/ObjectSpace.h>
#include <qix/ObjectSpaceMirrorer.h>
#include <qix/Program.h>

#include <platform/Process.h>

#include <algorithm>

namespace qix
{
Service::Service() : randomGenerator(0)
{
}

Service::Service(const juce::String& serviceName)
    : MessageProcessor(serviceName), randomGenerator(static_cast<uint64_t>(platform::getHighResolutionTicks()))
{
}

Service::~Service()
{
    if (Program* program = getProgram())
        program->removeService(this);
}

void Service::addObjectSpace(ObjectSpace* space)
{
    if (space != nullptr && std::find(spaces.begin(), spaces.end(), space) == spaces.end())
        spaces.push_back(space);
}

void Service::removeObjectSpace(ObjectSpace* space)
{
    spaces.erase(std::remove(spaces.begin(), spaces.end(), space), spaces.end());
}

ObjectSpace* Service::findObjectSpace(const juce::String& spaceName) const
{
    for (auto* s : spaces)
        if (s->getName() == spaceName)
            return s;
    return nullptr;
}

void Service::processMessages(const MessageBatch& batch, Object* sender)
{
    const juce::ScopedLock sl(lock);
    queue.reserve(queue.size() + batch.size());
    for (const auto& state : batch)
        queue.push_back({state, sender});
}

int Service::getNumQueuedMessages() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(queue.size());
}

void Service::processQueuedMessages(ExecutionContext& context)
{
    std::vector<QueuedMessage> taken;
    {
        const juce::ScopedLock sl(lock);
        taken.swap(queue);
    }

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
            message->sender.set(entry.sender, false);

        if (auto* diff = dynamic_cast<DiffObjectSpaceMessage*>(message))
        {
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
        if (dynamic_cast<MirroringMessage*>(message) == nullptr)
            tickMirroring();
    }
    applyHeld();
}

void Service::tickMirroring()
{
    if (!mirroringSpacesCollected)
    {
        mirroringSpaces = spaces;
        mirroringSpacesCollected = true;
    }
    const double now = platform::getMillisecondCounterHiRes() / 1000.0;
    for (auto* space : mirroringSpaces)
        space->tickMirroring(now);
}

Service* getCurrentService()
{
    Program* program = getProgram();
    return program != nullptr ? program->findServiceOfThread(platform::getCurrentThreadId()) : nullptr;
}
} // namespace qix
