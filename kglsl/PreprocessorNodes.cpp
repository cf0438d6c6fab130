#include <kglsl/PreprocessorNodes.h>

#include <kglsl/PreprocessorGrammarSymbols.h>

#include <algorithm>

namespace kglsl
{

namespace pt = preprocessor::terminal;

TokenList::TokenList() : ParseTreeNode(pt::Other)
{
}

std::string TokenList::toString(const TerminalsMap& terminals) const
{
    std::string text;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        if (const auto* withText = dynamic_cast<const TextToken*>(tokens[i].get()))
            text += withText->value;
        else if (tokens[i])
            text += terminals.getTerminalName(tokens[i]->id);
    }
    return text;
}

TextSection::TextSection(std::string text) : Statement(pt::Text), text(std::move(text))
{
}

DefineDirective::DefineDirective() : Statement(pt::Define)
{
}
DefineDirective::~DefineDirective() = default;

UndefDirective::UndefDirective() : Statement(pt::Undef)
{
}

IncludeDirective::IncludeDirective(std::string fileName) : Statement(pt::Include), fileName(std::move(fileName))
{
}

ErrorDirective::ErrorDirective() : Statement(pt::Error)
{
}
ErrorDirective::~ErrorDirective() = default;

UnknownDirective::UnknownDirective(std::string directive)
    : Statement(pt::UnknownDirective), directive(std::move(directive))
{
}

NullDirective::NullDirective() : Statement(pt::NullDirective)
{
}

Group::Group() : ParseTreeNode(preprocessor::nonterminal::Group)
{
}
Group::~Group() = default;

void Group::append(std::unique_ptr<Statement> statement)
{
    if (auto* section = dynamic_cast<ConditionalSection*>(statement.get()))
        depth = std::max(depth, section->depth);
    statements.push_back(std::move(statement));
}

ConditionalBranch::ConditionalBranch(Kind kind) : Statement(preprocessor::nonterminal::IfSection), kind(kind)
{
}
ConditionalBranch::~ConditionalBranch() = default;

ConditionalSection::ConditionalSection() : Statement(preprocessor::nonterminal::IfSection)
{
}
ConditionalSection::~ConditionalSection() = default;

} // namespace kglsl
