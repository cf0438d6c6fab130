#include <qix/state/ObjectSpaceMirrorer.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/RuntimeHooks.h>
#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/DynamicProxy.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableAddress.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>
#include <set>
#include <typeinfo>
#include <vector>

namespace qix
{
namespace
{
// Objects are sent with their change numbers, whole, and what they point to
// as references.
constexpr int mirrorOptions = ExportChangeNumbers | ExportComplete | ExportPointeesAsReferences;

StatePtr mirrorState(const Object& object)
{
    return exportObjectToState(object, mirrorOptions);
}

// The beginning of an object (its header and first members) and all of a
// State, for reading soon; null is passed over.
void prefetchObject(const Object* object) noexcept
{
    if (object == nullptr)
        return;
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
}

void prefetchState(const State* state) noexcept
{
    if (state == nullptr)
        return;
    __builtin_prefetch(state, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(state) + sizeof(State) - 1, 1);
}

// Puts at least this many items in order a byte of their keys at a time;
// fewer are sorted by comparing.
constexpr size_t fewestForByteSort = 256;

// Orders `items` by an unsigned 64-bit key, items of equal keys keeping
// their order: a byte at a time from the lowest, passing over the bytes all
// keys share, in time linear in the number of items however they came.
// `spare` is room of the same kind that the caller keeps between calls.
template <class Item, class Key>
void sortByKey(std::vector<Item>& items, std::vector<Item>& spare, Key key)
{
    static_assert(std::is_trivially_copyable_v<Item>);
    const size_t n = items.size();
    if (n < 2)
        return;
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (const Item& item : items)
    {
        const uint64_t k = key(item);
        for (int b = 0; b < 8; ++b)
            ++counts[static_cast<size_t>(b)][(k >> (8 * b)) & 0xff];
    }
    spare.resize(n);
    for (int b = 0; b < 8; ++b)
    {
        auto& places = counts[static_cast<size_t>(b)];
        if (places[(key(items[0]) >> (8 * b)) & 0xff] == n)
            continue;
        uint32_t at = 0;
        for (uint32_t& place : places)
        {
            const uint32_t count = place;
            place = at;
            at += count;
        }
        for (const Item& item : items)
            spare[places[(key(item) >> (8 * b)) & 0xff]++] = item;
        items.swap(spare);
    }
}

bool isDeclaredInternal(const Object* object)
{
    const VariableSignature* d = object != nullptr ? object->getDeclaration() : nullptr;
    static const juce::String internal("internal");
    return d != nullptr && d->attributes.getBoolean(internal, false);
}

using mirroring::WrittenAddress;

bool readWrittenAddress(const State& state, WrittenAddress& address)
{
    static const juce::String noSpace;
    address = {&noSpace, 0, nullptr, 0, 0};
    if (state.getKind() == State::Kind::WeakPointer)
    {
        address.uid = state.getWeakPointerUid();
        return true;
    }
    const int count = state.getNumVariables();
    int at = 0;
    if (count > 0 && state.getVariable(0) != nullptr && state.getVariableState(0).getKind() == State::Kind::String)
    {
        address.spaceName = &state.getVariableState(0).getString();
        at = 1;
    }
    if (at >= count || state.getVariable(at) == nullptr
        || state.getVariableState(at).getKind() != State::Kind::WeakPointer)
        return false;
    address.uid = state.getVariableState(at).getWeakPointerUid();
    for (int i = at + 1; i < count; ++i)
        if (state.getVariable(i) == nullptr || state.getVariableState(i).getKind() != State::Kind::String)
            return false;
    address.names = &state.getVariableEntry(0);
    address.firstName = at + 1;
    address.endName = count;
    return true;
}

// The order of variable addresses: space name, uid (signed), then the path
// names one by one, a path before any longer one it begins.
bool isBefore(const WrittenAddress& a, const WrittenAddress& b)
{
    if (const int c = VariableAddress::compareNames(*a.spaceName, *b.spaceName); c != 0)
        return c < 0;
    if (a.uid != b.uid)
        return static_cast<int64_t>(a.uid) < static_cast<int64_t>(b.uid);
    for (int i = a.firstName, j = b.firstName;; ++i, ++j)
    {
        if (j >= b.endName)
            return false;
        if (i >= a.endName)
            return true;
        if (const int c = VariableAddress::compareNames(a.names[i].state->getString(), b.names[j].state->getString());
            c != 0)
            return c < 0;
    }
}

// Brings one part of a received entry into the cache. An entry is a few
// States deep, each reached through the one before and lying anywhere in
// memory: part `stage` is read from what the stage before brought in, some
// entries earlier.
void prefetchReceivedEntry(const State* entry, int stage) noexcept
{
    if (entry == nullptr)
        return;
    if (stage == 0)
        return prefetchState(entry);
    if (entry->getNumVariables() != 2)
        return;
    const State::Variable* parts = &entry->getVariableEntry(0);
    if (stage == 1)
    {
        __builtin_prefetch(parts);
        __builtin_prefetch(parts + 1);
        return;
    }
    const State* address = parts[0].state.get();
    if (stage == 2)
    {
        prefetchState(address);
        prefetchState(parts[1].state.get());
        return;
    }
    if (address == nullptr || address->getNumVariables() < 2)
        return;
    const State::Variable* names = &address->getVariableEntry(0);
    if (stage == 3)
    {
        __builtin_prefetch(names);
        __builtin_prefetch(names + 1);
        return;
    }
    // The space name and the uid.
    prefetchState(names[0].state.get());
    prefetchState(names[1].state.get());
}

// True when every entry of a received change list is in the written form, and
// the entries are in strictly increasing address order; `read` then holds
// each entry's address and change state, in order.
template <class Entry>
bool isWrittenChangeList(const State& list, std::vector<Entry>& read)
{
    read.clear();
    read.reserve(static_cast<size_t>(list.getNumVariables()));
    WrittenAddress current;
    constexpr int stages = 5, apart = 8;
    for (int i = 0; i < list.getNumVariables(); ++i)
    {
        for (int stage = 0; stage < stages; ++stage)
            if (const int ahead = i + (stages - stage) * apart; ahead < list.getNumVariables())
                prefetchReceivedEntry(list.getVariable(ahead).get(), stage);
        const StatePtr& entry = list.getVariable(i);
        if (entry == nullptr || entry->getNumVariables() != 2 || entry->getVariable(0) == nullptr
            || entry->getVariable(1) == nullptr || !readWrittenAddress(entry->getVariableState(0), current))
            break;
        const State& holder = entry->getVariableState(1);
        if (holder.getKind() != State::Kind::OwnedPointer || holder.getPointedState() == nullptr)
            break;
        if (i > 0 && !isBefore(read.back().address, current))
            break;
        read.push_back({current, &holder.getPointedState()});
    }
    if (read.size() == static_cast<size_t>(list.getNumVariables()))
        return true;
    read.clear();
    return false;
}
VariableAddress toVariableAddress(const WrittenAddress& address)
{
    std::vector<juce::String> path;
    path.reserve(static_cast<size_t>(address.endName - address.firstName));
    for (int n = address.firstName; n < address.endName; ++n)
        path.push_back(address.names[n].state->getString());
    return VariableAddress(*address.spaceName, address.uid, std::move(path));
}
} // namespace

// --- diff messages ----------------------------------------------------------------------

DiffObjectSpaceMessage::DiffObjectSpaceMessage(ObjectSpace* space, bool discard)
    : targetSpace(space), discardBasedOnNumChanges(discard)
{
}

void DiffObjectSpaceMessage::addCreation(const Object* object)
{
    creations[object->getUid()] = mirrorState(*object);
}

void DiffObjectSpaceMessage::removeCreation(const Object* object)
{
    creations.erase(object->getUid());
}

namespace
{
bool holdsNativePointer(const State& state)
{
    switch (state.getKind())
    {
        case State::Kind::NativePointer: return true;
        case State::Kind::OwnedPointer:
            return state.getPointedState() != nullptr && holdsNativePointer(*state.getPointedState());
        case State::Kind::Variables:
            for (int i = 0; i < state.getNumVariables(); ++i)
                if (holdsNativePointer(state.getVariableState(i)))
                    return true;
            return false;
        default: return false;
    }
}
} // namespace

bool DiffObjectSpaceMessage::creationHoldsNativePointer(uint64_t uid) const
{
    const auto it = creations.find(uid);
    return it != creations.end() && it->second != nullptr && holdsNativePointer(*it->second);
}

void DiffObjectSpaceMessage::putChange(VariableAddress address, StatePtr state)
{
    takeReceivedChanges();
    if (changesInOrder && !changes.empty() && !(changes.back().address < address))
        changesInOrder = false;
    changes.push_back({std::move(address), std::move(state)});
}

void DiffObjectSpaceMessage::takeReceivedChanges() const
{
    if (receivedChanges == nullptr)
        return;
    // Only a list found in order and in the written form is kept: the
    // change list, empty until now, takes it in its order.
    const StatePtr list = std::move(receivedChanges);
    std::vector<ReceivedChange> entries;
    entries.swap(receivedEntries);
    dropReceivedChanges();
    if (entries.size() != static_cast<size_t>(list->getNumVariables()))
        isWrittenChangeList(*list, entries);
    changes.reserve(changes.size() + entries.size());
    for (const ReceivedChange& entry : entries)
        changes.push_back({toVariableAddress(entry.address), *entry.state});
}

int DiffObjectSpaceMessage::getNumChanges() const
{
    // A received list holds no address twice.
    const int inRecord = static_cast<int>(recordSize());
    if (receivedChanges != nullptr)
        return receivedChanges->getNumVariables() + inRecord;
    return static_cast<int>(orderedChanges().size()) + inRecord;
}

const std::vector<DiffObjectSpaceMessage::Change>& DiffObjectSpaceMessage::orderedChanges() const
{
    takeReceivedChanges();
    if (changesInOrder)
        return changes;
    // Sorted by position, the position deciding between equal addresses so
    // that the one put last is kept: positions move, entries only once.
    // Changes of one space share its name's text; their uids, kept next to
    // the positions, then decide nearly every comparison without reaching
    // the addresses.
    using Key = OrderKey;
    std::vector<Key>& keys = orderKeys;
    keys.resize(changes.size());
    bool oneSpaceText = true;
    for (uint32_t i = 0; i < keys.size(); ++i)
    {
        keys[i] = {static_cast<int64_t>(changes[i].address.getUid()), i};
        oneSpaceText = oneSpaceText
                       && changes[i].address.getSpaceName().getCharPointer().getAddress()
                              == changes[0].address.getSpaceName().getCharPointer().getAddress();
    }
    const auto isBefore = [this, oneSpaceText](const Key& a, const Key& b) {
        if (oneSpaceText && a.uid != b.uid)
            return a.uid < b.uid;
        if (changes[a.position].address < changes[b.position].address)
            return true;
        if (changes[b.position].address < changes[a.position].address)
            return false;
        return a.position < b.position;
    };
    if (!oneSpaceText || keys.size() < fewestForByteSort)
        std::sort(keys.begin(), keys.end(), isBefore);
    else
    {
        // By uid, in time linear in the number of changes; then the changes
        // of one object (a few fields at most) by the rest of their address.
        sortByKey(keys, spareOrderKeys,
                  [](const Key& key) { return static_cast<uint64_t>(key.uid) ^ (uint64_t{1} << 63); });
        for (size_t run = 0; run < keys.size();)
        {
            size_t end = run + 1;
            while (end < keys.size() && keys[end].uid == keys[run].uid)
                ++end;
            if (end - run > 1)
                std::sort(keys.begin() + static_cast<std::ptrdiff_t>(run),
                          keys.begin() + static_cast<std::ptrdiff_t>(end), isBefore);
            run = end;
        }
    }
    // The list of the last tick is kept for the next: its room is reused.
    std::vector<Change>& sorted = spareChanges;
    sorted.clear();
    sorted.reserve(changes.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        auto& change = changes[keys[i].position];
        // Addresses of two uids differ without their names being compared.
        if (i + 1 < keys.size() && keys[i].uid == keys[i + 1].uid
            && !(change.address < changes[keys[i + 1].position].address))
            continue;
        sorted.push_back(std::move(change));
    }
    changes.swap(sorted);
    sorted.clear();
    changesInOrder = true;
    return changes;
}

void DiffObjectSpaceMessage::addChange(const Object* object)
{
    // A flush exports a thousand changed objects: through one exporter, each
    // into a State of its own (as mirrorState does).
    changeExporter.exportObject(*object, true);
    StatePtr state = changeExporter.takeRootState(mirrorOptions);
    takeReceivedChanges();
    // The address is written in place at the end of the list: the names of
    // its path are not moved from one address into another.
    Change& change = changes.emplace_back();
    change.address.setFromObject(object, nullptr);
    change.state = std::move(state);
    if (changesInOrder && changes.size() > 1 && !(changes[changes.size() - 2].address < change.address))
        changesInOrder = false;
}

void DiffObjectSpaceMessage::clear(bool notify)
{
    if (isEmpty())
        return;
    // Clearing a hash table wipes every bucket: one that once held the
    // creations of a whole space would cost a tick in proportion to the
    // space. It is cleared only when it holds something, and given back when
    // it is far larger than what it holds.
    if (creations.bucket_count() > 4 * creations.size() + 64)
        decltype(creations)().swap(creations);
    else if (!creations.empty())
        creations.clear();
    changes.clear();
    dropReceivedChanges();
    changesInOrder = true;
    clearRecord();
    if (notify)
        changed();
}

void DiffObjectSpaceMessage::merge(const DiffObjectSpaceMessage& other)
{
    for (const auto& [uid, state] : other.creations)
        creations[uid] = state;
    std::vector<const VariableAddress*> merged;
    for (const auto& change : other.orderedChanges())
    {
        putChange(change.address, change.state);
        merged.push_back(&change.address);
    }
    dropRecordEntriesOf(merged);
    takeRecordOf(other, nullptr);
}

void DiffObjectSpaceMessage::mergeInside(const DiffObjectSpaceMessage& other, const Object* object)
{
    for (const auto& [uid, state] : other.creations)
        creations[uid] = state;
    std::vector<const VariableAddress*> merged;
    for (const auto& change : other.orderedChanges())
    {
        const Object* resolved = change.address.resolve(targetSpace);
        if (resolved != nullptr && resolved->isInside(object, false))
        {
            putChange(change.address, change.state);
            merged.push_back(&change.address);
        }
    }
    dropRecordEntriesOf(merged);
    takeRecordOf(other, object);
}

void DiffObjectSpaceMessage::dropRecordEntriesOf(const std::vector<const VariableAddress*>& addresses)
{
    // A member sent in the record by one flush may be sent as a change of its
    // own by a later one (its value no longer a plain one). The record is
    // applied after the changes, so its older entry would win: it goes. Only
    // a member one step below a standalone object can be in the record.
    takeReceivedRecord();
    if (record.empty())
        return;
    std::unordered_map<uint64_t, std::vector<const juce::String*>> names;
    for (const VariableAddress* address : addresses)
        if (address->getUid() != 0 && address->getPath().size() == 1)
            names[address->getUid()].push_back(&address->getPath()[0]);
    if (names.empty())
        return;
    const auto changedSince = [this, &names](const RecordEntry& entry) {
        const auto found = names.find(entry.uid);
        if (found == names.end())
            return false;
        const VariableSignature* declaration =
            recordClasses[entry.ownerClass]->getVariableDeclaration(static_cast<int>(entry.member));
        return declaration != nullptr
               && std::any_of(found->second.begin(), found->second.end(),
                              [declaration](const juce::String* name) { return *name == declaration->name; });
    };
    record.erase(std::remove_if(record.begin(), record.end(), changedSince), record.end());
}

juce::String DiffObjectSpaceMessage::toString() const
{
    juce::String text = "DiffObjectSpaceMessage: ";
    if (!creations.empty())
        text << static_cast<int>(creations.size()) << " creations, ";
    if (!changes.empty() || receivedChanges != nullptr || recordSize() > 0)
        text << getNumChanges() << " changes";
    return text;
}

void DiffObjectSpaceMessage::save(ObjectExporter& exporter) const
{
    // Each change is written every tick: its names are spelled once.
    static const juce::String addressName("address"), stateName("state");
    if (targetSpace != nullptr)
        exporter.exportStringVariable("targetSpace", targetSpace->getName());
    exporter.exportBooleanVariable("discardBasedOnNumChanges", discardBasedOnNumChanges);
    if (!creations.empty())
    {
        exporter.beginVariable("creations");
        for (const auto& entry : creations)
        {
            exporter.beginVariable({});
            exporter.exportState(entry.second);
            exporter.end();
        }
        exporter.end();
    }
    takeReceivedChanges();
    if (!changes.empty())
    {
        exporter.beginVariable("changes");
        const auto& ordered = orderedChanges();
        // An exporter that builds States takes the entries whole: built once
        // per address and shared again in later ticks. Any other exporter is
        // walked through them.
        size_t previous = 0;
        bool walked = false;
        spareWrittenChanges.clear();
        // The entries of the last save lie anywhere in memory: those a few
        // dozen ahead are brought into the cache, and the states they hold
        // (let go of when an entry takes its new state) once they have come.
        constexpr size_t ahead = 8;
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            const auto& change = ordered[i];
            // The entries of addresses this tick left alone may serve the
            // addresses it changed that the last did not have.
            while (previous < writtenChanges.size() && writtenChanges[previous].address < change.address)
                keepForReuse(std::move(writtenChanges[previous++].entry));
            if (previous + 3 * ahead < writtenChanges.size())
            {
                prefetchState(writtenChanges[previous + 3 * ahead].entry.get());
                prefetchState(writtenChanges[previous + 3 * ahead].holder);
            }
            if (previous + 2 * ahead < writtenChanges.size())
                if (const State* next = writtenChanges[previous + 2 * ahead].entry.get();
                    next != nullptr && next->getNumVariables() == 2)
                    __builtin_prefetch(&next->getVariableEntry(1));
            if (previous + ahead < writtenChanges.size())
                if (const WrittenChange& next = writtenChanges[previous + ahead];
                    next.entry != nullptr && next.entry->getNumVariables() == 2
                    && next.entry->getVariable(1).get() == next.holder)
                    prefetchState(next.holder->getPointedState().get());
            WrittenChange* last =
                previous < writtenChanges.size() && !(change.address < writtenChanges[previous].address)
                    ? &writtenChanges[previous]
                    : nullptr;
            StatePtr entry = makeChangeEntry(change, last);
            if (exporter.placeVariableState({}, entry))
            {
                // The last save's list is dropped below: its address moves,
                // and the walk through it goes past the entry taken.
                State* holder = entry->getVariable(1).get();
                spareWrittenChanges.push_back(
                    {last != nullptr ? std::move(last->address) : change.address, std::move(entry), holder});
                if (last != nullptr)
                    ++previous;
                continue;
            }
            // Not placed: this exporter builds no States. The entries of the
            // last save stay for the next one, unless some were taken.
            walked = true;
            reusableEntries.clear();
            if (i > 0)
                writtenChanges.clear();
            else if (last != nullptr && last->entry == nullptr)
                last->entry = std::move(entry);
            spareWrittenChanges.clear();
            for (size_t j = i; j < ordered.size(); ++j)
            {
                exporter.beginVariable({});
                exporter.beginVariable(addressName);
                ordered[j].address.save(exporter);
                exporter.end();
                exporter.exportStateVariable(stateName, ordered[j].state);
                exporter.end();
            }
            break;
        }
        if (!walked)
            writtenChanges.swap(spareWrittenChanges);
        spareWrittenChanges.clear();
        reusableEntries.clear();
        exporter.end();
    }
    takeReceivedRecord();
    if (!record.empty())
        saveRecord(exporter);
}

