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

// Makes an owned element shared.
class ElementToSharedElement : public ElementToSharedElementBase
{
public:
    bool canConvertTyped(const qix::ObjectOwnedPointer& source) const override;
    SharedElement* convertPointee(qix::ExecutionContext& context, const Element& pointee,
                                  qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(ElementToSharedElement, ElementToSharedElementBase)
};

// Makes an owned element that refers to a document.
class DocumentToReferenceElement : public DocumentToReferenceElementBase
{
public:
    bool canConvertTyped(const Document& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const Document& source,
                      qix::OwnedPointer<Element>& target) const override;

    QIX_CLASS(DocumentToReferenceElement, DocumentToReferenceElementBase)
};
} // namespace kavel
