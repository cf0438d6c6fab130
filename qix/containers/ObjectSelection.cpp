#include <qix/containers/ObjectSelection.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <algorithm>

namespace qix
{
namespace
{
// An entry leaves its space before it goes: neither the space's uid table nor
// its views (a mirror, a transaction maker) may keep the entry's address.
void deleteSelectionEntry(ObjectWeakPointer* entry)
{
    entry->detach();
    delete entry;
}
} // namespace

ObjectSelection::ObjectSelection()
{
    purgeTrigger.setOwner(this);
}

ObjectSelection::~ObjectSelection()
{
    clear(false);
    for (auto* e : retired)
        deleteSelectionEntry(e);
    retired.clear();
}

// --- entries ----------------------------------------------------------------------

void ObjectSelection::giveSpace(ObjectWeakPointer* entry) const
{
    auto* self = const_cast<ObjectSelection*>(this);
    if (getSpace() != nullptr)
        entry->attach(getSpace(), nullptr, self);
    else
        entry->setOwner(self);
}

ObjectWeakPointer* ObjectSelection::makeEntry(Object* target) const
{
    auto* entry = new ObjectWeakPointer(target);
    giveSpace(entry);
    return entry;
}

void ObjectSelection::deleteEntries(std::vector<ObjectWeakPointer*>& list) const
{
    std::vector<ObjectWeakPointer*> taken;
    taken.swap(list);
    if (&list == &entries)
    {
        holes = 0;
        forgetPositions();
        heldTargets.clear();
        heldInStep = true;
    }
    for (auto* e : taken)
        if (e != nullptr)
            deleteSelectionEntry(e);
}

void ObjectSelection::forgetPositions() const
{
    if (!positionsKept)
        return;
    positions.clear();
    positionsKept = false;
}

void ObjectSelection::closeHoles() const
{
    if (holes == 0)
        return;
    std::erase(entries, nullptr);
    holes = 0;
    forgetPositions();
    heldInStep = false;
}

void ObjectSelection::takeHeldTargets() const
{
    heldTargets.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        heldTargets[i] = entries[i] != nullptr ? entries[i]->getHeldTarget() : nullptr;
    heldInStep = true;
}

// The index of an entry whose held target is the object, found through the
// kept positions; -1 when none holds it (an entry that would find it again
// only through its address is left to `indexOf`).
int ObjectSelection::findPosition(const Object* object) const
{
    if (!positionsKept)
    {
        positions.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] != nullptr && entries[i]->getHeldTarget() != nullptr)
                positions.emplace(entries[i]->getHeldTarget(), i);
        positionsKept = true;
    }
    // The first of them, as `indexOf` would find; a kept position may be
    // stale (its target went and another object took its address).
    int found = -1;
    const auto [first, last] = positions.equal_range(object);
    for (auto it = first; it != last; ++it)
    {
        const size_t i = it->second;
        if (i < entries.size() && entries[i] != nullptr && entries[i]->getHeldTarget() == object
            && (found < 0 || static_cast<int>(i) < found))
            found = static_cast<int>(i);
    }
    return found;
}

void ObjectSelection::deleteRetired() const
{
    for (auto it = retired.begin(); it != retired.end();)
    {
        if ((*it)->hasFlag(InsideChanged))
        {
            ++it;
            continue;
        }
        deleteSelectionEntry(*it);
        it = retired.erase(it);
    }
}

bool ObjectSelection::purge() const
{
    // One pass that keeps the live entries in order (dropping thousands of
    // dead entries one by one would move the rest for each of them); the
    // dead ones are let go only once they are out of the list.
    closeHoles();
    std::vector<ObjectWeakPointer*> dead;
    size_t kept = 0;
    for (ObjectWeakPointer* e : entries)
    {
        if (e->get() != nullptr)
            entries[kept++] = e;
        else
            dead.push_back(e);
    }
    entries.resize(kept);
    // Targets found again through their addresses are held now.
    heldInStep = false;
    if (!dead.empty())
        forgetPositions();
    for (ObjectWeakPointer* e : dead)
    {
        // An entry whose own notification is what brought us here is deleted
        // once that notification is over.
        if (e->hasFlag(InsideChanged))
        {
            e->setOwner(nullptr);
            retired.push_back(e);
        }
        else
            deleteSelectionEntry(e);
    }
    clean = true;
    if (!dead.empty())
        const_cast<ObjectSelection*>(this)->changed();
    return !dead.empty();
}

