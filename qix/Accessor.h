#pragma once

#include <qix/Class.h>
#include <qix/Object.h>
#include <qix/ObjectSelection.h>
#include <qix/ObjectSpace.h>
#include <qix/ObjectWeakPointer.h>

#include <map>
#include <vector>

namespace qix
{
class ScopedTransaction;

// The object through which edits change the value of a variable: it takes the
// backup of a variable before an edit begins and assigns new values, either
// silently (no undo step) or as a named transaction that enters the history.
class Accessor : public Object
{
public:
    Accessor() = default;

    // A clone of the variable, without owner; the caller owns it.
    virtual Object* backup(Object& variable);
    // Applies the value. An empty name makes an unnamed edit; with a name and
    // a backup, the undo step starts from the backup's state.
    virtual void assign(Object& variable, const Object& value, const juce::String& transactionName,
                        const Object* backupObject);

    QIX_CLASS(Accessor, Object)
};

// The backup of a selection accessor: one clone of each edited object, owned
// by the backup.
class SelectionAccessorBackup : public Object
{
public:
    SelectionAccessorBackup() = default;
    ~SelectionAccessorBackup() override;

    Class* computeClass() const override { return Object::getStaticClass(); }

    // Enters a clone of the object unless one is there already.
    void addCloneOf(Object* object);
    Object* findClone(const Object* object) const;
    int getNumClones() const noexcept { return static_cast<int>(clones.size()); }

private:
    std::map<const Object*, Object*> clones;
};

// Applies each edit to the corresponding variable of every selected element,
// in one transaction named after the selection.
class SelectionAccessor : public Accessor
{
public:
    SelectionAccessor() = default;

    Object* backup(Object& variable) override;
    void assign(Object& variable, const Object& value, const juce::String& transactionName,
                const Object* backupObject) override;
    // Records the edited object in the open transaction, when there is one,
    // then converts the value into it.
    virtual void assignOne(Object& variable, const Object& value, Object& edited, ScopedTransaction* transaction);

    // The editable variables that correspond to the given one in the selected
    // elements; false when the selection does not take part in the edit.
    bool collectTargets(Object& variable, std::vector<Object*>& targets) const;
    // The objects an edit of the variable changes: the corresponding variables
    // of the selection, else the variable alone.
    std::vector<Object*> collectEditedObjects(Object& variable) const;

    WeakPointer<ObjectSelection> selection;
    WeakPointer<ObjectSpace> space;

    QIX_CLASS(SelectionAccessor, Accessor)
};
} // namespace qix
