#include <qix/containers/WeakPointerMap.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>

namespace qix
{
ObjectWeakPointerMap::ObjectWeakPointerMap()
{
    purgeTrigger.setOwner(this);
}

ObjectWeakPointerMap::~ObjectWeakPointerMap()
{
    purgeTrigger.cancel();
    clear(false);
    for (auto* key : retired)
        delete key;
    retired.clear();
}

void ObjectWeakPointerMap::releaseEntry(Entry& entry) const
{
    auto* self = const_cast<ObjectWeakPointerMap*>(this);
    Object* value = entry.value;
    self->releaseElement(value);
    entry.value = nullptr;
    ObjectWeakPointer* key = entry.key;
    entry.key = nullptr;
    if (key == nullptr)
        return;
    // A key whose own notification brought the purge about is deleted once
    // that notification is over.
    if (key->isAttached())
        key->detachAsPart();
    key->setOwner(nullptr);
    if (key->hasFlag(InsideChanged))
    {
        retired.push_back(key);
        return;
    }
    delete key;
}

void ObjectWeakPointerMap::deleteRetired() const
{
    std::erase_if(retired, [](const ObjectWeakPointer* key) {
        if (key->hasFlag(InsideChanged))
            return false;
        delete key;
        return true;
    });
}

void ObjectWeakPointerMap::purge() const
{
    clean = true;
    std::vector<Entry> dead;
    size_t kept = 0;
    for (Entry& e : entries)
    {
        if (e.key->get() != nullptr)
            entries[kept++] = e;
        else
            dead.push_back(e);
    }
    if (dead.empty() && !unindexed)
        return;
    unindexed = false;
    entries.resize(kept);
    positions.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        positions.emplace(entries[i].key->getHeldTarget(), i);
    for (Entry& e : dead)
        releaseEntry(e);
    if (!dead.empty())
        const_cast<ObjectWeakPointerMap*>(this)->changed();
}

void ObjectWeakPointerMap::flushPurge() const
{
    if (!retired.empty())
        deleteRetired();
    // Firing the trigger purges (variableChanged); a purge marked where no
    // service could queue the trigger is done here too.
    if (purgeTrigger.isPending())
        purgeTrigger.flush(true);
    if (!clean)
        purge();
}

Object* ObjectWeakPointerMap::find(const Object* target) const
{
    flushPurge();
    if (target == nullptr)
        return nullptr;
    const auto it = positions.find(target);
    if (it == positions.end())
        return nullptr;
    const Entry& e = entries[it->second];
    return e.key->getHeldTarget() == target ? e.value : nullptr;
}

void ObjectWeakPointerMap::set(Object* target, Object* value, bool notify)
{
    flushPurge();
    if (target == nullptr)
    {
        Object* unused = value;
        if (unused != nullptr && unused->getReferenceCount() == 0)
            unused->destroy();
        return;
    }
    const auto it = positions.find(target);
    if (it != positions.end() && entries[it->second].key->getHeldTarget() == target)
    {
        Entry& e = entries[it->second];
        if (e.value == value)
            return;
        Object* old = e.value;
        adoptElement(value);
        e.value = value;
        releaseElement(old);
    }
    else
    {
        // Keys are parts of the map, not counted references: their change
        // (a target gone) reaches the map.
        auto* key = new ObjectWeakPointer(target);
        key->setOwner(this);
        if (isAttached())
            attachElement(key);
        adoptElement(value);
        entries.push_back({key, value});
        positions[target] = entries.size() - 1;
    }
    if (notify)
        changed();
}

bool ObjectWeakPointerMap::remove(const Object* target, bool notify)
{
    flushPurge();
    const auto it = target != nullptr ? positions.find(target) : positions.end();
    if (it == positions.end() || entries[it->second].key->getHeldTarget() != target)
        return false;
    const size_t at = it->second;
    Entry taken = entries[at];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    positions.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        positions.emplace(entries[i].key->getHeldTarget(), i);
    releaseEntry(taken);
    if (notify)
        changed();
    return true;
}

unsigned ObjectWeakPointerMap::getNumElements() const
{
    flushPurge();
    return static_cast<unsigned>(entries.size());
}

ObjectWeakPointerMap::Entry ObjectWeakPointerMap::getEntry(int index) const
{
    flushPurge();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return {};
    return entries[static_cast<size_t>(index)];
}

void ObjectWeakPointerMap::clear(bool notify)
{
    purgeTrigger.cancel();
    clean = true;
    unindexed = false;
    if (entries.empty())
        return;
    std::vector<Entry> taken;
    taken.swap(entries);
    positions.clear();
    for (Entry& e : taken)
        releaseEntry(e);
    if (notify)
        changed();
}

void ObjectWeakPointerMap::variableChanged(Object* variable, Object*)
{
    if (variable == &purgeTrigger)
    {
        purge();
        return;
    }
    // A key tells when its target goes, possibly on the target's thread:
    // only the purge is marked there, the entries are left to this map's own
    // thread. A purge already on its way drops every entry dead by then.
    auto* key = dynamic_cast<ObjectWeakPointer*>(variable);
    if (key == nullptr || key->getOwner() != this || key->getHeldTarget() != nullptr || purgeTrigger.isPending())
        return;
    clean = false;
    purgeTrigger.trigger();
}

bool ObjectWeakPointerMap::equals(const Object& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const ObjectWeakPointerMap*>(&other);
    if (o == nullptr || o->getNumElements() != getNumElements())
        return false;
    for (const Entry& e : entries)
    {
        const Object* theirs = o->find(e.key->get());
        if (theirs == nullptr || e.value == nullptr || !e.value->equals(*theirs))
            return false;
    }
    return true;
}

void ObjectWeakPointerMap::save(ObjectExporter& exporter) const
{
    flushPurge();
    const Class* keyClass = ObjectWeakPointer::getStaticClass();
    const Class* valueClass = Object::getStaticClass();
    for (const Entry& e : entries)
    {
        if (e.key->hasEmptyAddress())
            continue;
        exporter.beginVariable({});
        exporter.exportPointeeVariable("key", e.key, keyClass);
        exporter.exportPointeeVariable("value", e.value, valueClass);
        exporter.end();
    }
}

bool ObjectWeakPointerMap::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    if (state.getKind() != State::Kind::Void && !importer.checkType(State::Kind::Variables))
        return false;
    const bool hadEntries = !entries.empty();
    clear(false);
    bool ok = true;
    const Class* valueClass = Object::getStaticClass();
    for (int i = 0; i < state.getNumVariables(); ++i)
    {
        ObjectImporter::VariableScope entryScope(importer, i);
        const State& entryState = importer.getCurrentState();
        if (entryState.getKind() != State::Kind::Variables)
        {
            ok = false;
            continue;
        }
        int keyIndex = -1;
        int valueIndex = -1;
        for (int j = 0; j < entryState.getNumVariables(); ++j)
        {
            const juce::String& name = entryState.getVariableEntry(j).name;
            if (name == "key" && keyIndex < 0)
                keyIndex = j;
            else if (name == "value" && valueIndex < 0)
                valueIndex = j;
        }
        if (keyIndex < 0 || valueIndex < 0)
        {
            ok = false;
            continue;
        }
        auto* key = new ObjectWeakPointer();
        key->setOwner(this);
        {
            ObjectImporter::VariableScope scope(importer, keyIndex);
            const State& keyState = importer.getCurrentState();
            if (keyState.getKind() == State::Kind::OwnedPointer && keyState.getPointedState() != nullptr)
            {
                importer.pushState(keyState.getPointedState());
                ok = importer.importObject(*key) && ok;
                importer.popState();
            }
            else
                ok = importer.importObject(*key) && ok;
        }
        Object* value = nullptr;
        if (!key->getStoredAddress().isEmpty())
        {
            ObjectImporter::VariableScope scope(importer, valueIndex);
            ok = importer.readObject(this, value, valueClass) && ok;
        }
        if (value == nullptr)
        {
            key->setOwner(nullptr);
            delete key;
            continue;
        }
        if (isAttached())
            attachElement(key);
        adoptElement(value);
        entries.push_back({key, value});
    }
    // The keys find their targets at the first read, once the whole state
    // that holds them is in.
    unindexed = true;
    clean = entries.empty();
    if (clean)
        unindexed = false;
    if (hadEntries || !entries.empty())
        changed();
    return ok;
}

void ObjectWeakPointerMap::attachVariables()
{
    Container::attachVariables();
    for (const Entry& e : entries)
    {
        attachElement(e.key);
        attachElement(e.value);
    }
}

void ObjectWeakPointerMap::detachVariables()
{
    for (const Entry& e : entries)
    {
        if (e.key->isAttached())
            e.key->detachAsPart();
        detachElement(e.value);
    }
    Container::detachVariables();
}
} // namespace qix