void DiffObjectSpaceMessage::keepForReuse(StatePtr entry) const
{
    // Only an entry that nothing else holds, down to its uid, may be changed:
    // a message still held keeps what it was sent with.
    if (entry == nullptr || !entry->isHeldOnlyOnce() || entry->getNumVariables() != 2)
        return;
    const State* holder = entry->getVariable(1).get();
    const State* address = entry->getVariable(0).get();
    if (holder == nullptr || !holder->isHeldOnlyOnce() || address == nullptr || !address->isHeldOnlyOnce()
        || address->getNumVariables() < 2 || address->getVariable(1) == nullptr
        || !address->getVariable(1)->isHeldOnlyOnce()
        || address->getVariableState(1).getKind() != State::Kind::WeakPointer)
        return;
    reusableEntries.push_back(std::move(entry));
}

StatePtr DiffObjectSpaceMessage::reuseEntry(const Change& change) const
{
    // An entry left from the last tick takes the address and state of this
    // change: its States are written over in place, not let go of and made
    // again (a tick that moves through a space builds every entry anew).
    const auto& path = change.address.getPath();
    while (!reusableEntries.empty())
    {
        StatePtr entry = std::move(reusableEntries.back());
        reusableEntries.pop_back();
        State& address = entry->getVariableState(0);
        if (address.getNumVariables() != 2 + static_cast<int>(path.size()))
            continue;
        if (const StatePtr& spaceName = nameState(change.address.getSpaceName()); address.getVariable(0) != spaceName)
            address.setVariable(0, spaceName);
        address.getVariableState(1).setWeakPointer(change.address.getUid());
        for (size_t n = 0; n < path.size(); ++n)
            if (const StatePtr& name = nameState(path[n]); address.getVariable(2 + static_cast<int>(n)) != name)
                address.setVariable(2 + static_cast<int>(n), name);
        State& holder = entry->getVariableState(1);
        if (change.state != nullptr)
            holder.setOwnedPointer(change.state);
        else
            holder.setVoid();
        return entry;
    }
    return nullptr;
}

