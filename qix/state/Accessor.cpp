#include <qix/state/Accessor.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/RelativeObjectPath.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>

namespace qix
{
namespace
{
void convertInto(const Object& source, Object& target)
{
    ObjectConverters::getInstance().convert(source, target);
}

bool ownerIsTransactionUnit(const Object& variable)
{
    const Object* owner = variable.getOwner();
    return owner != nullptr && owner->isTransactionUnit();
}
} // namespace

// --- accessor -------------------------------------------------------------------------------

Object* Accessor::backup(Object& variable)
{
    return variable.clone();
}

void Accessor::assign(Object& variable, const Object& value, const juce::String& transactionName,
                      const Object* backupObject)
{
    if (!variable.isEditable())
        return;
    if (transactionName.isEmpty())
    {
        ScopedVolatileTransaction transaction(&variable);
        convertInto(value, variable);
        return;
    }
    if (backupObject != nullptr)
    {
        if (!ownerIsTransactionUnit(variable))
        {
            // The variable may have been edited live since the backup: one step
            // from the backup's state to the new value.
            value.copyTo(variable);
            ScopedTransaction transaction(transactionName, &variable);
            transaction.recordChangeFrom(variable.getRedirectedObject(), const_cast<Object*>(backupObject));
            return;
        }
        // A unit records its whole state: restore the state from before the
        // edit, so that the transaction starts from it.
        ScopedVolatileTransaction restore(&variable);
        convertInto(*backupObject, variable);
    }
    // The restoring scope has closed: the named one must not nest inside it.
    ScopedTransaction transaction(transactionName, &variable);
    convertInto(value, variable);
}

// --- selection accessor backup ------------------------------------------------------------------

SelectionAccessorBackup::~SelectionAccessorBackup()
{
    for (auto& entry : clones)
        if (entry.second != nullptr)
            entry.second->destroy();
}

void SelectionAccessorBackup::addCloneOf(Object* object)
{
    if (object == nullptr || clones.count(object) != 0)
        return;
    clones[object] = object->clone();
}

Object* SelectionAccessorBackup::findClone(const Object* object) const
{
    const auto it = clones.find(object);
    return it != clones.end() ? it->second : nullptr;
}

// --- selection accessor -----------------------------------------------------------------------

bool SelectionAccessor::collectTargets(Object& variable, std::vector<Object*>& targets) const
{
    const ObjectSelection* selected = selection.get();
    if (selected == nullptr || selected->size() < 2)
        return false;
    Object* element = &variable;
    while (element != nullptr && !selected->contains(element))
        element = element->getOwner();
    if (element == nullptr)
        return false;
    RelativeObjectPath path;
    if (!path.build(element, &variable))
        return false;
    selected->update();
    for (Object* each : selected->getTargets())
        if (Object* corresponding = path.resolve(each); corresponding != nullptr && corresponding->isEditable())
            targets.push_back(corresponding);
    return true;
}

std::vector<Object*> SelectionAccessor::collectEditedObjects(Object& variable) const
{
    std::vector<Object*> edited;
    if (!collectTargets(variable, edited))
        edited.assign(1, &variable);
    return edited;
}

Object* SelectionAccessor::backup(Object& variable)
{
    auto* result = new SelectionAccessorBackup();
    for (Object* edited : collectEditedObjects(variable))
        result->addCloneOf(edited);
    return result;
}

void SelectionAccessor::assignOne(Object& /*variable*/, const Object& value, Object& edited,
                                  ScopedTransaction* transaction)
{
    if (transaction != nullptr)
        transaction->recordObject(&edited, false);
    convertInto(value, edited);
}

void SelectionAccessor::assign(Object& variable, const Object& value, const juce::String& transactionName,
                               const Object* backupObject)
{
    if (!variable.isEditable())
        return;
    const std::vector<Object*> edited = collectEditedObjects(variable);

    if (transactionName.isEmpty())
    {
        ObjectSpace* scopeSpace = space.get();
        Object* root = scopeSpace != nullptr ? scopeSpace->getRootObject() : nullptr;
        ScopedVolatileTransaction transaction(root != nullptr ? root : &variable);
        for (Object* each : edited)
            assignOne(variable, value, *each, nullptr);
        return;
    }

    juce::String name = transactionName;
    if (edited.size() >= 2)
    {
        const ObjectSelection* selected = selection.get();
        name << " in " << (selected != nullptr ? selected->getLabel() : variable.getFriendlyName());
    }

    const auto* clones = dynamic_cast<const SelectionAccessorBackup*>(backupObject);
    if (backupObject != nullptr)
    {
        if (!ownerIsTransactionUnit(variable))
        {
            ScopedTransaction transaction(name, &variable);
            for (Object* each : edited)
            {
                Object* previous = clones != nullptr ? clones->findClone(each) : nullptr;
                if (value.equals(*each))
                {
                    // Already at the value: changed only when live edits moved
                    // it there since the backup.
                    if (previous == nullptr || previous->equals(*each))
                        continue;
                    each->changed();
                }
                else
                    value.copyTo(*each);
                if (previous != nullptr)
                    transaction.recordChangeFrom(each->getRedirectedObject(), previous);
            }
            return;
        }
        ScopedVolatileTransaction restore(&variable);
        for (Object* each : edited)
            if (Object* previous = clones != nullptr ? clones->findClone(each) : nullptr)
                convertInto(*previous, *each);
    }
    // The restoring scope has closed: the named one must not nest inside it.
    ScopedTransaction transaction(name, &variable);
    for (Object* each : edited)
        assignOne(variable, value, *each, &transaction);
}
} // namespace qix
