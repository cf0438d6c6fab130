#include <qix/ClassExpression.h>

namespace qix
{
juce::String ClassExpression::toString() const
{
    switch (kind)
    {
        case Name: return name;
        case TemplateInstance:
            return name + "(" + (parameters != nullptr ? parameters->toString(-1) : juce::String()) + ")";
        case QualifiedName: return (outer != nullptr ? outer->toString() : juce::String("<noclass>")) + ":" + name;
        case None: break;
    }
    return "<noclass>";
}

juce::String ClassExpression::toIdentifierText() const
{
    if (kind != TemplateInstance)
        return toString();

    auto identifierOf = [](const State& parameter) {
        if (parameter.getKind() == State::Kind::ClassExpression && parameter.getClassExpressionValue() != nullptr)
            return parameter.getClassExpressionValue()->toIdentifierText();
        return parameter.toString(-1);
    };

    juce::String text;
    if (parameters != nullptr)
    {
        if (parameters->getKind() == State::Kind::Variables)
        {
            for (int i = 0; i < parameters->getNumVariables(); ++i)
                if (auto& entry = parameters->getVariable(i); entry != nullptr)
                    text << identifierOf(*entry);
        }
        else
        {
            text << identifierOf(*parameters);
        }
    }
    return text + name;
}
} // namespace qix