void ObjectSelection::bringUpToDate() const
{
    deleteRetired();
    closeHoles();
    if (purgeTrigger.isPending())
        purgeTrigger.flush(true);
    if (!clean)
        purge();
    if (!heldInStep)
        takeHeldTargets();
}

unsigned ObjectSelection::getNumElements() const
{
    update();
    return static_cast<unsigned>(entries.size());
}

Object* ObjectSelection::getElement(int index) const
{
    update();
    return index >= 0 && index < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(index)]->get()
                                                                  : nullptr;
}

std::vector<Object*> ObjectSelection::getTargets() const
{
    update();
    std::vector<Object*> targets;
    targets.reserve(entries.size());
    for (auto* e : entries)
        targets.push_back(e->get());
    return targets;
}

// --- editing ----------------------------------------------------------------------------

void ObjectSelection::add(Object* object, bool notify, bool unique, int position)
{
    update();
    if (unique && indexOf(object) >= 0)
        return;
    ObjectWeakPointer* entry = makeEntry(object);
    if (position == -1 || entries.empty())
    {
        entries.push_back(entry);
        if (heldInStep)
            heldTargets.push_back(entry->getHeldTarget());
        if (positionsKept && entry->getHeldTarget() != nullptr)
            positions.emplace(entry->getHeldTarget(), entries.size() - 1);
    }
    else
    {
        const int at = juce::jlimit(0, static_cast<int>(entries.size()) - 1, position);
        entries.insert(entries.begin() + at, entry);
        forgetPositions();
        heldInStep = false;
    }
    if (notify)
        changed();
}

void ObjectSelection::addAll(const ObjectSelection& other, bool notify, bool unique)
{
    const unsigned before = getNumElements();
    for (auto* t : other.getTargets())
        add(t, false, unique);
    if (notify && getNumElements() != before)
        changed();
}

void ObjectSelection::addMapped(const ObjectSelection& other, const std::function<Object*(Object*)>& function,
                                bool notify, bool updateOther)
{
    if (updateOther)
        other.update();
    bool added = false;
    std::vector<Object*> targets;
    for (auto* e : other.entries)
        if (e != nullptr)
            targets.push_back(e->get());
    for (auto* t : targets)
        if (Object* mapped = t != nullptr ? function(t) : nullptr)
            if (indexOf(mapped) < 0)
            {
                add(mapped, false, true);
                added = true;
            }
    if (notify && added)
        changed();
}

void ObjectSelection::remove(Object* object, bool notify)
{
    // A short list is looked through; in a long one the entry is found
    // through the kept positions and leaves a hole, so that removing every
    // entry of a long list one by one, in any order, costs the same for each.
    constexpr size_t longList = 32;
    // Entries whose targets went and wait for the purge hold none and are
    // never found here.
    if (object != nullptr && entries.size() >= longList)
    {
        const int index = findPosition(object);
        if (index >= 0)
        {
            const auto i = static_cast<size_t>(index);
            ObjectWeakPointer* e = entries[i];
            const auto [first, last] = positions.equal_range(object);
            for (auto it = first; it != last; ++it)
                if (it->second == i)
                {
                    positions.erase(it);
                    break;
                }
            entries[i] = nullptr;
            if (heldInStep)
                heldTargets[i] = nullptr;
            ++holes;
            deleteSelectionEntry(e);
            if (notify)
                changed();
            return;
        }
    }
    const int index = indexOf(object);
    if (index >= 0)
        removeAt(index, notify);
}

void ObjectSelection::removeAt(int index, bool notify)
{
    closeHoles();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    ObjectWeakPointer* e = entries[static_cast<size_t>(index)];
    entries.erase(entries.begin() + index);
    forgetPositions();
    heldInStep = false;
    deleteSelectionEntry(e);
    if (notify)
        changed();
}

void ObjectSelection::removeInside(const Object* object, bool strict, bool notify)
{
    update();
    const size_t before = entries.size();
    for (size_t i = entries.size(); i-- > 0;)
        if (Object* t = entries[i]->get(); t != nullptr && t->isInside(object, strict))
            removeAt(static_cast<int>(i), false);
    if (notify && entries.size() != before)
        changed();
}

