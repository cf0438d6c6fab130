#pragma once

#include <KavelSDK/Element/Element.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// An element attached to an annotated element's tools to add behaviour or
// data to it: a bank of parameters, of animations and cues, a description.
class Tool : public Element
{
public:
    // Lets the tool add itself to the renderer's interactive handles.
    virtual void addHelpers(GraphicsRenderer& /*renderer*/) {}

    // A tool's own edits stay out of its owner's change count; its presence
    // and its activation still count there.
    uint64_t getChangeCount() const override { return 0; }

    // Whether a new tool of this class goes to the content root rather than
    // the nearest composition, group, scene or document top element.
    virtual bool isCreatedAtContentRoot() const { return false; }

    QIX_CLASS(Tool, Element, .abstract = true)
};

// The part of an element that a bank shows to its owner, with the switch
// that says whether it does. The switch shows only in a vector whose
// elements all declare it.
template <class Base>
class ExposableElement : public Base
{
public:
    qix::Boolean expose{true};

    // What the element exposes to its owner.
    virtual qix::Object* getExposedObject() const = 0;

    bool isVariableVisible(const qix::Object* variable) const override
    {
        if (variable != &expose)
            return Base::isVariableVisible(variable);
        const auto* vector = dynamic_cast<const qix::ObjectOwnedVector*>(this->getOwner());
        if (vector == nullptr)
            return false;
        const qix::Class* elementClass = vector->getElementClass();
        return elementClass != nullptr && elementClass->findVariableIndex("expose") >= 0;
    }
};

// A tool that can expose itself to its owner.
class ExposableTool : public ExposableElement<Tool>
{
public:
    QIX_CLASS(ExposableTool, Tool, .abstract = true,
              .members = {{.name = "expose",
                           .member = static_cast<qix::Boolean ExposableTool::*>(&ExposableTool::expose),
                           .attributes = {{"default", "True"}}}})
};

// A tool that drives outside equipment; only its class object lives here.
class ControlTool : public Tool
{
public:
    QIX_CLASS(ControlTool, Tool, .abstract = true)
};

// Who made a document and what it is about; on the data side it keeps the
// document's own author and description in step.
class DescriptionTool : public Tool
{
public:
    qix::StringObject author;
    qix::MultiLineString description;

    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(DescriptionTool, Tool, .attributes = {{"mainValue", "\"author\""}},
              .members = {{QIX_MEMBER(author)}, {QIX_MEMBER(description)}})
};
} // namespace kavel
