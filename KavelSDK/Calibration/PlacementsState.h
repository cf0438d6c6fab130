#pragma once

#include <KavelSDK/Element/Element.h>

#include <qix/containers/WeakPointerMap.h>

namespace kavel
{
// A snapshot of placements: for chosen elements and their ancestors, a copy
// of the "state" member of each one's placement (the placements that keep
// their pose in one such member). Positions can be evaluated under it, it
// can be compared with the current placements, and the placements put back
// in one undoable edit. Entries of elements that are gone drop out at the
// next access.
class PlacementsState : public qix::WeakPointerMap<Element, qix::Object>
{
public:
    // Captures the element and its ancestors, up to one already captured.
    void capture(Element* element);
    // Whether every captured placement is as the snapshot holds it; an entry
    // whose element lost its placement differs.
    bool matchesCurrentPlacements() const;
    // Puts every captured placement back, as one edit named after the snapshot.
    void restore();

    // The "state" member of the element's placement, none when either is missing.
    static qix::Object* findPlacementState(const Element& element, bool* hasPlacement = nullptr);

    QIX_CLASS(PlacementsState, Container)
};
} // namespace kavel