StatePtr DiffObjectSpaceMessage::makeChangeEntry(const Change& change, WrittenChange* previous) const
{
    static const juce::String addressName("address"), stateName("state");
    if (previous != nullptr && previous->entry != nullptr && previous->entry->isHeldOnlyOnce()
        && previous->entry->getNumVariables() == 2 && previous->entry->getVariable(1).get() == previous->holder
        && previous->holder->isHeldOnlyOnce())
    {
        // No message holds the entry any more: only its state changes.
        State& holder = *previous->holder;
        if (change.state != nullptr)
            holder.setOwnedPointer(change.state);
        else
            holder.setVoid();
        // Taken, not copied: the last save's list lets go of it with no
        // second visit to the entry.
        return std::move(previous->entry);
    }
    if (previous == nullptr && change.address.getSpaceName().isNotEmpty())
        if (StatePtr entry = reuseEntry(change))
            return entry;
    // The address subtree is never changed while a message holds it: a new
    // entry shares it.
    StatePtr address;
    if (previous != nullptr && previous->entry != nullptr && previous->entry->getNumVariables() == 2)
        address = previous->entry->getVariable(0);
    else if (change.address.getSpaceName().isNotEmpty())
    {
        // The form the address saves itself in (space name, uid reference,
        // path names, all unnamed), its names sharing one State each.
        const auto& path = change.address.getPath();
        address = new State();
        address->reserveVariables(2 + static_cast<int>(path.size()));
        address->addVariable({}, nameState(change.address.getSpaceName()));
        StatePtr uid = new State();
        uid->setWeakPointer(change.address.getUid());
        address->addVariable({}, std::move(uid));
        for (const auto& name : path)
            address->addVariable({}, nameState(name));
    }
    else
    {
        StateObjectExporter addressExporter(0);
        change.address.save(addressExporter);
        address = addressExporter.getRootState();
    }
    StatePtr holder = new State();
    if (change.state != nullptr)
        holder->setOwnedPointer(change.state);
    StatePtr entry = new State();
    entry->reserveVariables(2);
    entry->addVariable(addressName, std::move(address));
    entry->addVariable(stateName, std::move(holder));
    return entry;
}

const StatePtr& DiffObjectSpaceMessage::nameState(const juce::String& name) const
{
    // Names come from the space and the declarations: few texts, met again
    // and again. The list is emptied if a space ever names too many.
    for (const auto& [text, state] : nameStates)
        if (text.getCharPointer().getAddress() == name.getCharPointer().getAddress())
            return state;
    for (const auto& [text, state] : nameStates)
        if (text == name)
            return state;
    if (nameStates.size() >= 64)
        nameStates.clear();
    StatePtr state = new State();
    state->setString(name);
    nameStates.emplace_back(name, std::move(state));
    return nameStates.back().second;
}

