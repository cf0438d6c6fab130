#pragma once

#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/File/Document.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// An element held once and used by reference. The classes
// "SharedElement({content=C})" declare its content, an owned C.
class SharedElement : public ExposableTool
{
public:
    qix::ObjectOwnedPointer content;

    qix::Object* getExposedObject() const override { return content.get(); }

    // Without a label: the content's name, else the name of the class the
    // content should be of.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    qix::Percentage* getIntensityVariable() const override;
    // The content's content element; none without content.
    Element* getContentElement() const override;
    void accept(ElementVisitor& visitor) override;

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(SharedElement, ExposableTool, .templates = {{.name = "SharedElement", .create = &createGenerator}})
};

// Makes the classes "SharedElement({content=C})": based on "SharedElement",
// with the main value and the one member "content", an OwnedPointer(C).
class SharedElementClassGenerator : public qix::TemplateClassGenerator
{
public:
    class SharedElementClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override;
        qix::Object* createInstance() const override;
        void declareClassAttributes(qix::ExecutionContext& context) override;
        void declareVariables(qix::ExecutionContext& context) override;
        // Past the content, the instance itself.
        qix::Object* getVariable(qix::Object* instance, int index) const override;
    };

    // Takes the content class named, as documents write it ({content=C}),
    // or alone.
    qix::Class* generateClass(const qix::StatePtr& parameters, juce::String& errorText) override;
    qix::TemplateGeneratedClass* createClass() override { return new SharedElementClass(); }
    void declareParameters(qix::ExecutionContext& context) override;
};

using ElementToSharedElementBase = qix::OwnedPointerConverter<Element, SharedElement>;
using DocumentToReferenceElementBase = qix::Converter<Document, qix::OwnedPointer<Element>>;

// Makes an owned element shared: a new shared element, of the class
// "SharedElement({content=C})" for the element's category C, takes the
// element as its content, with its label and a copy of its colour label.
// A shared element is not wrapped again: its content moves into the new one.
// An empty source pointer empties the target.
class ElementToSharedElement : public ElementToSharedElementBase
{
public:
    bool canConvertTyped(const qix::ObjectOwnedPointer& source) const override;
    // None for a shared element without content. A generator of its own
    // resolution that will lie in a generator of another canvas size takes
    // the preset of its own size, so that it keeps that size there.
    SharedElement* convertPointee(qix::ExecutionContext& context, const Element& pointee,
                                  qix::ObjectOwnedPointer& targetPointer) const override;

    // The class below AnnotatedElement, Element or Object on the way up
    // from the element's class: LayerGenerator for every generator.
    static qix::Class* findCategory(const qix::Class* elementClass);

    QIX_CLASS(ElementToSharedElement, ElementToSharedElementBase)
};

// Makes an owned element that refers to a document: the reference class of
// the document's content class, its referencer pointing at the document as
// an external file. The reference is shared when the reference class allows
// it and the target lies in its project's own scene.
class DocumentToReferenceElement : public DocumentToReferenceElementBase
{
public:
    using DocumentToReferenceElementBase::getTargetClass;
    using DocumentToReferenceElementBase::isSecret;

    juce::String toString() const override { return "Reference"; }
    // The owned pointer of the content class of documents of the class.
    const qix::Class* getTargetClass(const qix::Class* sourceClass) const;
    // Scene documents are not offered.
    bool isSecret(const qix::Object& source) const;
    // A content class with a reference class.
    bool canConvertTyped(const Document& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const Document& source,
                      qix::OwnedPointer<Element>& target) const override;

    QIX_CLASS(DocumentToReferenceElement, DocumentToReferenceElementBase)
};
} // namespace kavel
