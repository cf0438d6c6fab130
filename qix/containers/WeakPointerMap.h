#pragma once

#include <qix/containers/Container.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Trigger.h>

#include <unordered_map>
#include <vector>

namespace qix
{
// A map whose keys are weak pointers that it owns, and whose values it owns.
// An entry is found by its key's target, never by a key object made for the
// request. When a key's target goes, the map asks for a purge (its trigger,
// fired later by the current service); every read (find, count, each step
// of a walk) runs a pending purge first, so a dead key is never met. The
// purge drops the dead entries in place, the others keeping their order.
// Used on one thread; a target may go on another, which only marks the purge.
// In object state each entry is its key's address and its value; the keys
// of a loaded map find their targets at its first read, and an entry whose
// target is not found then goes as a dead one does.
class ObjectWeakPointerMap : public Container
{
public:
    struct Entry
    {
        ObjectWeakPointer* key = nullptr;
        Object* value = nullptr;
    };

    ObjectWeakPointerMap();
    ~ObjectWeakPointerMap() override;

    Object* find(const Object* target) const;
    // Replaces the value of the target's entry, or appends an entry; the map
    // takes the value.
    void set(Object* target, Object* value, bool notify);
    // Drops the target's entry and its value; false without one.
    bool remove(const Object* target, bool notify);
    unsigned getNumElements() const override;
    // The entry at the index in the map's order after any pending purge;
    // an entry without key or value out of range.
    Entry getEntry(int index) const;
    void clear(bool notify) override;

    // The entries as they are, those waiting for a purge included.
    int getHeldCount() const noexcept { return static_cast<int>(entries.size()); }
    // Runs a pending purge now.
    void flushPurge() const;
    const AsyncTrigger& getPurgeTrigger() const noexcept { return purgeTrigger; }

    void variableChanged(Object* variable, Object* origin) override;
    bool equals(const Object& other) const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;
    void attachVariables() override;
    void detachVariables() override;

private:
    mutable std::vector<Entry> entries;
    // Where each held target's entry lies; made again after a purge.
    mutable std::unordered_map<const Object*, size_t> positions;
    // Dead keys still inside their own change notification when purged;
    // deleted at the next chance.
    mutable std::vector<ObjectWeakPointer*> retired;
    mutable bool clean = true;
    // Loaded keys wait for their targets: the positions are made at the
    // next purge.
    mutable bool unindexed = false;
    mutable AsyncTrigger purgeTrigger;

    void purge() const;
    void deleteRetired() const;
    void releaseEntry(Entry& entry) const;
};

// A map from weak pointers to K to owned V values.
template <class K, class V>
class WeakPointerMap : public ObjectWeakPointerMap
{
public:
    V* find(const K* target) const { return static_cast<V*>(ObjectWeakPointerMap::find(target)); }
    void set(K* target, V* value, bool notify) { ObjectWeakPointerMap::set(target, value, notify); }
    bool remove(const K* target, bool notify) { return ObjectWeakPointerMap::remove(target, notify); }
    K* getKey(int index) const { return static_cast<K*>(keyOf(getEntry(index))); }
    V* getValue(int index) const { return static_cast<V*>(getEntry(index).value); }

private:
    static Object* keyOf(const Entry& entry) { return entry.key != nullptr ? entry.key->get() : nullptr; }
};
} // namespace qix