bool DiffObjectSpaceMessage::load(ObjectImporter& importer)
{
    static const juce::String where = "DiffObjectSpaceMessage::load";
    creations.clear();
    changes.clear();
    dropReceivedChanges();
    changesInOrder = true;
    clearRecord();
    targetSpace = nullptr;
    bool ok = true;
    {
        ObjectImporter::VariableScope scope(importer, "targetSpace");
        juce::String name;
        if (scope.isEntered() && importer.readString(name))
        {
            Service* service = runtime::getCurrentService();
            targetSpace = service != nullptr ? getRuntimeHooks()->findObjectSpace(*service, name) : nullptr;
            if (targetSpace == nullptr)
            {
                importer.reportError(where, "Could not find space " + name);
                ok = false;
            }
        }
    }
    {
        ObjectImporter::VariableScope scope(importer, "discardBasedOnNumChanges");
        ok = scope.isEntered() && importer.readBoolean(discardBasedOnNumChanges) && ok;
    }
    {
        ObjectImporter::VariableScope scope(importer, "creations");
        if (scope.isEntered())
            for (int i = 0; i < importer.getCurrentState().getNumVariables(); ++i)
            {
                const State& entry = importer.getCurrentState().getVariableState(i);
                juce::String error;
                if (!entry.checkKind(State::Kind::OwnedPointer, error) || entry.getPointedState() == nullptr)
                {
                    importer.reportError(where, error.isNotEmpty() ? error : juce::String("invalid format"));
                    ok = false;
                    break;
                }
                creations[entry.getPointedState()->getUid()] = entry.getPointedState();
            }
    }
    {
        ObjectImporter::VariableScope scope(importer, "changes");
        // The sending side writes its changes in order and in one form: such
        // a list is kept as it came and applied from there. Any other is read
        // entry by entry into the change list, its faults reported.
        if (scope.isEntered() && isWrittenChangeList(importer.getCurrentState(), receivedEntries))
        {
            if (!receivedEntries.empty())
                receivedChanges = importer.getCurrentStatePtr();
        }
        else if (scope.isEntered())
            for (int i = 0; i < importer.getCurrentState().getNumVariables(); ++i)
            {
                ObjectImporter::VariableScope entry(importer, i);
                const State& pair = importer.getCurrentState();
                if (pair.getNumVariables() != 2)
                {
                    importer.reportError(where, "invalid format");
                    ok = false;
                    break;
                }
                VariableAddress address;
                {
                    ObjectImporter::VariableScope first(importer, 0);
                    if (!address.load(importer))
                    {
                        ok = false;
                        break;
                    }
                }
                const State& second = pair.getVariableState(1);
                if (second.getKind() != State::Kind::OwnedPointer || second.getPointedState() == nullptr)
                {
                    // The sending side always writes a pointer; anything else cannot be applied.
                    importer.reportError(where, "invalid format");
                    ok = false;
                    break;
                }
                putChange(std::move(address), second.getPointedState());
            }
    }
    {
        ObjectImporter::VariableScope scope(importer, "record");
        juce::String error;
        if (scope.isEntered() && !loadRecord(importer.getCurrentStatePtr(), error))
        {
            importer.reportError(where, error);
            ok = false;
        }
    }
    changed();
    return ok;
}

void DiffObjectSpaceMessage::apply(ExecutionContext& context)
{
    // A diff for a space this side does not have has nowhere to go.
    if (targetSpace == nullptr)
        return;

    PendingStates creationsLeft(creations.begin(), creations.end());
    ObjectImporter importer(context, new State(), nullptr, &creationsLeft, true);

    if (const auto root = creationsLeft.find(1); root != creationsLeft.end())
    {
        const StatePtr rootState = root->second;
        creationsLeft.erase(root);
        if (Class* rootClass = const_cast<Class*>(rootState->getClass()))
            if (Object* object = targetSpace->createInstance(rootClass, nullptr))
            {
                importer.pushState(rootState);
                importer.importObject(*object);
                importer.popState();
                targetSpace->setRootObject(object, true);
            }
    }

    // Creations of objects this side already has become changes; they take
    // the place of a change of the same address.
    std::map<VariableAddress, StatePtr> converted;
    for (auto it = creationsLeft.begin(); it != creationsLeft.end();)
    {
        Object* existing = targetSpace->findObject(it->first);
        if (existing == nullptr)
        {
            ++it;
            continue;
        }
        StatePtr state = new State(*it->second);
        state->setChangeNumber(static_cast<int64_t>(existing->getNumChanges()));
        converted[VariableAddress(existing)] = state;
        it = creationsLeft.erase(it);
    }

    importer.setKeepNewerObjects(discardBasedOnNumChanges);
    std::set<Object*> held;
    enum class Owning
    {
        none,
        vector,
        pointer
    };
    // The owning kind of the classes met in this apply. A tick changes
    // fields of a few classes, met in turn rather than one class after
    // another: the last few are kept, each asked once per apply.
    struct KnownClass
    {
        const std::type_info* type;
        Owning owning;
    };
    std::array<KnownClass, 8> knownClasses{};
    size_t numKnownClasses = 0;
    size_t nextKnownClass = 0;
    const auto owningOf = [&](Object* object) {
        const std::type_info* type = &typeid(*object);
        for (size_t k = 0; k < numKnownClasses; ++k)
            if (knownClasses[k].type == type)
                return knownClasses[k].owning;
        const Owning owning = dynamic_cast<ObjectOwnedVector*>(object) != nullptr    ? Owning::vector
                              : dynamic_cast<ObjectOwnedPointer*>(object) != nullptr ? Owning::pointer
                                                                                     : Owning::none;
        knownClasses[nextKnownClass] = {type, owning};
        nextKnownClass = (nextKnownClass + 1) % knownClasses.size();
        numKnownClasses = std::min(numKnownClasses + 1, knownClasses.size());
        return owning;
    };
    ObjectSpace* lastSpace = nullptr;
    const void* lastSpaceText = nullptr;
    // Applies one change when its object is there: false leaves it for the
    // next pass (an earlier change may bring its object).
    // The changes of one space name the space by one shared text: it is
    // looked up in the service once, not once per change. A text met before
    // names the space found for it then, which needs no second comparing of
    // names.
    const auto resolveAddress = [&](const VariableAddress& address, ObjectSpace*& space) {
        const juce::String& spaceName = address.getSpaceName();
        if (lastSpace != nullptr && spaceName.isNotEmpty() && spaceName.getCharPointer().getAddress() == lastSpaceText
            && address.getUid() != 0)
        {
            space = lastSpace;
            Object* object = space->findObject(address.getUid());
            for (const auto& name : address.getPath())
                if (object != nullptr)
                    object = object->getVariableByName(name);
            return object;
        }
        bool leftOwnership = false;
        Object* object = address.resolve(nullptr, space, leftOwnership);
        if (space != nullptr && spaceName.isNotEmpty())
        {
            lastSpace = space;
            lastSpaceText = spaceName.getCharPointer().getAddress();
        }
        return object;
    };
    // The same for an address read in place from a received list.
    const auto resolveWritten = [&](const WrittenAddress& address, ObjectSpace*& space) {
        const juce::String& spaceName = *address.spaceName;
        if (lastSpace != nullptr && spaceName.isNotEmpty() && spaceName.getCharPointer().getAddress() == lastSpaceText
            && address.uid != 0)
        {
            space = lastSpace;
            Object* object = space->findObject(address.uid);
            for (int n = address.firstName; n < address.endName && object != nullptr; ++n)
                object = object->getVariableByName(address.names[n].state->getString());
            return object;
        }
        return resolveAddress(toVariableAddress(address), space);
    };
    // Applies one change when its object is there: false leaves it for the
    // next pass (an earlier change may bring its object).
    const auto applyChange = [&](Object* object, ObjectSpace* space, const StatePtr& state) {
        if (object == nullptr)
            return false;
        importer.setSpace(space);
        // Children that the new state no longer holds survive until every
        // change had the chance to adopt them again.
        const auto hold = [&held](Object* child) {
            if (child != nullptr && held.insert(child).second)
                child->addReference();
        };
        const Owning owning = owningOf(object);
        if (owning == Owning::vector)
            for (Object* element : static_cast<ObjectOwnedVector*>(object)->getElements())
                hold(element);
        else if (owning == Owning::pointer)
            hold(static_cast<ObjectOwnedPointer*>(object)->get());
        object->loadFromStateWith(importer, state);
        return true;
    };

    // Creations that became changes are put among the changes; with none,
    // a list received in order is applied as it came, each address read in
    // turn into one address kept for the whole list.
    if (!converted.empty())
        takeReceivedChanges();
    if (receivedChanges != nullptr)
    {
        // The entries as read when the list was checked; the list holds
        // what they point into until the apply ends.
        const StatePtr list = receivedChanges;
        // Taken out while they are applied: anything that wants the list
        // meanwhile reads it again from the States.
        std::vector<ReceivedChange> entries = std::move(receivedEntries);
        receivedEntries.clear();
        std::vector<uint32_t> left(entries.size());
        for (uint32_t i = 0; i < left.size(); ++i)
            left[i] = i;
        // The objects a tick changes lie anywhere in the space: those of the
        // next few dozen entries, and their states, are brought into the
        // cache while the ones before them are applied, so that a tick costs
        // the same per change in a small space and a large one.
        constexpr size_t ahead = 16;
        std::array<uint64_t, 2 * ahead> uidsAhead;
        const auto prefetchEntries = [&](size_t from, size_t to) {
            size_t count = 0;
            for (size_t k = from; k < to; ++k)
            {
                const ReceivedChange& entry = entries[left[k]];
                __builtin_prefetch(entry.state->get());
                if (entry.address.names != nullptr)
                    __builtin_prefetch(entry.address.names + entry.address.firstName);
                if (entry.address.spaceName->getCharPointer().getAddress() == lastSpaceText)
                    uidsAhead[count++] = entry.address.uid;
            }
            lastSpace->prefetchObjects(uidsAhead.data(), count);
        };
        bool removedAny = true;
        while (removedAny && !left.empty())
        {
            removedAny = false;
            size_t kept = 0;
            size_t prefetchedTo = 0;
            for (size_t k = 0; k < left.size(); ++k)
            {
                const uint32_t i = left[k];
                if (lastSpace != nullptr && prefetchedTo < left.size() && k + ahead >= prefetchedTo)
                {
                    const size_t from = std::max(prefetchedTo, k + 1);
                    prefetchedTo = std::min(left.size(), k + 2 * ahead);
                    if (from < prefetchedTo)
                        prefetchEntries(from, prefetchedTo);
                }
                ObjectSpace* space = nullptr;
                Object* object = resolveWritten(entries[i].address, space);
                if (applyChange(object, space, *entries[i].state))
                    removedAny = true;
                else
                    left[kept++] = i;
            }
            left.resize(kept);
        }
        // Read again from the list if the message is applied once more.
        if (receivedChanges == list)
            receivedEntries = std::move(entries);
    }
    else
    {
        // The changes left, in address order, as references into the change
        // list and the map: a tick of the rendering service copies no address.
        struct Left
        {
            const VariableAddress* address;
            const StatePtr* state;
        };
        const auto& ordered = orderedChanges();
        std::vector<Left> left;
        left.reserve(ordered.size() + converted.size());
        auto a = ordered.begin();
        for (auto b = converted.begin(); a != ordered.end() || b != converted.end();)
        {
            if (b == converted.end() || (a != ordered.end() && a->address < b->first))
            {
                left.push_back({&a->address, &a->state});
                ++a;
            }
            else
            {
                if (a != ordered.end() && !(b->first < a->address))
                    ++a;
                left.push_back({&b->first, &b->second});
                ++b;
            }
        }
        size_t remaining = left.size();
        bool removedAny = true;
        while (removedAny && remaining > 0)
        {
            removedAny = false;
            for (auto& change : left)
            {
                if (change.address == nullptr)
                    continue;
                ObjectSpace* space = nullptr;
                Object* object = resolveAddress(*change.address, space);
                if (!applyChange(object, space, *change.state))
                    continue;
                change.address = nullptr;
                --remaining;
                removedAny = true;
            }
        }
    }
    // The plain members last, in the order they were noted: the objects the
    // changes above created are there by now.
    applyRecord(importer);
    for (Object* child : held)
        child->release(true);
}

