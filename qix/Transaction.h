#pragma once

#include <qix/ObjectOwnedVector.h>
#include <qix/ObjectWeakPointer.h>
#include <qix/StringObject.h>
#include <qix/Time.h>

namespace qix
{
class MessageProcessor;

// One recorded edit of the objects of a space. Committing, undoing and redoing
// never touch a space through the transaction itself: they produce mirroring
// messages for a processor (undo and redo apply them locally first).
class Transaction : public NameableObject
{
public:
    Transaction() = default;
    explicit Transaction(const juce::String& name);

    // Sends the messages of the edit as it happened.
    virtual void commit(MessageProcessor& processor) = 0;
    // Applies and sends the messages that revert the edit.
    virtual void undo(MessageProcessor& processor) = 0;
    // Applies and sends the messages that repeat the edit.
    virtual void redo(MessageProcessor& processor) { commit(processor); }

    // Collect every message of the operation first, so that the target gets
    // them in one batch, in the order in which they were produced.
    void sendCommit(MessageProcessor* target);
    void sendUndo(MessageProcessor* target);
    void sendRedo(MessageProcessor* target);

    // Wall-clock time of the last commit.
    Time performTime;

    QIX_CLASS(Transaction, NameableObject, .abstract = true, .members = {{QIX_MEMBER(performTime)}})
};

// Carries a name and nothing else: the base entry of a history.
class DummyTransaction : public Transaction
{
public:
    DummyTransaction() = default;
    explicit DummyTransaction(const juce::String& name) : Transaction(name) {}

    void commit(MessageProcessor&) override {}
    void undo(MessageProcessor&) override {}
    juce::String toString() const override { return getName(); }

    QIX_CLASS(DummyTransaction, Transaction)
};

// The transactions of one edit, in the order in which they were recorded.
class CompositeTransaction : public Transaction
{
public:
    CompositeTransaction() = default;
    explicit CompositeTransaction(const juce::String& name);

    void commit(MessageProcessor& processor) override;
    void undo(MessageProcessor& processor) override;
    void redo(MessageProcessor& processor) override;
    juce::String toString() const override;

    int getNumTransactions() const noexcept { return transactions.size(); }
    Transaction* getTransaction(int index) const { return transactions.getElement(index); }

    OwnedVector<Transaction> transactions;

    QIX_CLASS(CompositeTransaction, Transaction, .members = {{QIX_MEMBER(transactions)}})
};

// The creation, update or destruction of one object, carried to the other
// side as a mirroring message. The pointer's address is fixed when the
// transaction is built, so it still names the object once the object is gone.
class MirroredTransaction : public Transaction
{
public:
    const ObjectWeakPointer& getPointer() const noexcept { return pointer; }
    const StatePtr& getState() const noexcept { return state; }

protected:
    MirroredTransaction() = default;
    MirroredTransaction(Object* object, StatePtr objectState);

    void send(MessageProcessor& processor, const StatePtr& stateToSend) const;
    void applyAndSend(MessageProcessor& processor, const StatePtr& stateToApply) const;
    juce::String describe(const char* word) const;

    ObjectWeakPointer pointer;
    StatePtr state;

    QIX_CLASS(MirroredTransaction, Transaction, .abstract = true)
};

class CreateObjectMirroredTransaction : public MirroredTransaction
{
public:
    CreateObjectMirroredTransaction() = default;
    CreateObjectMirroredTransaction(Object* object, StatePtr objectState)
        : MirroredTransaction(object, std::move(objectState))
    {
    }

    void commit(MessageProcessor& processor) override { send(processor, state); }
    // The undo of the owner's update, recorded in the same edit, removes the object.
    void undo(MessageProcessor&) override {}
    void redo(MessageProcessor& processor) override { applyAndSend(processor, state); }
    juce::String toString() const override { return describe("Create "); }

    QIX_CLASS(CreateObjectMirroredTransaction, MirroredTransaction)
};

class UpdateObjectMirroredTransaction : public MirroredTransaction
{
public:
    UpdateObjectMirroredTransaction() = default;
    UpdateObjectMirroredTransaction(Object* object, StatePtr newState, StatePtr previousState)
        : MirroredTransaction(object, std::move(newState)), oldState(std::move(previousState))
    {
    }

    const StatePtr& getOldState() const noexcept { return oldState; }

    void commit(MessageProcessor& processor) override { send(processor, state); }
    void undo(MessageProcessor& processor) override;
    void redo(MessageProcessor& processor) override { applyAndSend(processor, state); }
    juce::String toString() const override { return describe("Update "); }

private:
    // Empty when the object was not recorded before it changed: such an update
    // cannot be undone.
    StatePtr oldState;

    QIX_CLASS(UpdateObjectMirroredTransaction, MirroredTransaction)
};

class DestroyObjectMirroredTransaction : public MirroredTransaction
{
public:
    DestroyObjectMirroredTransaction() = default;
    DestroyObjectMirroredTransaction(Object* object, StatePtr objectState)
        : MirroredTransaction(object, std::move(objectState))
    {
    }

    // The owner's update already carries the removal.
    void commit(MessageProcessor&) override {}
    void undo(MessageProcessor& processor) override { applyAndSend(processor, state); }
    juce::String toString() const override { return describe("Delete "); }

    QIX_CLASS(DestroyObjectMirroredTransaction, MirroredTransaction)
};
} // namespace qix
