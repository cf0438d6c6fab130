#pragma once

#include <KavelSDK/Element/ElementSelection.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Project/Project.h>

#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{

// What an element that renders asks of its surroundings: the frame clock, and
// the project and document it is shown for. The engine has one; tasks that
// render apart from the engine have their own.
class RenderingContext : public qix::Object
{
public:
    RenderingContext();

    FrameInformation frameInformation;
    // The elements updated every frame, in registration order. Not saved.
    ElementSelection updatedElements;

    // Appends without notification: an element registered twice is updated twice.
    void registerElement(Element* element);
    void unregisterElement(Element* element);
    // The per-frame update of the registered elements whose loading is on.
    void updateElements();

    // The project and the document the object is shown for: the content of
    // the nearest project document among its owners, and the nearest
    // document, starting with its direct owner; none when there is none.
    virtual Project* getProject(const qix::Object* object) const;
    virtual Document* getDocument(const qix::Object* object) const;

    QIX_CLASS(RenderingContext, Object, .members = {{QIX_MEMBER(frameInformation)}})
};

// The context of elements that render apart from the engine, in a local
// element space of the task that owns both.
class LocalElementRenderingContext : public RenderingContext
{
public:
    LocalElementRenderingContext() = default;

    // What the owner renders for, set by it before rendering; not saved.
    qix::WeakPointer<Project> project;
    qix::WeakPointer<Document> document;

    // The context's own pointers, whatever the object; none while empty.
    Project* getProject(const qix::Object* object) const override;
    Document* getDocument(const qix::Object* object) const override;

    QIX_CLASS(LocalElementRenderingContext, RenderingContext)
};
} // namespace kavel
