#include <KavelSDK/Tool/SharedElement.h>

#include <KavelSDK/Element/ElementVisitor.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
juce::String SharedElement::getDefaultFriendlyName() const
{
    if (const qix::Object* held = content.get())
        return held->getFriendlyName();
    if (const qix::Class* c = getClass())
        if (const qix::Class* contentClass = c->getClassAttribute("content"))
            return contentClass->getFriendlyName();
    return ExposableTool::getDefaultFriendlyName();
}

void SharedElement::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::ObjectOwnedPointer*>(&content));
    if (const auto* held = castTo<Element>(content.get()))
        held->declareFriendlyNameDependencies(declarator);
    ExposableTool::declareFriendlyNameDependencies(declarator);
}

qix::Percentage* SharedElement::getIntensityVariable() const
{
    const auto* held = castTo<Element>(content.get());
    return held != nullptr ? held->getIntensityVariable() : nullptr;
}

void SharedElement::accept(ElementVisitor& visitor)
{
    visitor.visitSharedElement(*this);
}

qix::ClassGenerator* SharedElement::createGenerator()
{
    return new SharedElementClassGenerator();
}

// --- the generated classes ------------------------------------------------------------------

qix::Class* SharedElementClassGenerator::SharedElementClass::getBaseClass()
{
    return resolveClassExpression("SharedElement");
}

qix::Object* SharedElementClassGenerator::SharedElementClass::createInstance() const
{
    return new SharedElement();
}

void SharedElementClassGenerator::SharedElementClass::declareClassAttributes(qix::ExecutionContext& context)
{
    setAttribute(context, "mainValue", new qix::State(juce::String("content")));
    TemplateGeneratedClass::declareClassAttributes(context);
}

void SharedElementClassGenerator::SharedElementClass::declareVariables(qix::ExecutionContext& context)
{
    declareVariable(context, "OwnedPointer(content)", "content", false);
}

qix::Object* SharedElementClassGenerator::SharedElementClass::getVariable(qix::Object* instance, int index) const
{
    const int contentIndex = getNumVariables() - 1;
    if (index < contentIndex)
        return Class::getVariable(instance, index);
    if (index > contentIndex)
        return instance;
    auto* shared = castTo<SharedElement>(instance);
    return shared != nullptr ? &shared->content : nullptr;
}

qix::Class* SharedElementClassGenerator::generateClass(const qix::StatePtr& parameters, juce::String& errorText)
{
    if (parameters != nullptr && parameters->getKind() == qix::State::Kind::Variables)
    {
        if (parameters->getNumVariables() != 1 || parameters->getVariableEntry(0).name != "content")
        {
            errorText = "Cannot generate class SharedElement: its one parameter is content";
            return nullptr;
        }
        return TemplateClassGenerator::generateClass(parameters->getVariableEntry(0).state, errorText);
    }
    return TemplateClassGenerator::generateClass(parameters, errorText);
}

void SharedElementClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("content", "Object");
}

// --- converters -----------------------------------------------------------------------------

bool ElementToSharedElement::canConvertTyped(const qix::ObjectOwnedPointer& /*source*/) const
{
    // Offered nowhere: nothing is converted to a shared element this way.
    return false;
}

SharedElement* ElementToSharedElement::convertPointee(qix::ExecutionContext& /*context*/, const Element& /*pointee*/,
                                                      qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    return nullptr;
}

bool DocumentToReferenceElement::canConvertTyped(const Document& /*source*/) const
{
    return false;
}

bool DocumentToReferenceElement::convertTyped(qix::ExecutionContext& /*context*/, const Document& /*source*/,
                                              qix::OwnedPointer<Element>& /*target*/) const
{
    return false;
}
} // namespace kavel
