#pragma once

#include <qix/core/Class.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/StringObject.h>

#include <atomic>
#include <vector>

namespace qix
{
class History;
class MessageProcessor;
class ObjectSpace;
class ObjectSpaceMirrorer;
class TransactionBuilderImplementation;
class TransactionMakerObjectSpaceView;

// Observer of a whole object space.
class ObjectSpaceView
{
public:
    virtual ~ObjectSpaceView() = default;
    virtual void objectCreated(Object* object) = 0;
    virtual void objectChanged(Object* object) = 0;
    virtual void objectDestroyed(Object* /*object*/) {}
    virtual void objectDetached(Object* /*object*/) {}

    ObjectSpace* getSpace() const noexcept { return space; }

private:
    ObjectSpace* space = nullptr;
    friend class ObjectSpace;
};

// The container of a tree of live objects: gives every reference-counted
// object a uid, keeps the table from uid to object and tells its views of
// creations, changes, destructions and detachments.
class ObjectSpace : public Object
{
public:
    ObjectSpace();
    explicit ObjectSpace(const juce::String& name);
    ~ObjectSpace() override;

    const juce::String& getName() const noexcept { return name.getValue(); }
    juce::String getFriendlyName() const override { return name.getValue(); }

    ObjectSpace* getParentSpace() const noexcept { return parentSpace; }
    void setParentSpace(ObjectSpace* parent) noexcept { parentSpace = parent; }

    virtual Object* createInstance(Class* classObject, Object* owner);
    virtual void registerObject(Object* object, uint64_t& uid);
    virtual void unregisterUid(uint64_t uid);

    Object* findObject(uint64_t uid) const;
    bool hasObject(uint64_t uid) const { return findObject(uid) != nullptr; }
    // Brings into the cache what finding and then using these objects will
    // read first: their table entries and the beginning of each object. Looks
    // only in this space; a uid it lacks is passed over. For runs of lookups
    // spread over a large space, done a few dozen ahead.
    void prefetchObjects(const uint64_t* objectUids, size_t count) const noexcept;
    // Finds the objects of several uids under one lock, bringing each into
    // the cache as prefetchObjects does: found[i] is the object of
    // objectUids[i] in this space, null where this space lacks it (a parent
    // space is not looked in). Answers getNumUidChanges() as it was then: a
    // found object may be used only while that still answers the same, since
    // whatever ran in between (a notification) may have let go of it.
    uint64_t findObjects(const uint64_t* objectUids, size_t count, Object** found) const noexcept;
    // How many times an object was entered in or taken out of the space's
    // table of uids so far.
    uint64_t getNumUidChanges() const noexcept { return numUidChanges.load(std::memory_order_acquire); }
    int getNumObjects() const;
    Object* getRootObject() const noexcept { return root.get(); }
    ObjectOwnedPointer& getRootPointer() noexcept { return root; }
    void setRootObject(Object* object, bool withRootUid);

    // Empties the root, which releases the whole tree; a mirrored space then
    // tells its mirror to empty itself too. Objects still waiting for their
    // owner go as well. Answers whether there was a root.
    bool clearRoot();
    void clear() { clearRoot(); }

    // Mirroring: the space's creations and changes go to the processor at most
    // once per interval. Only the first call has an effect.
    void addMirror(MessageProcessor* processor, bool discardBasedOnNumChanges, double intervalSeconds);
    // The same with the number of sends a second.
    void enableMirroring(MessageProcessor* processor, bool discardBasedOnNumChanges, double ratePerSecond)
    {
        addMirror(processor, discardBasedOnNumChanges, 1.0 / ratePerSecond);
    }
    // Deletes the mirrorer, which sends what is pending first.
    void removeMirror();
    void disableMirroring() { removeMirror(); }
    // Lets the mirrorer send what is pending when its interval has passed.
    void updateMirroring(double nowSeconds);
    void tickMirroring(double nowSeconds) { updateMirroring(nowSeconds); }
    ObjectSpaceMirrorer* getMirrorer() const noexcept { return mirrorer; }

