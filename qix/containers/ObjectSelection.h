#pragma once

#include <qix/containers/Container.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Trigger.h>

#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

namespace qix
{
// An ordered list of objects that the owner refers to without owning them.
// Each entry is a weak pointer; entries whose targets went away are dropped
// lazily, at the next read or when the service fires the purge trigger.
class ObjectSelection : public Container
{
public:
    ObjectSelection();
    ~ObjectSelection() override;

    void update() const
    {
        // Most reads find nothing to do: no retired entry, no hole, no purge
        // pending or owed.
        if (!retired.empty() || holes != 0 || purgeTrigger.isPending() || !clean || !heldInStep)
            bringUpToDate();
    }
    unsigned getNumElements() const override;
    int size() const { return static_cast<int>(getNumElements()); }
    Object* getElement(int index) const;
    // What the entry at the index held when the selection was last brought
    // up to date, read from one contiguous list, resolving nothing; none out
    // of range. Right after `update` it is what the entry holds: a pass over
    // many entries reads their targets from it without touching the entries.
    // Between updates it may name an object that has gone since: use it then
    // for hints only (a prefetch of what a pass will read next).
    Object* getHeldTarget(int index) const noexcept
    {
        return index >= 0 && index < static_cast<int>(heldTargets.size()) ? heldTargets[static_cast<size_t>(index)]
                                                                          : nullptr;
    }
    // The number of entries as they are, bringing nothing up to date: right
    // after `update`, the size.
    int getHeldCount() const noexcept { return static_cast<int>(entries.size()); }
    std::vector<Object*> getTargets() const;

    void add(Object* object, bool notify, bool unique, int position = -1);
    void addAll(const ObjectSelection& other, bool notify, bool unique);
    void addMapped(const ObjectSelection& other, const std::function<Object*(Object*)>& function, bool notify,
                   bool updateOther);
    void remove(Object* object, bool notify);
    void removeAt(int index, bool notify);
    void removeInside(const Object* object, bool strict, bool notify);
    void removeContainedIn(const ObjectSelection& other, bool strict, bool notify);
    void clear(bool notify) override;
    void setElements(const std::vector<Object*>& list, bool notify);
    void setElementsFromSet(const std::vector<Object*>& orderedSet, bool notify) { setElements(orderedSet, notify); }
    void setElementsReversed(const std::vector<Object*>& list, bool notify);
    void setSingle(Object* object, bool notify);

    bool contains(const Object* object) const { return indexOf(object) >= 0; }
    int indexOf(const Object* object) const;
    Object* findContaining(const Object* object, bool strict) const;
    bool containsContaining(const Object* object, bool strict) const
    {
        return findContaining(object, strict) != nullptr;
    }
    bool containsInside(const Object* object, bool strict) const;
    bool isAnyEditable() const;
    bool areAllEditable() const;
    bool doAllInheritFrom(const Class* classObject) const;
    bool isSingleOfClass(const Class* classObject) const;
    bool haveCommonOwner() const;
    const Class* getCommonClass() const;
    juce::String getLabel() const;
    Class* getTargetClass() const;
    virtual juce::String getElementLabel(Object* object) const;

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    bool equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;
    void variableChanged(Object* variable, Object* origin) override;
    void attachVariables() override;
    void detachVariables() override;

    const AsyncTrigger& getPurgeTrigger() const noexcept { return purgeTrigger; }

private:
    // A removed entry of a long list leaves a hole (none) until the next
    // read closes them all in one pass: removing many entries one by one
    // would otherwise move the rest of the list for each of them.
    mutable std::vector<ObjectWeakPointer*> entries;
    mutable int holes = 0;
    // What each entry holds, at the same index (none for a hole): kept in
    // step by appends and removals, and made again by `bringUpToDate` after
    // any other change of the list (`heldInStep` false). An entry whose
    // target goes reports it (`clean` false or a purge pending), so that the
    // next update purges the list and makes this again.
    mutable std::vector<Object*> heldTargets;
    mutable bool heldInStep = true;
    // Where each target's entries lie, kept for long lists once something
    // is removed from them, so that a removal finds its entry without
    // looking through the list; dropped whenever entries move.
    mutable std::unordered_multimap<const Object*, size_t> positions;
    mutable bool positionsKept = false;
    // Dead entries that were still inside their own change notification when
    // purged; deleted at the next chance.
    mutable std::vector<ObjectWeakPointer*> retired;
    mutable bool clean = false;
    mutable AsyncTrigger purgeTrigger;

    void bringUpToDate() const;
    void closeHoles() const;
    void takeHeldTargets() const;
    void forgetPositions() const;
    int findPosition(const Object* object) const;
    ObjectWeakPointer* makeEntry(Object* target) const;
    void giveSpace(ObjectWeakPointer* entry) const;
    bool purge() const;
    void deleteRetired() const;
    void deleteEntries(std::vector<ObjectWeakPointer*>& list) const;

    QIX_CLASS(ObjectSelection, Container, .attributes = {{"heightWhenUsedInParameterRow", "70"}},
              .templates = {{.name = "Selection", .parameters = {{"target", "Object"}}}})
};

// A selection of objects of class T.
template <class T>
class Selection : public ObjectSelection
{
public:
    // The class expression of this instance of the template ("Selection(...)").
    using QixThisClass = Selection;
    static juce::String getClassExpression() { return "Selection(" + detail::classExpressionOf<T>() + ")"; }

    T* getElement(int index) const { return static_cast<T*>(ObjectSelection::getElement(index)); }
    void add(T* object, bool notify, bool unique, int position = -1)
    {
        ObjectSelection::add(object, notify, unique, position);
    }

    juce::String getClassName() const override
    {
        const Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    Class* computeClass() const override
    {
        if (Class* named = findClassFromTypeInfo(nullptr))
            return named;
        return findTemplateClass("Selection", T::getStaticClass());
    }
};
} // namespace qix
