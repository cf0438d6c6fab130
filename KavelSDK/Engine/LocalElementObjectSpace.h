#pragma once

#include <qix/state/ObjectSpace.h>

namespace kavel
{
class Element;
class RenderingContext;

// A space "data" that holds one private element tree as its root: the copy of
// a referenced element, a baked proxy, or what a task renders off line. The
// object that holds the space is its owner; lookups of uids the copy does not
// hold go on to the parent space the copy was made from.
class LocalElementObjectSpace : public qix::ObjectSpace
{
public:
    LocalElementObjectSpace();
    // Releases the root before the space goes.
    ~LocalElementObjectSpace() override;

    qix::Object* getRootElement() const noexcept { return getRootObject(); }
    bool hasRootElement() const noexcept { return getRootObject() != nullptr; }

    // Takes the element as the space's root, on the rendering-service thread:
    // its activation is decided before it enters the space, and it is loaded
    // only once its whole tree is registered. Uids the copy does not hold are
    // looked up in the parent space (by default the calling service's space
    // "data"). Elsewhere it reports an error, answers false and leaves the
    // element to the caller.
    bool setRootElement(Element* element, qix::ObjectSpace* parent, bool active);
    // Deactivates and unloads the root element, then releases it.
    void clearRootElement();

    // A context the owner keeps for the space's elements without declaring
    // it; none by default. The owner outlives it.
    void setRenderingContext(RenderingContext* context) noexcept { renderingContext = context; }
    RenderingContext* getRenderingContext() const noexcept { return renderingContext; }

private:
    RenderingContext* renderingContext = nullptr;

    QIX_CLASS(LocalElementObjectSpace, ObjectSpace)
};
} // namespace kavel
