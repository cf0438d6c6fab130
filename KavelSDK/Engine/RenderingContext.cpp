#include <KavelSDK/Engine/RenderingContext.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Project/ProjectDocument.h>

namespace kavel
{
RenderingContext::RenderingContext()
{
    updatedElements.setOwner(this);
}

void RenderingContext::registerElement(Element* element)
{
    if (element != nullptr)
        updatedElements.add(element, false, false);
}

void RenderingContext::unregisterElement(Element* element)
{
    updatedElements.remove(element, true);
}

void RenderingContext::updateElements()
{
    // Registered elements lie apart in memory, and in a long list each one's
    // reads would wait on memory in turn. So the pass asks early for what it
    // will read, in stages, each stage reading only what the one before
    // asked for: the element some places ahead (its pointer comes from the
    // selection's contiguous list of targets), that element's child list,
    // and the holders of its children. Hints only: they change nothing, and
    // the count is still read after every element.
    constexpr int elementDistance = 16;
    constexpr int childListDistance = 8;
    constexpr int childDistance = 4;
    // The count is read again after every element: an update may register or
    // unregister elements, and entries whose element went are dropped first.
    for (int i = 0;; ++i)
    {
        // Up to date, the selection holds every entry's element: the count
        // and the element are read as they are, without bringing the
        // selection up to date again for each.
        updatedElements.update();
        if (i >= updatedElements.getHeldCount())
            break;
        // Only elements are registered (registerElement takes one).
        if (const auto* ahead = static_cast<const Element*>(updatedElements.getHeldTarget(i + elementDistance)))
            ahead->prefetchForUpdate();
        if (const auto* list = static_cast<const Element*>(updatedElements.getHeldTarget(i + childListDistance)))
            list->prefetchChildListForUpdate();
        if (const auto* near = static_cast<const Element*>(updatedElements.getHeldTarget(i + childDistance)))
            near->prefetchChildrenForUpdate();
        auto* element = static_cast<Element*>(updatedElements.getHeldTarget(i));
        if (element == nullptr)
            element = updatedElements.getElement(i);
        // The element's copy of whether its loading is "active": its own
        // line, not the variable's.
        if (element != nullptr && element->isLoadingOn())
            element->callUpdate(frameInformation);
    }
}

Project* RenderingContext::getProject(const qix::Object* object) const
{
    if (object == nullptr)
        return nullptr;
    int depth = 0;
    for (const qix::Object* o = object->getOwner(); o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (const auto* document = castTo<ProjectDocument>(o))
            return castTo<Project>(document->getContent());
    return nullptr;
}

Document* RenderingContext::getDocument(const qix::Object* object) const
{
    if (object == nullptr)
        return nullptr;
    int depth = 0;
    for (const qix::Object* o = object->getOwner(); o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (auto* document = dynamic_cast<const Document*>(o))
            return const_cast<Document*>(document);
    return nullptr;
}

Project* LocalElementRenderingContext::getProject(const qix::Object* /*object*/) const
{
    return project.get();
}

Document* LocalElementRenderingContext::getDocument(const qix::Object* /*object*/) const
{
    return document.get();
}
} // namespace kavel
