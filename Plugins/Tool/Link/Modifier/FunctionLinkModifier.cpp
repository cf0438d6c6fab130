#include <Plugins/Tool/Link/Modifier/FunctionLinkModifier.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/Number.h>

namespace kavel
{
FunctionLinkModifier::FunctionLinkModifier()
{
    // Declared only by the concrete classes: an edit inside the function
    // reaches the modifier in every class.
    function.setOwner(this);
    function.setFlag(PropagateChildrenChanges);
}

bool FunctionLinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    const Function* f = function.get();
    const qix::Class* wanted = f != nullptr ? f->getInputClass() : nullptr;
    return wanted != nullptr && inputClass != nullptr && inputClass->inheritsFrom(wanted);
}

qix::Class* FunctionLinkModifier::getOutputClass(qix::Class* inputClass)
{
    const Function* f = function.get();
    return f != nullptr ? f->getOutputClass() : inputClass;
}

bool FunctionLinkModifier::process(const qix::Object& input, const qix::Object* /*previousInput*/,
                                   qix::ObjectOwnedPointer& output)
{
    const Function* f = function.get();
    const auto* number = castTo<qix::Number>(&input);
    qix::Object* result = output.get();
    if (f == nullptr || number == nullptr || result == nullptr)
        return false;
    return f->compute(number->getNumericValue(), *result);
}

void FunctionLinkModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &function)
    {
        if (isLoaded() && origin != nullptr && origin->isEditable())
            requestLinkHostUpdate(*this);
        if (origin == &function)
            editable.changed();
    }
    LinkModifier::variableChanged(variable, origin);
}

qix::ClassGenerator* FunctionLinkModifier::createGenerator()
{
    return new FunctionLinkModifierClassGenerator();
}

// --- the concrete classes ------------------------------------------------------------------------

void FunctionLinkModifierClassGenerator::FunctionLinkModifierClass::declareClassAttributes(
    qix::ExecutionContext& context)
{
    setAttribute(context, "friendlyName", parseDeclarationLiteral(context, "\"Function\"", "friendlyName"));
    TemplateGeneratedClass::declareClassAttributes(context);
}

void FunctionLinkModifierClassGenerator::FunctionLinkModifierClass::declareVariables(qix::ExecutionContext& context)
{
    qix::StateMap attributes;
    if (auto propagate = parseDeclarationLiteral(context, "True", "propagateChildrenChanges", "function"))
        attributes.set("propagateChildrenChanges", propagate);
    declareVariable(context, "OwnedPointer(Function({input=input,output=output}))", "function", false, attributes);
}

qix::Object* FunctionLinkModifierClassGenerator::FunctionLinkModifierClass::getVariable(qix::Object* instance,
                                                                                        int index) const
{
    if (index == getNumVariables() - 1)
    {
        auto* modifier = dynamic_cast<FunctionLinkModifier*>(instance);
        return modifier != nullptr ? &modifier->function : nullptr;
    }
    return Class::getVariable(instance, index);
}

qix::Class* FunctionLinkModifierClassGenerator::generateClass(const qix::StatePtr& parameters, juce::String& errorText)
{
    // "(Percentage, Real)": two unnamed entries, the input's and the output's.
    if (parameters != nullptr && parameters->getNumVariables() == 2 && parameters->getVariableEntry(0).name.isEmpty()
        && parameters->getVariableEntry(1).name.isEmpty())
    {
        const qix::StatePtr named(new qix::State(*parameters));
        named->setVariableName(0, "input");
        named->setVariableName(1, "output");
        return TemplateClassGenerator::generateClass(named, errorText);
    }
    return TemplateClassGenerator::generateClass(parameters, errorText);
}

void FunctionLinkModifierClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("input", "Object");
    declareParameter("output", "Object");
}
} // namespace kavel
