#include <KavelSDK/Element/ElementSelection.h>

#include <qix/ObjectOwnedPointer.h>

namespace kavel
{
juce::String ElementSelection::getElementLabel(qix::Object* object) const
{
    const auto* element = castTo<Element>(object);
    if (element == nullptr)
        return qix::ObjectSelection::getElementLabel(object);
    return size() <= 1 ? element->getPath() : element->getFriendlyName();
}

void ElementSelection::addElementsOf(const qix::ObjectSelection& other, bool updateFirst, bool notify)
{
    if (updateFirst)
        other.update();
    bool appended = false;
    for (qix::Object* object : other.getTargets())
    {
        Element* element = nullptr;
        if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(object))
            element = castTo<Element>(pointer->get());
        if (element == nullptr)
            element = castTo<Element>(object);
        if (element == nullptr)
            for (qix::Object* o = object->getOwner(); o != nullptr && element == nullptr; o = o->getOwner())
                element = castTo<Element>(o);
        if (element == nullptr || contains(element))
            continue;
        add(element, false, true);
        appended = true;
    }
    if (appended && notify)
        changed();
}
} // namespace kavel
