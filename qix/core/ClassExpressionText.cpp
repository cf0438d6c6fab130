#include <qix/core/ClassExpression.h>

#include <string>
#include <vector>

namespace qix
{
juce::String ClassExpression::toString() const
{
    // A qualified name is walked as a chain, not recursively: a text can make
    // the chain long, and the name is put together once.
    std::vector<const ClassExpression*> qualifiers;
    const ClassExpression* base = this;
    while (base != nullptr && base->kind == QualifiedName)
    {
        qualifiers.push_back(base);
        base = base->outer;
    }

    juce::String baseText;
    if (base != nullptr && base->kind == Name)
        baseText = base->name;
    else if (base != nullptr && base->kind == TemplateInstance)
        baseText =
            base->name + "(" + (base->parameters != nullptr ? base->parameters->toString(-1) : juce::String()) + ")";
    else
        baseText = "<noclass>";
    if (qualifiers.empty())
        return baseText;

    std::string text(baseText.toRawUTF8(), baseText.getNumBytesAsUTF8());
    for (auto it = qualifiers.rbegin(); it != qualifiers.rend(); ++it)
    {
        text += ':';
        text.append((*it)->name.toRawUTF8(), (*it)->name.getNumBytesAsUTF8());
    }
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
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

    std::string text;
    auto append = [&text](const juce::String& piece) { text.append(piece.toRawUTF8(), piece.getNumBytesAsUTF8()); };
    if (parameters != nullptr)
    {
        if (parameters->getKind() == State::Kind::Variables)
        {
            for (int i = 0; i < parameters->getNumVariables(); ++i)
                if (auto& entry = parameters->getVariable(i); entry != nullptr)
                    append(identifierOf(*entry));
        }
        else
        {
            append(identifierOf(*parameters));
        }
    }
    append(name);
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace qix