// --- the compact record -----------------------------------------------------------------

namespace
{
// Takes what a plain member's save writes: one boolean, integer, real, text
// or weak pointer value and nothing else. Anything more (variables, a
// version, pointees...) marks the member as one for the per-change path.
class PlainValueCapture final : public ObjectExporter
{
public:
    PlainValueCapture() : ObjectExporter(mirrorOptions) {}

    State::Kind kind = State::Kind::Void;
    uint64_t word = 0;
    juce::String text;
    bool plain = true;

    void exportObject(const Object&, bool) override { plain = false; }
    void exportClass(const Class*) override { plain = false; }
    void exportVersion(int) override { plain = false; }
    void beginVariable(const juce::String&) override { plain = false; }
    void beginPointee(const juce::String&) override { plain = false; }
    void end() override { plain = false; }
    void exportBoolean(bool value) override { take(State::Kind::Boolean, value ? 1 : 0); }
    void exportInteger(int64_t value) override { take(State::Kind::Integer, static_cast<uint64_t>(value)); }
    void exportReal(double value) override
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        take(State::Kind::Real, bits);
    }
    void exportString(const juce::String& value) override
    {
        take(State::Kind::String, 0);
        text = value;
    }
    void exportClassExpression(const Class*) override { plain = false; }
    void exportPointee(const Object*, const Class*) override { plain = false; }
    void exportWeakPointer(uint64_t uid) override { take(State::Kind::WeakPointer, uid); }
    void exportNativePointer(const void*) override { plain = false; }
    void exportState(const StatePtr&) override { plain = false; }
    void exportBuffer(uint64_t, const void*, bool) override { plain = false; }

private:
    void take(State::Kind newKind, uint64_t newWord)
    {
        // A second value is not a plain member's.
        plain = plain && kind == State::Kind::Void;
        kind = newKind;
        word = newWord;
    }
};

// The record's bytes: a header, the entries, the class names' places, then
// the texts (values and class names). Read back only after every size and
// place in it has been checked against the buffer.
struct RecordHeader
{
    uint32_t mark;
    uint32_t numEntries;
    uint32_t numClasses;
    uint32_t numTextBytes;
};
constexpr uint32_t recordMark = 0x31524b51; // "QKR1"
constexpr size_t recordEntrySize = 40;

struct TextPlace
{
    uint32_t offset;
    uint32_t length;
};

bool isRecordKind(State::Kind kind)
{
    switch (kind)
    {
        case State::Kind::Boolean:
        case State::Kind::Integer:
        case State::Kind::Real:
        case State::Kind::String:
        case State::Kind::WeakPointer: return true;
        default: return false;
    }
}
} // namespace

const PlainValueAccess* mirroring::PlainAccessCache::findType(const std::type_info* type) noexcept
{
    lastType = type;
    for (size_t k = 0; k < count; ++k)
        if (known[k].type == type)
            return lastAccess = known[k].access;
    lastAccess = findPlainValueAccess(*type);
    known[next] = {type, lastAccess};
    next = (next + 1) % known.size();
    count = std::min(count + 1, known.size());
    return lastAccess;
}

Object* mirroring::MemberPlaces::find(const Class& ownerClass, Object& owner, int index)
{
    // Kept by C++ type too: a proxy of the class holds its members elsewhere.
    const std::type_info* const ownerType = &typeid(owner);
    for (const Place& place : places)
        if (place.ownerClass == &ownerClass && place.index == index && place.ownerType == ownerType)
            return reinterpret_cast<Object*>(reinterpret_cast<char*>(&owner) + place.offset);
    Object* const member = owner.getVariable(index);
    if (member != nullptr && ownerClass.isVariableAtFixedPlace(index) && !isDynamicProxy(owner))
    {
        places[next] = {&ownerClass, ownerType, index,
                        reinterpret_cast<char*>(member) - reinterpret_cast<char*>(&owner)};
        next = (next + 1) % places.size();
    }
    return member;
}

int DiffObjectSpaceMessage::recordClassIndex(const Class* classObject)
{
    for (size_t i = recordClasses.size(); i-- > 0;)
        if (recordClasses[i] == classObject)
            return static_cast<int>(i);
    if (recordClasses.size() > 0xffff)
        return -1;
    recordClasses.push_back(classObject);
    return static_cast<int>(recordClasses.size() - 1);
}

