#include <KavelSDK/Calibration/PlacementsState.h>

#include <KavelSDK/Node/Placement3d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
qix::Object* PlacementsState::findPlacementState(const Element& element, bool* hasPlacement)
{
    const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(element.getVariableByName("placement"));
    const auto* placement = pointer != nullptr ? castTo<Placement3d>(pointer->get()) : nullptr;
    if (hasPlacement != nullptr)
        *hasPlacement = placement != nullptr;
    return placement != nullptr ? placement->getStateVariable() : nullptr;
}

void PlacementsState::capture(Element* element)
{
    for (Element* e = element; e != nullptr; e = e->getParentElement())
    {
        flushPurge();
        if (find(e) != nullptr)
            return;
        if (const qix::Object* state = findPlacementState(*e))
            if (qix::Object* copy = state->clone())
                set(e, copy, true);
    }
}

bool PlacementsState::matchesCurrentPlacements() const
{
    flushPurge();
    for (int i = 0; i < static_cast<int>(getNumElements()); ++i)
    {
        const Element* element = getKey(i);
        if (element == nullptr)
            return false;
        bool hasPlacement = false;
        const qix::Object* current = findPlacementState(*element, &hasPlacement);
        if (!hasPlacement || !areEqual(current, getValue(i)))
            return false;
    }
    return true;
}

void PlacementsState::restore()
{
    flushPurge();
    // The edit belongs to the snapshot's space, or, for a snapshot kept
    // outside any, to that of the elements it holds.
    qix::Object* editedObject = this;
    if (getSpace() == nullptr && getNumElements() > 0)
        editedObject = getKey(0);
    qix::ScopedTransaction transaction("Load state " + getFriendlyName(), editedObject);
    for (int i = 0; i < static_cast<int>(getNumElements()); ++i)
    {
        const Element* element = getKey(i);
        const qix::Object* stored = getValue(i);
        qix::Object* current = element != nullptr ? findPlacementState(*element) : nullptr;
        if (current == nullptr || stored == nullptr)
            continue;
        transaction.recordObject(current, false);
        stored->copyTo(*current);
    }
}
} // namespace kavel
