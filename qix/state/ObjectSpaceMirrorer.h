#pragma once

#include <qix/state/Message.h>
#include <qix/state/ObjectSpace.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/VariableAddress.h>
#include <qix/values/PlainValueAccess.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qix
{
namespace mirroring
{
// An address as the sending side writes it, read in place from its State:
// the space name (an empty text for none), the uid, and the path names as
// the variables [firstName, endName) of the address State, whose variables
// `names` points to.
struct WrittenAddress
{
    const juce::String* spaceName = nullptr;
    uint64_t uid = 0;
    const State::Variable* names = nullptr;
    int firstName = 0;
    int endName = 0;
};

// The plain value access (or none) of the types of the last few objects
// met, each type looked up once.
class PlainAccessCache
{
public:
    const PlainValueAccess* find(const Object& object) noexcept
    {
        // Runs of members of one class are the rule.
        const std::type_info* type = &typeid(object);
        return type == lastType ? lastAccess : findType(type);
    }

private:
    const std::type_info* lastType = nullptr;
    const PlainValueAccess* lastAccess = nullptr;
    const PlainValueAccess* findType(const std::type_info* type) noexcept;
    struct Known
    {
        const std::type_info* type;
        const PlainValueAccess* access;
    };
    std::array<Known, 8> known{};
    size_t count = 0;
    size_t next = 0;
};

// The members of owners of the last few classes met whose members lie at
// fixed places: found once, then by their distance from owners of the same
// class and C++ type. Kept for one pass over entries: classes stay as they are
// meanwhile.
class MemberPlaces
{
public:
    // The member `index` of an owner whose class is `ownerClass`, an index
    // below the class's number of variables.
    Object* find(const Class& ownerClass, Object& owner, int index);

private:
    struct Place
    {
        const Class* ownerClass = nullptr;
        const std::type_info* ownerType = nullptr;
        int index = -1;
        std::ptrdiff_t offset = 0;
    };
    std::array<Place, 8> places{};
    size_t next = 0;
};
} // namespace mirroring

// The changes of one space since the last flush: states of created objects by
// uid and states of changed objects by variable address.
class DiffObjectSpaceMessage : public Message
{
public:
    DiffObjectSpaceMessage() = default;
    DiffObjectSpaceMessage(ObjectSpace* space, bool discardBasedOnNumChanges);

    ObjectSpace* getTargetSpace() const noexcept { return targetSpace; }
    bool discardsBasedOnNumChanges() const noexcept { return discardBasedOnNumChanges; }

    void addCreation(const Object* object);
    void removeCreation(const Object* object);
    // Whether the creation of that uid holds an address of this process: a
    // weak pointer whose target had no uid yet when the object was taken.
    bool creationHoldsNativePointer(uint64_t uid) const;
    void addChange(const Object* object);
    // Notes the change of a plain member (a boolean, integer, real, text or
    // weak pointer value) of a standalone object of the message's space in
    // the message's compact record, without building a State or an address
    // for it. Any other object is left alone (false): its change goes
    // through addChange.
    bool addMemberChange(const Object* object);
    // Forgets where the members of the classes met lie: a flush learns it
    // again, as classes may change between flushes.
    void forgetMemberPlaces() noexcept
    {
        memberSlots = {};
        nextMemberSlot = 0;
    }
    bool isEmpty() const noexcept
    {
        return creations.empty() && changes.empty() && receivedChanges == nullptr && record.empty()
               && receivedRecord == nullptr;
    }
    void clear(bool notify);
    void merge(const DiffObjectSpaceMessage& other);
    void mergeInside(const DiffObjectSpaceMessage& other, const Object* object);
    int getNumCreations() const noexcept { return static_cast<int>(creations.size()); }
    int getNumChanges() const;
    // Every change a saved diff sends, as addChange notes it (an address and
    // a state), read from the saved State without loading the message: the
    // change list's entries in the form the sending side writes, then the
    // record's in the order they apply. What is not in that form is passed over.
    static std::vector<std::pair<VariableAddress, StatePtr>> readChanges(const State& saved);

    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;
    void apply(ExecutionContext& context) override;

private:
    ObjectSpace* targetSpace = nullptr;
    bool discardBasedOnNumChanges = false;
    std::unordered_map<uint64_t, StatePtr> creations;

    // The changes by address, the later of two for one address winning. A
    // flush adds a thousand of them at a time: they are appended and put in
    // address order once, when they are next read.
    struct Change
    {
        VariableAddress address;
        StatePtr state;
    };
    mutable std::vector<Change> changes;
    mutable std::vector<Change> spareChanges;
    mutable bool changesInOrder = true;
    // Room for putting the changes in order, kept from tick to tick.
    struct OrderKey
    {
        int64_t uid;
        uint32_t position;
    };
    mutable std::vector<OrderKey> orderKeys;
    mutable std::vector<OrderKey> spareOrderKeys;

    // The change entries of the last save that wrote States, in address
    // order: the next save shares an address's entry again, its address
    // subtree unchanged and its state put in place, when nothing else holds
    // the entry any more (the receiver let go of the last message). Only the
    // entries of the last save are kept.
    struct WrittenChange
    {
        VariableAddress address;
        StatePtr entry;
        // The entry's state holder, which the entry keeps: reached without
        // reading the entry.
        State* holder = nullptr;
    };
    mutable std::vector<WrittenChange> writtenChanges;
    mutable std::vector<WrittenChange> spareWrittenChanges;
    // The last save's entries of addresses the save under way did not
    // change, which nothing else holds: taken for addresses it did change
    // that the last save had no entry for.
    mutable std::vector<StatePtr> reusableEntries;
    void keepForReuse(StatePtr entry) const;
    StatePtr reuseEntry(const Change& change) const;

    // The changes as a loaded message received them, when they came in
    // address order with no address twice and in the form the sending side
    // writes (as it always sends them): applied straight from the received
    // entries, and put in the change list above only when that is asked for.
    mutable StatePtr receivedChanges;
    void takeReceivedChanges() const;
    // The received entries as they were read when the list was checked:
    // each address in place and its change state, so that applying them
    // reads none of the entries' States again.
    struct ReceivedChange
    {
        mirroring::WrittenAddress address;
        const StatePtr* state;
    };
    mutable std::vector<ReceivedChange> receivedEntries;
    void dropReceivedChanges() const
    {
        receivedChanges = nullptr;
        receivedEntries.clear();
    }

    // Exports the changed objects' states, one after another.
    StateObjectExporter changeExporter{ExportChangeNumbers | ExportComplete | ExportPointeesAsReferences};

    // The string States of space and path names, shared by the addresses
    // of every change entry built: one State per name, not per entry.
    mutable std::vector<std::pair<juce::String, StatePtr>> nameStates;
    const StatePtr& nameState(const juce::String& name) const;

    void putChange(VariableAddress address, StatePtr state);
    const std::vector<Change>& orderedChanges() const;
    StatePtr makeChangeEntry(const Change& change, WrittenChange* previous) const;

    // The compact record: one entry per changed plain member, applied after
    // the changes above, in its order. It travels as one buffer State.
    struct RecordEntry
    {
        uint64_t uid;
        // The value: the boolean, integer, real bits or weak pointer uid;
        // for a text, its place in recordText (offset above, length below).
        uint64_t word;
        int64_t changeNumber;
        // The member's index among its owner's class's declarations.
        uint32_t member;
        // The owner's class and the member's, as indices into recordClasses.
        uint16_t ownerClass;
        uint16_t memberClass;
        State::Kind kind;
        uint32_t unused;
    };
    mutable std::vector<RecordEntry> record;
    std::vector<const Class*> recordClasses;
    mutable std::string recordText;
    // The record as a loaded message received it: its entries and texts read
    // in place from the received bytes, which the State kept here holds, and
    // put in the fields above only when something other than the apply needs
    // them.
    mutable StatePtr receivedRecord;
    mutable const char* receivedRecordEntries = nullptr;
    mutable size_t numReceivedEntries = 0;
    mutable const char* receivedText = nullptr;
    void takeReceivedRecord() const;
    void dropReceivedRecord() const
    {
        receivedRecord = nullptr;
        receivedRecordEntries = nullptr;
        numReceivedEntries = 0;
        receivedText = nullptr;
    }
    size_t recordSize() const noexcept { return receivedRecord != nullptr ? numReceivedEntries : record.size(); }
    RecordEntry recordEntry(size_t index) const noexcept
    {
        if (receivedRecord == nullptr)
            return record[index];
        // The received bytes need not be aligned for an entry: it is copied out.
        RecordEntry entry;
        std::memcpy(&entry, receivedRecordEntries + index * sizeof(RecordEntry), sizeof entry);
        return entry;
    }
    const char* recordTextData() const noexcept { return receivedRecord != nullptr ? receivedText : recordText.data(); }
    // Where the members of the last few owner classes met lie in their
    // owners: the member's index found once per class and offset.
    // A slot whose member lies at a fixed place in every owner of the class
    // needs no check: what lies at that offset is that member.
    struct MemberSlot
    {
        const Class* ownerClass;
        const std::type_info* ownerType;
        std::ptrdiff_t offset;
        int index;
        bool fixed;
    };
    std::array<MemberSlot, 16> memberSlots{};
    size_t nextMemberSlot = 0;
    // How the values of the members noted are read without their save.
    mirroring::PlainAccessCache plainAccess;

    int recordClassIndex(const Class* classObject);
    // The owner's and the member's class of the last entry noted and their
    // places in recordClasses: a flush notes members of a few classes, many
    // in a row. Forgotten whenever recordClasses is emptied or replaced.
    struct NotedClasses
    {
        const Class* owner = nullptr;
        const Class* member = nullptr;
        uint16_t ownerIndex = 0;
        uint16_t memberIndex = 0;
    };
    NotedClasses lastNoted;
    void clearRecord();
    void takeRecordOf(const DiffObjectSpaceMessage& other, const Object* inside);
    void dropRecordEntriesOf(const std::vector<const VariableAddress*>& addresses);
    VariableAddress recordAddress(const RecordEntry& entry, const juce::String& spaceName) const;
    StatePtr recordState(const RecordEntry& entry) const;
    void setRecordValue(State& state, const RecordEntry& entry) const;
    void saveRecord(ObjectExporter& exporter) const;
    bool loadRecord(const StatePtr& state, juce::String& error);
    void applyRecord(ObjectImporter& importer);
    void loadPlainly(ObjectImporter& importer, Object& member, const PlainValueAccess& access,
                     const RecordEntry& entry) const;

    QIX_CLASS(DiffObjectSpaceMessage, Message)
};

// Empties the space of the same name on the receiving side.
class ClearObjectSpaceMessage : public Message
{
public:
    ClearObjectSpaceMessage() = default;
    explicit ClearObjectSpaceMessage(const ObjectSpace& space);

    void apply(ExecutionContext& context) override;

    StringObject objectSpaceName;

    QIX_CLASS(ClearObjectSpaceMessage, Message, .members = {{QIX_MEMBER(objectSpaceName)}})
};

// Watches a space and sends what was created and changed there, at most once
// per interval, to a message processor.
class ObjectSpaceMirrorer : public ObjectSpaceView
{
public:
    ObjectSpaceMirrorer(ObjectSpace& mirrored, MessageProcessor* target, bool discardBasedOnNumChanges,
                        double interval);
    ~ObjectSpaceMirrorer() override;

    void objectCreated(Object* object) override;
    void objectChanged(Object* object) override;
    void objectDetached(Object* object) override;

    void flush();
    void tick(double now);
    void sendClear();

    double getInterval() const noexcept { return interval; }
    bool discardsBasedOnNumChanges() const noexcept { return diffMessage.discardsBasedOnNumChanges(); }
    MessageProcessor* getTarget() const { return target.get(); }

private:
    WeakPointer<MessageProcessor> target;
    double interval = -1.0;
    double lastFlushTime = -1.0;
    DiffObjectSpaceMessage diffMessage;
    ClearObjectSpaceMessage clearMessage;

    // What happened to objects since the last flush, in order: changed, or
    // detached (which cancels the changes before it). A tick changes a
    // thousand objects: they are appended, and sorted by object once, at the
    // flush, the last event of each object deciding. The list is squeezed the
    // same way whenever it has doubled since, so objects changed over and
    // over keep it as long as the objects it names, twice at most.
    struct Event
    {
        Object* object;
        uint32_t order;
        bool detached;
    };
    std::vector<Event> events;
    std::vector<Event> spareEvents;
    // Objects taken when they came into the space with a weak pointer to
    // something that had no uid yet, by uid: a tree comes in one object at a
    // time, and a pointer to a later part of it can only be written as an
    // address once that part is in too. They are taken again at the flush;
    // a process address must never reach the other side.
    std::unordered_map<uint64_t, Object*> takenTooEarly;
    // A tick changes about as many objects as the one before: the list is
    // first squeezed when it has grown to twice the objects the last flush
    // sent, not over and over on the way there.
    size_t squeezeAt = fewestToSqueeze;
    static constexpr size_t fewestToSqueeze = 1024;
    void addEvent(Object* object, bool detached);
    void squeezeEvents();

    // Whether an object is held under a declaration marked internal (such
    // objects are not mirrored), asked at the flush, once per changed
    // object. Most classes declare no internal variable at all: whether the
    // owner's class does is kept for the last few classes met in a flush, so
    // that only objects under such a class look for their own declaration.
    struct OwnerClass
    {
        const Class* ownerClass;
        bool declaresInternal;
    };
    std::array<OwnerClass, 8> ownerClasses{};
    size_t numOwnerClasses = 0;
    size_t nextOwnerClass = 0;
    bool isInternal(const Object* object);
};
} // namespace qix