    // Keeps an object recreated ahead of its owner (from a mirroring message)
    // until a later state of its owner adopts it by its uid. The hold ends
    // when the owner takes the object, so that the owner's removal destroys
    // it; an object never adopted is dropped, detached, when the space is
    // cleared or destroyed.
    void holdUntilAdopted(Object* object);
    // The object's owner took it: the space lets it go.
    void releaseHold(Object* object)
    {
        if (!heldObjects.empty())
            releaseHoldOf(object);
    }
    int getNumHeldObjects() const noexcept { return static_cast<int>(heldObjects.size()); }

    void addView(ObjectSpaceView* view);
    void removeView(ObjectSpaceView* view);

    // Transactions: recorded and volatile edits, sent to the transaction
    // target. Only the first call has an effect.
    void setTransactionTarget(MessageProcessor* processor);
    void enableTransactions(MessageProcessor* processor) { setTransactionTarget(processor); }
    TransactionBuilderImplementation* beginTransaction(const juce::String& name, Object* object);
    TransactionBuilderImplementation* beginVolatileTransaction();
    void leaveTransaction(TransactionBuilderImplementation* builder);
    void suspendTransactions();
    bool isInsideVolatileTransaction() const;
    TransactionMakerObjectSpaceView* getTransactionMaker() const noexcept { return transactionMaker; }
    MessageProcessor* getTransactionTarget() const noexcept { return transactionTarget; }
    // The history that records edits of the object; none in a plain space.
    virtual History* getHistory(Object* /*object*/) { return nullptr; }

    void notifyObjectCreated(Object* object);
    void notifyObjectChanged(Object* object);
    void notifyObjectDestroyed(Object* object);
    void notifyObjectDetached(Object* object);

private:
public:
    // The space's name, its one declared (read-only) variable.
    StringObject name;

private:
    ObjectSpace* parentSpace = nullptr;
    mutable juce::CriticalSection lock;
    // Uid to object, in open addressing: a slot holds the uid next to its
    // object, so that a lookup in a space of a hundred thousand objects
    // touches one place of memory, not a bucket and two list nodes. Uids
    // are random: the slot is the uid masked by the table's size, the next
    // free one after it when that is taken.
    class UidTable
    {
    public:
        Object* find(uint64_t uid) const noexcept;
        void prefetchSlot(uint64_t uid) const noexcept
        {
            __builtin_prefetch(&slots[static_cast<size_t>(uid) & (slots.size() - 1)]);
        }
        // Maps the uid to the object, replacing what it held.
        void set(uint64_t uid, Object* object);
        void erase(uint64_t uid) noexcept;
        size_t size() const noexcept { return count + (zeroObject != nullptr ? 1 : 0); }

    private:
        struct Slot
        {
            uint64_t uid = 0; // 0: free
            Object* object = nullptr;
        };
        std::vector<Slot> slots = std::vector<Slot>(8);
        size_t count = 0;
        // Uid 0 marks free slots; an object drawn uid 0 is kept apart.
        Object* zeroObject = nullptr;
        void grow();
    };
    UidTable uids;
    // Counts the changes of the table above; changed under the lock.
    std::atomic<uint64_t> numUidChanges{0};
    // Holds the root of the tree, uid 1; the space is its owner.
    ObjectOwnedPointer root;
    // The object setRootObject is attaching with uid 1: only its registration
    // puts it into root.
    Object* installingRoot = nullptr;
    std::vector<ObjectSpaceView*> views;
    ObjectSpaceMirrorer* mirrorer = nullptr; // owned, also in views
    bool busy = false;
    std::vector<Object*> heldObjects;
    TransactionMakerObjectSpaceView* transactionMaker = nullptr; // owned, also in views
    MessageProcessor* transactionTarget = nullptr;

    void setRoot(Object* object);
    void releaseHoldOf(Object* object);
    void dropHeldObjects();
    // Held objects wait under the root: before the root goes, they wait under
    // the space instead.
    void moveHeldObjectsOffRoot();
    template <class Call>
    void tellViews(Call&& call);

    QIX_CLASS(ObjectSpace, Object, .abstract = true, .members = {{QIX_MEMBER(name), .readOnly = true}})
};
} // namespace qix
