#pragma once

#include <qix/ObjectWeakPointer.h>
#include <qix/ObjectSelection.h>
#include <qix/StateObject.h>
#include <qix/StringObject.h>

#include <vector>

namespace qix
{
class ExecutionContext;

using MessageBatch = std::vector<StatePtr>;

// Work that crosses threads or processes: exported to a State, handed to a
// processor in a batch, recreated on the processor's side and applied there.
class Message : public Object
{
public:
    virtual void apply(ExecutionContext& /*context*/) {}

    // The object that delivered this message's state; none for local senders.
    ObjectWeakPointer sender;

    QIX_CLASS(Message, Object, .abstract = true)
};

// Receives batches of exported messages.
class MessageProcessor : public NameableObject
{
public:
    using NameableObject::NameableObject;
    virtual void processMessages(const MessageBatch& batch, Object* sender) = 0;

    QIX_CLASS(MessageProcessor, NameableObject, .abstract = true)
};

// Collects what it receives; transactions commit into one and hand the whole
// collection to the real target in one call.
class StoreMessageProcessor : public MessageProcessor
{
public:
    StoreMessageProcessor() : MessageProcessor("store") {}
    using MessageProcessor::MessageProcessor;
    void processMessages(const MessageBatch& batch, Object* sender) override;

    MessageBatch messages;

    QIX_CLASS(StoreMessageProcessor, MessageProcessor)
};

// Hands every batch on to each of its targets.
class MessageSender : public MessageProcessor
{
public:
    void processMessages(const MessageBatch& batch, Object* sender) override;

    Selection<MessageProcessor> targets;

    QIX_CLASS(MessageSender, MessageProcessor, .members = {{QIX_MEMBER(targets)}})
};

// The new state of one object, for the space that mirrors it.
class MirroringMessage : public Message
{
public:
    MirroringMessage() = default;
    MirroringMessage(Object* object, StatePtr objectState);
    MirroringMessage(const ObjectWeakPointer& target, StatePtr objectState);

    void apply(ExecutionContext& context) override;

    ObjectWeakPointer pointer;
    StateObject state;

    QIX_CLASS(MirroringMessage, Message, .members = {{QIX_MEMBER(pointer)}, {QIX_MEMBER(state)}})
};

// Exports the message and hands it to the processor as a batch of one.
void processMessage(MessageProcessor& processor, const Message& message, Object* sender);

// The network envelope of a message for a named service: state text followed
// by one zero byte.
juce::MemoryBlock encodeServiceMessage(const juce::String& serviceName, const Message& message);
void receiveServiceMessage(const void* bytes, size_t size, Object* server);
} // namespace qix
