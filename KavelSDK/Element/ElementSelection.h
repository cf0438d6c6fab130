#pragma once

#include <KavelSDK/Element/Element.h>

#include <qix/ObjectSelection.h>

namespace kavel
{
// A selection of elements that the holder refers to without owning them.
class ElementSelection : public qix::Selection<Element>
{
public:
    // One element is labelled with its whole path, several with their names.
    juce::String getElementLabel(qix::Object* object) const override;

    // Appends, once each, the element every live object of the other
    // selection stands for: what an owned pointer holds, the object itself,
    // else its nearest element owner. One change report when anything was
    // appended and notification is asked for.
    void addElementsOf(const qix::ObjectSelection& other, bool updateFirst, bool notify);

    QIX_CLASS(ElementSelection, Selection<Element>)
};
} // namespace kavel