bool DiffObjectSpaceMessage::addMemberChange(const Object* object)
{
    // Only an embedded member of a standalone object of this space, whose
    // class and whose owner's class are known, goes into the record.
    const Object* owner = object->getOwner();
    if (owner == nullptr || !object->isNotReferenceCounted() || owner->isNotReferenceCounted() || owner->getUid() == 0
        || owner->getSpace() != targetSpace || targetSpace == nullptr)
        return false;
    const Class* ownerClass = owner->getClass();
    const Class* memberClass = object->getClass();
    if (ownerClass == nullptr || memberClass == nullptr)
        return false;
    // The member's index: known for its class and place in the owner, or
    // found among the class's declarations (the one the member answers to).
    const std::ptrdiff_t offset = reinterpret_cast<const char*>(object) - reinterpret_cast<const char*>(owner);
    const std::type_info* const ownerType = &typeid(*owner);
    int index = -1;
    bool fixed = false;
    for (const MemberSlot& slot : memberSlots)
        if (slot.ownerClass == ownerClass && slot.offset == offset && slot.ownerType == ownerType)
        {
            index = slot.index;
            fixed = slot.fixed;
            break;
        }
    // A proxy holds the members of its class elsewhere than the class's
    // instances do: its changes take the general way.
    if (index < 0 && isDynamicProxy(*owner))
        return false;
    // The owner's class is known here: its variable is asked of it directly.
    if (!fixed
        && (index < 0 || index >= ownerClass->getNumVariables()
            || ownerClass->getVariable(const_cast<Object*>(owner), index) != object))
    {
        index = -1;
        const VariableSignature* declaration = object->getDeclaration();
        for (int i = 0; i < ownerClass->getNumVariables() && index < 0; ++i)
            if (ownerClass->getVariableDeclaration(i) == declaration && owner->getVariable(i) == object)
                index = i;
        if (index < 0)
            return false;
        memberSlots[nextMemberSlot] = {ownerClass, ownerType, offset, index, ownerClass->isVariableAtFixedPlace(index)};
        nextMemberSlot = (nextMemberSlot + 1) % memberSlots.size();
    }
    // The value as the member's save writes it: read straight from a member
    // of a plain value class, else taken from its save.
    State::Kind kind = State::Kind::Void;
    uint64_t word = 0;
    const juce::String* text = nullptr;
    std::optional<PlainValueCapture> captured;
    if (const PlainValueAccess* access = plainAccess.find(*object))
    {
        kind = access->kind;
        word = access->read(*object, text);
    }
    else
    {
        object->save(captured.emplace());
        if (!captured->plain || !isRecordKind(captured->kind))
            return false;
        kind = captured->kind;
        word = captured->word;
        text = &captured->text;
    }
    if (lastNoted.owner != ownerClass || lastNoted.member != memberClass)
    {
        const int ownerIndex = recordClassIndex(ownerClass);
        const int memberIndex = recordClassIndex(memberClass);
        if (ownerIndex < 0 || memberIndex < 0)
            return false;
        lastNoted = {ownerClass, memberClass, static_cast<uint16_t>(ownerIndex), static_cast<uint16_t>(memberIndex)};
    }
    RecordEntry entry{};
    entry.uid = owner->getUid();
    entry.word = word;
    entry.changeNumber = static_cast<int64_t>(object->getNumChanges());
    entry.member = static_cast<uint32_t>(index);
    entry.ownerClass = lastNoted.ownerIndex;
    entry.memberClass = lastNoted.memberIndex;
    entry.kind = kind;
    if (kind == State::Kind::String)
    {
        const size_t length = text->getNumBytesAsUTF8();
        if (recordText.size() + length > 0xffffffffu)
            return false;
        entry.word = (static_cast<uint64_t>(recordText.size()) << 32) | length;
        recordText.append(text->toRawUTF8(), length);
    }
    if (receivedChanges != nullptr)
        takeReceivedChanges();
    if (receivedRecord != nullptr)
        takeReceivedRecord();
    record.push_back(entry);
    return true;
}

void DiffObjectSpaceMessage::clearRecord()
{
    dropReceivedRecord();
    record.clear();
    recordClasses.clear();
    lastNoted = {};
    recordText.clear();
}

void DiffObjectSpaceMessage::setRecordValue(State& state, const RecordEntry& entry) const
{
    switch (entry.kind)
    {
        case State::Kind::Boolean: state.setBoolean(entry.word != 0); break;
        case State::Kind::Integer: state.setInteger(static_cast<int64_t>(entry.word)); break;
        case State::Kind::Real: {
            double value = 0.0;
            std::memcpy(&value, &entry.word, sizeof value);
            state.setReal(value);
            break;
        }
        case State::Kind::String:
            state.setString(juce::String::fromUTF8(recordTextData() + (entry.word >> 32),
                                                   static_cast<int>(entry.word & 0xffffffffu)));
            break;
        case State::Kind::WeakPointer: state.setWeakPointer(entry.word); break;
        default: state.setVoid(); break;
    }
    state.setChangeNumber(entry.changeNumber);
}

StatePtr DiffObjectSpaceMessage::recordState(const RecordEntry& entry) const
{
    // The State addChange would have built: the value, the change number and
    // the member's class.
    StatePtr state = new State();
    setRecordValue(*state, entry);
    state->setClass(recordClasses[entry.memberClass]);
    return state;
}

VariableAddress DiffObjectSpaceMessage::recordAddress(const RecordEntry& entry, const juce::String& spaceName) const
{
    const VariableSignature* declaration =
        recordClasses[entry.ownerClass]->getVariableDeclaration(static_cast<int>(entry.member));
    return VariableAddress(spaceName, entry.uid, {declaration != nullptr ? declaration->name : juce::String()});
}

std::vector<std::pair<VariableAddress, StatePtr>> DiffObjectSpaceMessage::readChanges(const State& saved)
{
    std::vector<std::pair<VariableAddress, StatePtr>> list;
    if (const StatePtr changes = saved.findVariable("changes"))
        for (int i = 0; i < changes->getNumVariables(); ++i)
        {
            const State& entry = changes->getVariableState(i);
            WrittenAddress address;
            if (entry.getNumVariables() == 2 && entry.getVariable(0) != nullptr && entry.getVariable(1) != nullptr
                && readWrittenAddress(entry.getVariableState(0), address))
                list.emplace_back(toVariableAddress(address), entry.getVariableState(1).getPointedState());
        }
    const StatePtr space = saved.findVariable("targetSpace");
    const juce::String spaceName = space != nullptr ? space->getString() : juce::String();
    DiffObjectSpaceMessage message;
    juce::String error;
    if (const StatePtr record = saved.findVariable("record"); record != nullptr && message.loadRecord(record, error))
    {
        message.takeReceivedRecord();
        for (const RecordEntry& entry : message.record)
            list.emplace_back(message.recordAddress(entry, spaceName), message.recordState(entry));
    }
    return list;
}

void DiffObjectSpaceMessage::takeRecordOf(const DiffObjectSpaceMessage& other, const Object* inside)
{
    takeReceivedRecord();
    other.takeReceivedRecord();
    if (other.record.empty())
        return;
    const size_t first = record.size();
    std::vector<int> classes(other.recordClasses.size(), -1);
    for (const RecordEntry& sent : other.record)
    {
        if (inside != nullptr)
        {
            const Object* owner = targetSpace != nullptr ? targetSpace->findObject(sent.uid) : nullptr;
            const Object* member =
                owner == nullptr ? nullptr : owner->getVariableByName(other.recordAddress(sent, {}).getPath()[0]);
            if (member == nullptr || !member->isInside(inside, false))
                continue;
        }
        RecordEntry entry = sent;
        for (uint16_t* index : {&entry.ownerClass, &entry.memberClass})
        {
            int& mapped = classes[*index];
            if (mapped < 0)
                mapped = recordClassIndex(other.recordClasses[*index]);
            if (mapped < 0)
                return;
            *index = static_cast<uint16_t>(mapped);
        }
        if (entry.kind == State::Kind::String)
        {
            const size_t length = entry.word & 0xffffffffu;
            entry.word = (static_cast<uint64_t>(recordText.size()) << 32) | length;
            recordText.append(other.recordText.data() + (sent.word >> 32), length);
        }
        record.push_back(entry);
    }
    if (record.size() == first)
        return;
    // One entry per member, the later winning, at the place of the later.
    std::vector<uint32_t> order(record.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto sameMember = [this](uint32_t a, uint32_t b) {
        return record[a].uid == record[b].uid && record[a].member == record[b].member
               && recordClasses[record[a].ownerClass] == recordClasses[record[b].ownerClass];
    };
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        if (record[a].uid != record[b].uid)
            return record[a].uid < record[b].uid;
        if (record[a].member != record[b].member)
            return record[a].member < record[b].member;
        return a < b;
    });
    std::vector<bool> dropped(record.size(), false);
    for (size_t i = 0; i + 1 < order.size(); ++i)
        if (sameMember(order[i], order[i + 1]))
            dropped[order[i]] = true;
    size_t kept = 0;
    for (size_t i = 0; i < record.size(); ++i)
        if (!dropped[i])
            record[kept++] = record[i];
    record.resize(kept);
}

