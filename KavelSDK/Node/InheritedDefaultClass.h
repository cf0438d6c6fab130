#pragma once

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>

#include <utility>

namespace kavel
{
// The class object of a class that gives a member declared by one of its
// bases a default of its own, for itself and its subclasses only.
template <class T>
class InheritedDefaultClass : public qix::DeclaredClass<T>
{
public:
    InheritedDefaultClass(juce::String member, juce::String literal)
        : memberName(std::move(member)), defaultLiteral(std::move(literal))
    {
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<T>::declareVariables(context);
        this->setVariableAttribute(memberName, "default",
                                   this->parseDeclarationLiteral(context, defaultLiteral, "default", memberName));
    }

private:
    const juce::String memberName;
    const juce::String defaultLiteral;
};
} // namespace kavel