void ObjectSelection::removeContainedIn(const ObjectSelection& other, bool strict, bool notify)
{
    update();
    const std::vector<Object*> containers = other.getTargets();
    const size_t before = entries.size();
    for (size_t i = entries.size(); i-- > 0;)
    {
        Object* t = entries[i]->get();
        if (t != nullptr && std::any_of(containers.begin(), containers.end(), [t, strict](const Object* c) {
                return c != nullptr && t->isInside(c, strict);
            }))
            removeAt(static_cast<int>(i), false);
    }
    if (notify && entries.size() != before)
        changed();
}

void ObjectSelection::clear(bool notify)
{
    if (entries.size() == static_cast<size_t>(holes))
    {
        closeHoles();
        return;
    }
    deleteEntries(entries);
    if (notify)
        changed();
}

void ObjectSelection::setElements(const std::vector<Object*>& list, bool notify)
{
    if (getTargets() == list)
        return;
    clear(false);
    entries.reserve(list.size());
    for (auto* o : list)
        add(o, false, false);
    if (notify)
        changed();
}

void ObjectSelection::setElementsReversed(const std::vector<Object*>& list, bool notify)
{
    setElements(std::vector<Object*>(list.rbegin(), list.rend()), notify);
}

void ObjectSelection::setSingle(Object* object, bool notify)
{
    update();
    if (entries.size() == 1 && entries.front()->get() == object)
        return;
    clear(false);
    add(object, notify, false);
}

// --- queries ------------------------------------------------------------------------------

int ObjectSelection::indexOf(const Object* object) const
{
    update();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->get() == object)
            return static_cast<int>(i);
    return -1;
}

Object* ObjectSelection::findContaining(const Object* object, bool strict) const
{
    if (object == nullptr)
        return nullptr;
    for (auto* t : getTargets())
        if (t != nullptr && object->isInside(t, strict))
            return t;
    return nullptr;
}

bool ObjectSelection::containsInside(const Object* object, bool strict) const
{
    for (auto* t : getTargets())
        if (t != nullptr && t->isInside(object, strict))
            return true;
    return false;
}

bool ObjectSelection::isAnyEditable() const
{
    const auto targets = getTargets();
    return std::any_of(targets.begin(), targets.end(), [](const Object* t) { return t != nullptr && t->isEditable(); });
}

bool ObjectSelection::areAllEditable() const
{
    const auto targets = getTargets();
    return std::all_of(targets.begin(), targets.end(), [](const Object* t) { return t != nullptr && t->isEditable(); });
}

bool ObjectSelection::doAllInheritFrom(const Class* classObject) const
{
    for (auto* t : getTargets())
        if (t == nullptr || t->getClass() == nullptr || !t->getClass()->inheritsFrom(classObject))
            return false;
    return true;
}

bool ObjectSelection::isSingleOfClass(const Class* classObject) const
{
    const auto targets = getTargets();
    return targets.size() == 1 && targets.front() != nullptr && targets.front()->getClass() != nullptr
           && targets.front()->getClass()->inheritsFrom(classObject);
}

bool ObjectSelection::haveCommonOwner() const
{
    const auto targets = getTargets();
    if (targets.empty())
        return true;
    const Object* owner = targets.front() != nullptr ? targets.front()->getOwner() : nullptr;
    if (owner == nullptr)
        return false;
    return std::all_of(targets.begin(), targets.end(),
                       [owner](const Object* t) { return t != nullptr && t->getOwner() == owner; });
}

const Class* ObjectSelection::getCommonClass() const
{
    const Class* common = nullptr;
    bool first = true;
    for (auto* t : getTargets())
    {
        const Class* c = t != nullptr ? t->getClass() : nullptr;
        common = first ? c : (common != nullptr ? common->commonBaseClass(c) : nullptr);
        first = false;
    }
    return common;
}

juce::String ObjectSelection::getLabel() const
{
    const auto targets = getTargets();
    if (targets.empty())
        return "<Empty selection>";
    juce::String text;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (i > 0)
            text += i + 1 == targets.size() ? " and " : ", ";
        text += getElementLabel(targets[i]);
    }
    return text;
}

Class* ObjectSelection::getTargetClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("target", Object::getStaticClass()) : Object::getStaticClass();
}

