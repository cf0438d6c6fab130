#pragma once

#include <qix/state/ObjectSpace.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/State.h>

#include <map>
#include <unordered_set>
#include <vector>

namespace qix
{
class CompositeTransaction;
class DestroyObjectMirroredTransaction;
class ExecutionContext;
class History;
class MessageProcessor;
class Transaction;

// Records the edits of a space while a transaction scope is open. The space's
// transaction maker forwards the space's notifications to the builder on top
// of its stack.
class TransactionBuilderImplementation : public ObjectSpaceView
{
public:
    // An update whose before and after states are both the current state.
    virtual void recordUpdate(Object* object) = 0;
    // Takes the state of `source` as the state of `object` before the edit,
    // then runs the change notification of `object`.
    virtual void recordChangeFrom(Object* object, Object* source) = 0;
    // The state before the edit of the object, or of the highest transaction
    // unit that contains it.
    virtual void recordObject(Object* object, bool asUnit) = 0;
    // Turns the pending change into an update.
    virtual void flushPendingChange() = 0;
    virtual bool hasOnlyChangesInside(Object* /*object*/) const { return false; }
};

// Builds a composite transaction that can be undone.
class CreateTransactionBuilderImplementation : public TransactionBuilderImplementation
{
public:
    CreateTransactionBuilderImplementation(MessageProcessor* target, CompositeTransaction* transaction,
                                           History* history);
    ~CreateTransactionBuilderImplementation() override;

    void objectCreated(Object* object) override;
    void objectChanged(Object* object) override;
    void objectDestroyed(Object* object) override;
    void objectDetached(Object* object) override;

    void recordUpdate(Object* object) override;
    void recordChangeFrom(Object* object, Object* source) override;
    void recordObject(Object* object, bool asUnit) override;
    void flushPendingChange() override;

    void addTransaction(Transaction* transaction);
    // The composite, handed to the caller, or none when nothing was recorded.
    CompositeTransaction* finish();
    // Splits a captured state into the states of the objects it contains.
    void recordState(const StatePtr& state, Object* object);

    MessageProcessor* getTarget() const noexcept { return target; }
    History* getHistory() const;
    CompositeTransaction* getTransaction() const noexcept { return transaction; }
    Object* getPendingObject() const noexcept { return pendingObject; }
    StatePtr getRecordedState(Object* object) const;

private:
    MessageProcessor* target;
    std::map<Object*, StatePtr> recordedStates;
    std::vector<DestroyObjectMirroredTransaction*> pendingDestroys;
    CompositeTransaction* transaction;
    Object* pendingObject = nullptr;
    // A document may close while its edit runs: hold its history weakly.
    ObjectWeakPointer history;

    void recordIfAbsent(Object* object, bool asUnit);
    void recordVectorState(State& state, Object* vector);
    void recordMapState(State& state, Object* map);
    void appendToComposite(Transaction* recorded);
};

// Sends the states of what it saw as mirroring messages when it ends;
// records nothing for undo.
class VolatileTransactionBuilderImplementation : public TransactionBuilderImplementation
{
public:
    explicit VolatileTransactionBuilderImplementation(MessageProcessor* target);
    ~VolatileTransactionBuilderImplementation() override;

    void objectCreated(Object* object) override;
    void objectChanged(Object* object) override;
    void objectDetached(Object* object) override;

    void recordUpdate(Object*) override {}
    void recordChangeFrom(Object*, Object*) override {}
    void recordObject(Object*, bool) override {}
    void flushPendingChange() override {}
    bool hasOnlyChangesInside(Object* object) const override;

    MessageProcessor* getTarget() const noexcept { return target; }
    int getNumChangedObjects() const noexcept { return static_cast<int>(changedObjects.size()); }

private:
    MessageProcessor* target;
    std::vector<StatePtr> messages;
    // In the order of first change, so that the batch is reproducible.
    std::vector<Object*> changedObjects;
    std::unordered_set<Object*> changedSet;

    void addCreationMessage(Object* object);
};

// The space view that keeps the stack of open builders. An empty entry means
// that transactions are suspended: edits made while it is on the stack are
// not recorded.
class TransactionMakerObjectSpaceView : public ObjectSpaceView
{
public:
    TransactionMakerObjectSpaceView() = default;
    ~TransactionMakerObjectSpaceView() override;

    TransactionMakerObjectSpaceView(const TransactionMakerObjectSpaceView&) = delete;
    TransactionMakerObjectSpaceView& operator=(const TransactionMakerObjectSpaceView&) = delete;

    void push(TransactionBuilderImplementation* builder);
    TransactionBuilderImplementation* getTop() const;
    bool isEmpty() const noexcept { return builders.empty(); }
    int getNumEntries() const noexcept { return static_cast<int>(builders.size()); }
    bool contains(const TransactionBuilderImplementation* builder) const;
    bool isInsideRecordedTransaction() const;
    bool isInsideVolatileTransaction() const;

    void objectCreated(Object* object) override;
    void objectChanged(Object* object) override;
    void objectDestroyed(Object* object) override;
    void objectDetached(Object* object) override;

    // Ends the scope of the builder on top: see the implementation.
    void leave(TransactionBuilderImplementation* builder, ObjectSpace& space);

private:
    std::vector<TransactionBuilderImplementation*> builders;

    bool hasVolatileBuilder() const;
};

// A named edit that the user can undo. Nested scopes on the same space merge
// into the outermost one, which commits once when it ends.
class ScopedTransaction
{
public:
    ScopedTransaction(const juce::String& name, Object* object, bool asUnit = false);
    ~ScopedTransaction();

    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    void recordUpdate(Object* object);
    void recordChangeFrom(Object* object, Object* source);
    void recordObject(Object* object, bool asUnit);
    void flushPendingChange();
    bool hasOnlyChangesInside(Object* object) const;

    ObjectSpace* getSpace() const noexcept { return space; }
    TransactionBuilderImplementation* getBuilder() const noexcept { return builder; }

private:
    ExecutionContext& context;
    ObjectSpace* space = nullptr;
    TransactionBuilderImplementation* builder = nullptr;
};

// A programmatic edit that only has to reach the other side.
class ScopedVolatileTransaction
{
public:
    explicit ScopedVolatileTransaction(Object* object);
    explicit ScopedVolatileTransaction(ObjectSpace* space);
    ~ScopedVolatileTransaction();

    ScopedVolatileTransaction(const ScopedVolatileTransaction&) = delete;
    ScopedVolatileTransaction& operator=(const ScopedVolatileTransaction&) = delete;

    ObjectSpace* getSpace() const noexcept { return space; }
    TransactionBuilderImplementation* getBuilder() const noexcept { return builder; }

private:
    ObjectSpace* space = nullptr;
    TransactionBuilderImplementation* builder = nullptr;
};
} // namespace qix
