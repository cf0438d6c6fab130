#include <qix/state/Message.h>
#include <qix/state/MessageEnvelope.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/RuntimeHooks.h>
#include <qix/state/ObjectSpace.h>
#include <qix/core/StateTextParser.h>
#include <qix/core/StateTextWriter.h>

#include <limits>

namespace qix
{
void StoreMessageProcessor::processMessages(const MessageBatch& batch, Object*)
{
    messages.reserve(messages.size() + batch.size());
    messages.insert(messages.end(), batch.begin(), batch.end());
}

void MessageSender::processMessages(const MessageBatch& batch, Object* sender)
{
    targets.update();
    for (int i = 0; i < targets.size(); ++i)
        if (auto* target = dynamic_cast<MessageProcessor*>(targets.getElement(i)))
            target->processMessages(batch, sender);
}

MirroringMessage::MirroringMessage(Object* object, StatePtr objectState)
{
    pointer.set(object, false);
    state.setState(std::move(objectState), false);
}

MirroringMessage::MirroringMessage(const ObjectWeakPointer& target, StatePtr objectState)
{
    target.copyTo(pointer);
    state.setState(std::move(objectState), false);
}

void MirroringMessage::apply(ExecutionContext& context)
{
    ObjectSpace* space = nullptr;
    bool leftOwnership = false;
    Object* object = pointer.getAddress().resolve(nullptr, space, leftOwnership);
    const StatePtr& objectState = state.getState();
    if (space == nullptr || objectState == nullptr)
        return;
    if (object != nullptr)
    {
        object->loadFromState(context, *objectState, space);
        return;
    }
    if (objectState->getUid() == 0)
        return;
    Object* created = Object::createObjectFromState(context, *objectState, space, 1, nullptr);
    if (created == nullptr)
        return;
    // Held until a later state of its real owner adopts it by its uid.
    Object* holder = space->getRootObject() != nullptr ? space->getRootObject() : static_cast<Object*>(space);
    created->attach(space, nullptr, holder);
    space->holdUntilAdopted(created);
}

void processMessage(MessageProcessor& processor, const Message& message, Object* sender)
{
    processor.processMessages({exportObjectToState(message, 0)}, sender);
}

juce::MemoryBlock encodeServiceMessage(const juce::String& serviceName, const Message& message)
{
    StatePtr envelope = new State();
    envelope->addVariable("service", new State(serviceName));
    envelope->addVariable("message", exportObjectToState(message, 0));
    juce::MemoryOutputStream text;
    StateTextWriter writer(text, nullptr);
    writer.write(*envelope);
    text.writeByte(0);
    return text.getMemoryBlock();
}

bool decodeServiceMessage(const void* bytes, size_t size, juce::String& serviceName, StatePtr& message)
{
    const auto* text = static_cast<const char*>(bytes);
    size_t length = 0;
    while (length < size && text[length] != 0)
        ++length;
    // Texts are UTF-8 on both sides: other bytes are refused rather than
    // read as something the sender did not write.
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())
        || !juce::CharPointer_UTF8::isValidString(text, static_cast<int>(length)))
    {
        getCurrentExecutionContext().error("Received from network: the text is not UTF-8");
        return false;
    }
    // One parse error at most, naming where the text came from.
    StateTextParser parser(std::string(text, length), "Received from network", getCurrentExecutionContext());
    const StatePtr envelope = parser.parseState(true);
    if (envelope == nullptr)
        return false;
    const StatePtr service = envelope->findVariable("service");
    message = envelope->findVariable("message");
    if (service == nullptr || message == nullptr || service->getKind() != State::Kind::String)
        return false;
    serviceName = service->getString();
    return true;
}

void receiveServiceMessage(const void* bytes, size_t size, Object* server)
{
    juce::String serviceName;
    StatePtr message;
    if (!decodeServiceMessage(bytes, size, serviceName, message))
        return;
    if (const RuntimeHooks* hooks = getRuntimeHooks())
        hooks->deliverMessage(serviceName, message, server);
}
} // namespace qix