void DiffObjectSpaceMessage::saveRecord(ObjectExporter& exporter) const
{
    // The class names are put after the value texts.
    std::vector<TextPlace> classPlaces;
    std::string names;
    for (const Class* c : recordClasses)
    {
        const juce::String name = c->getName();
        const size_t length = name.getNumBytesAsUTF8();
        classPlaces.push_back({static_cast<uint32_t>(recordText.size() + names.size()), static_cast<uint32_t>(length)});
        names.append(name.toRawUTF8(), length);
    }
    const RecordHeader header{recordMark, static_cast<uint32_t>(record.size()),
                              static_cast<uint32_t>(recordClasses.size()),
                              static_cast<uint32_t>(recordText.size() + names.size())};
    static_assert(sizeof(RecordEntry) == recordEntrySize && std::is_trivially_copyable_v<RecordEntry>);
    const size_t entriesAt = sizeof header;
    const size_t placesAt = entriesAt + record.size() * sizeof(RecordEntry);
    const size_t textAt = placesAt + classPlaces.size() * sizeof(TextPlace);
    const size_t size = textAt + recordText.size() + names.size();
    // The bytes are written once, straight into the buffer the message
    // carries: every byte of it is written below.
    StatePtr wireState = new State();
    wireState->setBuffer(0, nullptr, false);
    auto* wire = static_cast<char*>(std::malloc(size));
    if (wire == nullptr)
        throw std::bad_alloc();
    StateBuffer& buffer = wireState->getBuffer();
    buffer.data = wire;
    buffer.size = size;
    buffer.owned = true;
    std::memcpy(wire, &header, sizeof header);
    if (!record.empty())
        std::memcpy(wire + entriesAt, record.data(), record.size() * sizeof(RecordEntry));
    if (!classPlaces.empty())
        std::memcpy(wire + placesAt, classPlaces.data(), classPlaces.size() * sizeof(TextPlace));
    if (!recordText.empty())
        std::memcpy(wire + textAt, recordText.data(), recordText.size());
    if (!names.empty())
        std::memcpy(wire + textAt + recordText.size(), names.data(), names.size());
    if (!exporter.placeVariableState("record", wireState))
        exporter.exportBufferVariable("record", size, wire, true);
}

bool DiffObjectSpaceMessage::loadRecord(const StatePtr& statePtr, juce::String& error)
{
    error = "invalid record";
    if (statePtr == nullptr)
        return false;
    const State& state = *statePtr;
    const StateBuffer& buffer = state.getBuffer();
    if (state.getKind() != State::Kind::Buffer || buffer.data == nullptr || buffer.size < sizeof(RecordHeader))
        return false;
    const auto* wire = static_cast<const char*>(buffer.data);
    RecordHeader header{};
    std::memcpy(&header, wire, sizeof header);
    const uint64_t placesAt = sizeof header + uint64_t{header.numEntries} * sizeof(RecordEntry);
    const uint64_t textAt = placesAt + uint64_t{header.numClasses} * sizeof(TextPlace);
    if (header.mark != recordMark || header.numClasses > 0x10000 || textAt + header.numTextBytes != buffer.size)
        return false;
    const char* text = wire + textAt;
    if (header.numTextBytes > 0 && !juce::CharPointer_UTF8::isValidString(text, static_cast<int>(header.numTextBytes)))
        return false;
    std::vector<const Class*> classes;
    classes.reserve(header.numClasses);
    for (uint32_t i = 0; i < header.numClasses; ++i)
    {
        TextPlace place{};
        std::memcpy(&place, wire + placesAt + i * sizeof(TextPlace), sizeof place);
        if (uint64_t{place.offset} + place.length > header.numTextBytes)
            return false;
        const juce::String name = juce::String::fromUTF8(text + place.offset, static_cast<int>(place.length));
        const Class* c = findClass(name);
        if (c == nullptr)
        {
            error = "Unknown class " + name;
            return false;
        }
        classes.push_back(c);
    }
    // Every entry is checked where it lies; the apply reads them there too.
    std::vector<int> numVariables(classes.size(), -1);
    const char* entries = wire + sizeof header;
    for (uint32_t i = 0; i < header.numEntries; ++i)
    {
        RecordEntry entry{};
        std::memcpy(&entry, entries + size_t{i} * sizeof(RecordEntry), sizeof entry);
        if (entry.ownerClass >= classes.size() || entry.memberClass >= classes.size() || !isRecordKind(entry.kind))
            return false;
        int& count = numVariables[entry.ownerClass];
        if (count < 0)
            count = classes[entry.ownerClass]->getNumVariables();
        if (entry.member >= static_cast<uint32_t>(count))
            return false;
        if (entry.kind == State::Kind::String
            && (entry.word >> 32) + (entry.word & 0xffffffffu) > uint64_t{header.numTextBytes})
            return false;
    }
    record.clear();
    recordText.clear();
    recordClasses = std::move(classes);
    lastNoted = {};
    if (header.numEntries > 0)
    {
        receivedRecord = statePtr;
        receivedRecordEntries = entries;
        numReceivedEntries = header.numEntries;
        receivedText = text;
    }
    else
        dropReceivedRecord();
    error.clear();
    return true;
}

void DiffObjectSpaceMessage::takeReceivedRecord() const
{
    if (receivedRecord == nullptr)
        return;
    std::vector<RecordEntry> entries(numReceivedEntries);
    std::memcpy(entries.data(), receivedRecordEntries, numReceivedEntries * sizeof(RecordEntry));
    // Only the value texts are taken, each put at its new place: the class
    // names that follow them in the received bytes are written anew by a save.
    std::string text;
    for (RecordEntry& entry : entries)
        if (entry.kind == State::Kind::String)
        {
            const size_t length = entry.word & 0xffffffffu;
            const char* at = receivedText + (entry.word >> 32);
            entry.word = (static_cast<uint64_t>(text.size()) << 32) | length;
            text.append(at, length);
        }
    dropReceivedRecord();
    record = std::move(entries);
    recordText = std::move(text);
}

void DiffObjectSpaceMessage::applyRecord(ObjectImporter& importer)
{
    if (recordSize() == 0 || targetSpace == nullptr)
        return;
    importer.setSpace(targetSpace);
    // One State carries every value in turn, unless something kept it.
    StatePtr value = new State();
    // Whether a member's class takes the state of the class sent, for the
    // last pair met.
    const Class* lastSent = nullptr;
    const Class* lastHere = nullptr;
    mirroring::MemberPlaces places;
    // The owners of the entries are found a batch at a time under one lock
    // of the space, the next batch while the one before it is applied, so
    // that they are in the cache by the time they are used.
    static constexpr size_t ahead = 16;
    struct Batch
    {
        std::array<Object*, ahead> found{};
        uint64_t uidChanges = 0;
        size_t first = 0;
        size_t count = 0;
    };
    Batch current, next;
    const auto findBatch = [this](Batch& batch, size_t first) {
        std::array<uint64_t, ahead> uids{};
        batch.first = first;
        batch.count = std::min(ahead, recordSize() - first);
        for (size_t k = 0; k < batch.count; ++k)
            uids[k] = recordEntry(first + k).uid;
        batch.uidChanges = targetSpace->findObjects(uids.data(), batch.count, batch.found.data());
    };
    // The size is read again each time: nothing should change the record
    // during the apply, but a notification could.
    for (size_t i = 0; i < recordSize(); ++i)
    {
        if (i % ahead == 0)
        {
            if (i == 0)
                findBatch(current, 0);
            else
                std::swap(current, next);
            if (i + ahead < recordSize())
                findBatch(next, i + ahead);
        }
        const RecordEntry entry = recordEntry(i);
        // An owner found with its batch is taken only while the space's
        // table of uids is as it was then: a notification of an earlier
        // entry may have let go of it. Else, and for an owner the batch did
        // not find here, it is looked up again, in turn.
        Object* owner = nullptr;
        if (i >= current.first && i - current.first < current.count
            && current.uidChanges == targetSpace->getNumUidChanges())
            owner = current.found[i - current.first];
        if (owner == nullptr)
            owner = targetSpace->findObject(entry.uid);
        if (owner == nullptr)
            continue;
        const Class* ownerClass = recordClasses[entry.ownerClass];
        // The member of an owner of the class sent is asked of the class
        // directly; any other owner finds it by name.
        Object* member = owner->getClass() != ownerClass
                             ? owner->getVariableByName(recordAddress(entry, {}).getPath()[0])
                         : static_cast<int>(entry.member) < ownerClass->getNumVariables()
                             ? places.find(*ownerClass, *owner, static_cast<int>(entry.member))
                             : nullptr;
        if (member == nullptr)
            continue;
        const Class* sent = recordClasses[entry.memberClass];
        const Class* here = member->getClass();
        if (here != sent && !(sent == lastSent && here == lastHere))
        {
            if (here == nullptr || !sent->inheritsFrom(here))
            {
                // What the per-change path does, its error included.
                member->loadFromStateWith(importer, recordState(entry));
                continue;
            }
            lastSent = sent;
            lastHere = here;
        }
        if (const PlainValueAccess* access = plainAccess.find(*member); access != nullptr && access->kind == entry.kind)
        {
            loadPlainly(importer, *member, *access, entry);
            continue;
        }
        if (!value->isHeldOnlyOnce())
            value = new State();
        setRecordValue(*value, entry);
        member->loadFromStateWith(importer, value);
    }
}

