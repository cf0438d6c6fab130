#include <qix/Transaction.h>

#include <qix/ClassExpression.h>
#include <qix/ExecutionContext.h>
#include <qix/Message.h>

namespace qix
{
Transaction::Transaction(const juce::String& name) : NameableObject(name)
{
}

namespace
{
template <class Operation>
void sendThroughStore(MessageProcessor* target, Operation&& operation)
{
    StoreMessageProcessor store("store");
    operation(store);
    if (target != nullptr)
        target->processMessages(store.messages, nullptr);
}
} // namespace

void Transaction::sendCommit(MessageProcessor* target)
{
    performTime.setValue(Time::now().getValue(), true);
    sendThroughStore(target, [this](MessageProcessor& store) { commit(store); });
}

void Transaction::sendUndo(MessageProcessor* target)
{
    sendThroughStore(target, [this](MessageProcessor& store) { undo(store); });
}

void Transaction::sendRedo(MessageProcessor* target)
{
    sendThroughStore(target, [this](MessageProcessor& store) { redo(store); });
}

// --- composite -------------------------------------------------------------------

CompositeTransaction::CompositeTransaction(const juce::String& name) : Transaction(name)
{
}

void CompositeTransaction::commit(MessageProcessor& processor)
{
    for (int i = 0; i < transactions.size(); ++i)
        if (Transaction* t = transactions.getElement(i))
            t->commit(processor);
}

void CompositeTransaction::undo(MessageProcessor& processor)
{
    for (int i = transactions.size(); --i >= 0;)
        if (Transaction* t = transactions.getElement(i))
            t->undo(processor);
}

void CompositeTransaction::redo(MessageProcessor& processor)
{
    for (int i = 0; i < transactions.size(); ++i)
        if (Transaction* t = transactions.getElement(i))
            t->redo(processor);
}

juce::String CompositeTransaction::toString() const
{
    return getName().isNotEmpty() ? getName() : juce::String("Composite Transaction");
}

// --- mirrored ------------------------------------------------------------------------

MirroredTransaction::MirroredTransaction(Object* object, StatePtr objectState) : state(std::move(objectState))
{
    pointer.set(object, false);
    // Taken now, while the object still has its uid and space.
    pointer.getAddress();
}

void MirroredTransaction::send(MessageProcessor& processor, const StatePtr& stateToSend) const
{
    processMessage(processor, MirroringMessage(pointer, stateToSend), nullptr);
}

void MirroredTransaction::applyAndSend(MessageProcessor& processor, const StatePtr& stateToApply) const
{
    MirroringMessage message(pointer, stateToApply);
    message.apply(getCurrentExecutionContext());
    processMessage(processor, message, nullptr);
}

juce::String MirroredTransaction::describe(const char* word) const
{
    if (getName().isNotEmpty())
        return getName();
    juce::String text(word);
    const ClassExpression* expression = state != nullptr ? state->getClassExpression() : nullptr;
    text << (expression != nullptr ? expression->toString() : juce::String("<noclass>")) << " ";
    if (state != nullptr)
        text << state->toString(1);
    return text;
}

void UpdateObjectMirroredTransaction::undo(MessageProcessor& processor)
{
    if (oldState != nullptr)
        applyAndSend(processor, oldState);
}
} // namespace qix