juce::String ObjectSelection::getElementLabel(Object* object) const
{
    return object != nullptr ? object->getFriendlyName() : juce::String();
}

// --- generic operations --------------------------------------------------------------------

void ObjectSelection::copyTo(Object& target) const
{
    auto* destination = dynamic_cast<ObjectSelection*>(&target);
    if (destination == nullptr || destination == this || equals(*destination))
        return;
    const auto targets = getTargets();
    destination->clear(false);
    for (auto* t : targets)
        destination->add(t, false, false);
    destination->changed();
}

bool ObjectSelection::equals(const Object& other) const
{
    const auto* o = dynamic_cast<const ObjectSelection*>(&other);
    return o != nullptr && (o == this || getTargets() == o->getTargets());
}

bool ObjectSelection::equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const
{
    const auto* o = dynamic_cast<const ObjectSelection*>(&other);
    if (o == nullptr)
        return false;
    if (predicate(*this) && predicate(other))
        return true;
    const auto mine = getTargets();
    const auto theirs = o->getTargets();
    if (mine.size() != theirs.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i)
    {
        if (mine[i] == nullptr || theirs[i] == nullptr)
        {
            if (mine[i] != theirs[i])
                return false;
            continue;
        }
        if (!mine[i]->equalsIgnoring(*theirs[i], predicate))
            return false;
    }
    return true;
}

juce::String ObjectSelection::toString() const
{
    juce::StringArray texts;
    for (auto* t : getTargets())
        texts.add(t != nullptr ? t->toString() : juce::String("nil"));
    return "{" + texts.joinIntoString(", ") + "}";
}

void ObjectSelection::save(ObjectExporter& exporter) const
{
    for (const auto* e : entries)
    {
        if (e == nullptr || e->getAddress().isEmpty())
            continue;
        exporter.beginVariable({});
        e->save(exporter);
        exporter.end();
    }
}

bool ObjectSelection::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    if (state.getKind() != State::Kind::Void && !importer.checkType(State::Kind::Variables))
        return false;
    bool ok = true;
    std::vector<ObjectWeakPointer*> fresh;
    const int count = state.getNumVariables();
    fresh.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ObjectImporter::VariableScope scope(importer, i);
        auto* entry = new ObjectWeakPointer();
        if (!importer.importObject(*entry))
        {
            delete entry;
            ok = false;
            continue;
        }
        giveSpace(entry);
        fresh.push_back(entry);
    }
    closeHoles();
    // Comparing resolves the entries' addresses.
    heldInStep = false;
    bool same = fresh.size() == entries.size();
    for (size_t i = 0; same && i < fresh.size(); ++i)
        same = fresh[i]->get() == entries[i]->get();
    if (same)
    {
        deleteEntries(fresh);
        return ok;
    }
    deleteEntries(entries);
    entries = std::move(fresh);
    clean = false;
    heldInStep = false;
    changed();
    return ok;
}

void ObjectSelection::variableChanged(Object* variable, Object*)
{
    if (variable == &purgeTrigger)
    {
        purge();
        return;
    }
    // Whatever an entry reports, its held target may have changed.
    if (variable != nullptr && variable->getOwner() == this)
        heldInStep = false;
    // A purge already on its way drops every entry that went dark meanwhile:
    // when a whole tree of selected objects goes, only the first one is
    // looked for.
    if (purgeTrigger.isPending())
        return;
    // Every variable of the selection but the trigger is one of its listed
    // entries (a retired entry has no owner): it is known by its owner, not
    // looked for in the list, which made a whole tree of targets going one
    // by one quadratic in the length of the list.
    auto* entry = dynamic_cast<ObjectWeakPointer*>(variable);
    if (entry != nullptr && entry->getOwner() == this && entry->get() == nullptr)
    {
        clean = false;
        purgeTrigger.trigger();
    }
}

void ObjectSelection::attachVariables()
{
    Object::attachVariables();
    for (auto* e : entries)
        if (e != nullptr)
            e->attachAsPart(getSpace(), nullptr, this);
}

void ObjectSelection::detachVariables()
{
    // Entries resolve their addresses in the selection's space: they leave it
    // with the selection rather than keep a space that may go away.
    for (auto* e : entries)
        if (e != nullptr)
            e->detachAsPart();
    Object::detachVariables();
}
} // namespace qix