void DiffObjectSpaceMessage::loadPlainly(ObjectImporter& importer, Object& member, const PlainValueAccess& access,
                                         const RecordEntry& entry) const
{
    // What loading the value's State does, without the State: the member and
    // its owners marked as being assigned, the rule of change numbers, and
    // the value set as the member's load sets it.
    const ScopedChainAssignment loading(member);
    bool pin = false;
    if (!importer.beginChange(member, entry.changeNumber, pin))
        return;
    if (entry.kind == State::Kind::String)
        access.write(member, 0, recordTextData() + (entry.word >> 32), entry.word & 0xffffffffu);
    else
        access.write(member, entry.word, nullptr, 0);
    ObjectImporter::endChange(member, entry.changeNumber, pin);
}

// --- clear messages -------------------------------------------------------------------------

ClearObjectSpaceMessage::ClearObjectSpaceMessage(const ObjectSpace& space)
{
    objectSpaceName.setValue(space.getName(), false);
}

void ClearObjectSpaceMessage::apply(ExecutionContext&)
{
    Service* service = runtime::getCurrentService();
    if (ObjectSpace* space =
            service != nullptr ? getRuntimeHooks()->findObjectSpace(*service, objectSpaceName.getValue()) : nullptr)
        space->clear();
}

// --- the mirrorer -----------------------------------------------------------------------------

ObjectSpaceMirrorer::ObjectSpaceMirrorer(ObjectSpace& mirrored, MessageProcessor* targetProcessor, bool discard,
                                         double flushInterval)
    : interval(flushInterval), diffMessage(&mirrored, discard), clearMessage(mirrored)
{
    target.set(targetProcessor, false);
}

ObjectSpaceMirrorer::~ObjectSpaceMirrorer()
{
    flush();
}

void ObjectSpaceMirrorer::objectCreated(Object* object)
{
    if (isDeclaredInternal(object->getOwner()))
        return;
    diffMessage.addCreation(object);
    if (diffMessage.creationHoldsNativePointer(object->getUid()))
        takenTooEarly[object->getUid()] = object;
}

void ObjectSpaceMirrorer::objectChanged(Object* object)
{
    // Changes of internal variables are dropped at the flush: finding an
    // object's declaration costs more than noting the change, and an object
    // changed many times is looked at once.
    addEvent(object, false);
}

void ObjectSpaceMirrorer::objectDetached(Object* object)
{
    // A detachment only cancels changes noted before it.
    if (!events.empty())
        addEvent(object, true);
    if (!takenTooEarly.empty())
        takenTooEarly.erase(object->getUid());
    diffMessage.removeCreation(object);
}

void ObjectSpaceMirrorer::addEvent(Object* object, bool detached)
{
    // One field set many times in a row is noted once.
    if (!events.empty() && events.back().object == object && events.back().detached == detached)
        return;
    events.push_back({object, static_cast<uint32_t>(events.size()), detached});
    if (events.size() >= squeezeAt)
    {
        squeezeEvents();
        squeezeAt = std::max<size_t>(fewestToSqueeze, 2 * events.size());
    }
}

bool ObjectSpaceMirrorer::isInternal(const Object* object)
{
    const Object* owner = object->getOwner();
    if (owner == nullptr)
        return false;
    const Class* ownerClass = owner->getClass();
    bool declaresInternal = true;
    bool known = false;
    for (size_t k = 0; k < numOwnerClasses && !known; ++k)
        if (ownerClasses[k].ownerClass == ownerClass)
        {
            declaresInternal = ownerClasses[k].declaresInternal;
            known = true;
        }
    if (!known)
    {
        // An object's declaration is one of its owner's class (no class
        // answers getDeclarationOfVariable from anywhere else): with none of
        // them internal, no object held by such an owner is.
        static const juce::String internal("internal");
        declaresInternal = false;
        const int n = ownerClass != nullptr ? ownerClass->getNumVariables() : 0;
        for (int i = 0; i < n && !declaresInternal; ++i)
        {
            const VariableSignature* d = ownerClass->getVariableDeclaration(i);
            declaresInternal = d != nullptr && d->attributes.getBoolean(internal, false);
        }
        ownerClasses[nextOwnerClass] = {ownerClass, declaresInternal};
        nextOwnerClass = (nextOwnerClass + 1) % ownerClasses.size();
        numOwnerClasses = std::min(numOwnerClasses + 1, ownerClasses.size());
    }
    return declaresInternal && isDeclaredInternal(object);
}

void ObjectSpaceMirrorer::squeezeEvents()
{
    // By object, then in the order they came: the last of each object's
    // events decides. Those that end detached are dropped; the others are
    // kept once each, in object order.
    // Events are kept in the order they came (`order` is their place), so a
    // sort that keeps the order of equal keys needs only the object.
    if (events.size() < fewestForByteSort)
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.object != b.object ? std::less<Object*>()(a.object, b.object) : a.order < b.order;
        });
    else
        sortByKey(events, spareEvents,
                  [](const Event& event) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(event.object)); });
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i)
    {
        if (i + 1 < events.size() && events[i + 1].object == events[i].object)
            continue;
        if (!events[i].detached)
        {
            events[kept] = {events[i].object, static_cast<uint32_t>(kept), false};
            ++kept;
        }
    }
    events.resize(kept);
}

void ObjectSpaceMirrorer::flush()
{
    // The changed objects once each, in the order of their memory addresses
    // (as before; their changes are put in address order anyway).
    squeezeEvents();
    for (const auto& [uid, object] : takenTooEarly)
        diffMessage.addCreation(object);
    takenTooEarly.clear();
    // The changed objects lie anywhere in the space: each is brought into the
    // cache some entries ahead, and the object above it (which its address
    // reads) once it has arrived.
    constexpr size_t ahead = 8;
    diffMessage.forgetMemberPlaces();
    for (size_t i = 0; i < events.size(); ++i)
    {
        if (i + 2 * ahead < events.size())
            prefetchObject(events[i + 2 * ahead].object);
        if (i + ahead < events.size())
            prefetchObject(events[i + ahead].object->getOwner());
        if (!isInternal(events[i].object) && !diffMessage.addMemberChange(events[i].object))
            diffMessage.addChange(events[i].object);
    }
    // Classes may gain declarations between flushes: what they declare is
    // asked again in the next.
    numOwnerClasses = 0;
    nextOwnerClass = 0;
    squeezeAt = std::max<size_t>(fewestToSqueeze, 2 * events.size());
    events.clear();
    if (diffMessage.isEmpty())
        return;
    if (MessageProcessor* processor = target.get())
        processor->processMessages({exportObjectToState(diffMessage, 0)}, nullptr);
    diffMessage.clear(true);
}

void ObjectSpaceMirrorer::tick(double now)
{
    if (lastFlushTime != -1.0 && now < lastFlushTime + interval)
        return;
    flush();
    lastFlushTime = now;
}

void ObjectSpaceMirrorer::sendClear()
{
    if (MessageProcessor* processor = target.get())
        processor->processMessages({exportObjectToState(clearMessage, 0)}, nullptr);
}
} // namespace qix
