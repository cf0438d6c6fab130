#pragma once

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// The generator of a template family of the node module: one class argument,
// the shader or geometry class the family's objects look up on their class.
// The argument may be given alone, "Family(X)", or by name,
// "Family({shader = X})"; any other name is refused, and a refused argument
// makes no class.
template <class Instance>
class OneParameterClassGenerator : public qix::SimpleTemplateClassGenerator<Instance>
{
public:
    OneParameterClassGenerator(const juce::String& family, const juce::String& parameter)
        : qix::SimpleTemplateClassGenerator<Instance>(family, {{parameter, "Object"}}), parameterName(parameter)
    {
    }

    qix::Class* generateClass(const qix::StatePtr& parameters, juce::String& errorText) override
    {
        if (parameters == nullptr || parameters->getKind() != qix::State::Kind::Variables)
            return qix::SimpleTemplateClassGenerator<Instance>::generateClass(parameters, errorText);
        qix::StatePtr argument;
        for (int i = 0; i < parameters->getNumVariables(); ++i)
        {
            const auto& entry = parameters->getVariableEntry(i);
            if (entry.name != parameterName)
            {
                errorText = "Could not find parameter " + entry.name;
                return nullptr;
            }
            argument = entry.state;
        }
        // Without the one parameter named, the base reports the wrong kind.
        return qix::SimpleTemplateClassGenerator<Instance>::generateClass(argument != nullptr ? argument : parameters,
                                                                          errorText);
    }

private:
    const juce::String parameterName;
};
} // namespace kavel
