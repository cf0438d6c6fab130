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
    QIX_OBJECT(Message)

public:
    virtual void apply(ExecutionContext& /*context*/) {}

    // The object that delivered this message's state; none for local senders.
    ObjectWeakPointer sender;
};

// Receives batches of exported messages.
class MessageProcessor : public NameableObject
{
    QIX_OBJECT(MessageProcessor)

public:
    using NameableObject::NameableObject;
    virtual void processMessages(const MessageBatch& batch, Object* sender) = 0;
};

// Collects what it receives; transactions commit into one and hand the whole
// collection to the real target in one call.
class StoreMessageProcessor : public MessageProcessor
{
    QIX_OBJECT(StoreMessageProcessor)

public:
    StoreMessageProcessor() : MessageProcessor("store") {}
    using MessageProcessor::MessageProcessor;
    void processMessages(const MessageBatch& batch, Object* sender) override;

    MessageBatch messages;
};

// Hands every batch on to each of its targets.
class MessageSender : public MessageProcessor
{
    QIX_OBJECT(MessageSender)

public:
    void processMessages(const MessageBatch& batch, Object* sender) override;

    Selection<MessageProcessor> targets;
};

// The new state of one object, for the space that mirrors it.
class MirroringMessage : public Message
{
    QIX_OBJECT(MirroringMessage)

public:
    MirroringMessage() = default;
    MirroringMessage(Object* object, StatePtr objectState);
    MirroringMessage(const ObjectWeakPointer& target, StatePtr objectState);

    void apply(ExecutionContext& context) override;

    ObjectWeakPointer pointer;
    StateObject state;
};

// Exports the message and hands it to the processor as a batch of one.
void processMessage(MessageProcessor& processor, const Message& message, Object* sender);

// The network envelope of a message for a named service: state text followed
// by one zero byte.
juce::MemoryBlock encodeServiceMessage(const juce::String& serviceName, const Message& message);
void receiveServiceMessage(const void* bytes, size_t size, Object* server);
} // namespace qix
