#include <kglsl/PreprocessorParser.h>

#include <kglsl/GeneratedParserTables.h>
#include <kglsl/PreprocessorLexer.h>
#include <kglsl/PreprocessorNodes.h>
#include <kglsl/PreprocessorParserTableData.h>
#include <kglsl/PreprocessorTerminals.h>

#include <algorithm>

namespace kglsl
{

namespace
{

namespace pp = preprocessor::production;
namespace pt = preprocessor::terminal;
using PreprocessorLookup = GeneratedParserTables<preprocessor::tables::Tables>;

// The entries come last body symbol first; these read them by body position.
class DirectiveBody
{
public:
    explicit DirectiveBody(const ParserSymbolList& popped) : popped(popped) {}

    const Token* token(size_t position) const
    {
        if (position >= popped.size())
            return nullptr;
        const auto& entry = popped[popped.size() - 1 - position];
        return entry ? entry->token.get() : nullptr;
    }
    std::string text(size_t position) const
    {
        const auto* withText = dynamic_cast<const TextToken*>(token(position));
        return withText ? withText->value : std::string();
    }
    // Where the directive starting at `position` stands, and the lines it spans
    // up to the NEWLINE at `newline`.
    template <class Node>
    void locate(Node& node, size_t position, size_t newline) const
    {
        const Token* first = token(position);
        const Token* last = token(newline);
        if (!first)
            return;
        node.line = first->line;
        node.column = first->column;
        if (last)
            node.lineCount = std::max(1, last->line - first->line + 1);
    }

private:
    const ParserSymbolList& popped;
};

std::unique_ptr<TokenList> singleToken(const Token* token)
{
    auto list = std::make_unique<TokenList>();
    if (token)
        list->tokens.push_back(token->clone());
    return list;
}

std::string unquoted(const std::string& text)
{
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

} // namespace

PreprocessorParser::PreprocessorParser(std::istream& stream, int32_t firstLine)
    : Parser(new PreprocessorLexer(stream, preprocessorTerminals().keywordTokens, firstLine), true)
{
}

PreprocessorParser::PreprocessorParser(const std::string& fileName)
    : Parser(new PreprocessorLexer(fileName, preprocessorTerminals().keywordTokens), true)
{
}

PreprocessorParser::PreprocessorParser(std::vector<std::unique_ptr<Token>> list) : Parser(nullptr, false)
{
    for (auto& token : list)
        tokens.push_back(std::move(token));
}

PreprocessorParser::~PreprocessorParser() = default;

std::unique_ptr<Token> PreprocessorParser::nextToken()
{
    if (getLexer())
        return Parser::nextToken();
    if (tokens.empty())
        return nullptr;
    std::unique_ptr<Token> token = std::move(tokens.front());
    tokens.pop_front();
    return token;
}

size_t PreprocessorParser::inputSize() const
{
    const auto* lexer = dynamic_cast<const PreprocessorLexer*>(getLexer());
    return lexer ? lexer->inputSize() : 0;
}

std::unique_ptr<ParserAction> PreprocessorParser::getAction(int32_t state, int32_t lookahead) const
{
    if (tooDeep)
        return std::make_unique<ParserActionError>();
    const ParserTableEntry entry = PreprocessorLookup::action(state, lookahead);
    switch (entry.kind)
    {
        case ParserTableEntry::Shift: return std::make_unique<ParserActionTransition>(entry.value);
        case ParserTableEntry::Reduce: return std::make_unique<ParserActionReduce>(entry.value);
        case ParserTableEntry::Accept: return std::make_unique<ParserActionAccept>();
        default: return std::make_unique<ParserActionError>();
    }
}

std::unique_ptr<Production> PreprocessorParser::getProduction(int32_t productionId) const
{
    int32_t lhs = 0, length = 0;
    const int32_t* body = PreprocessorLookup::production(productionId, lhs, length);
    return body ? std::make_unique<Production>(lhs, body, length) : nullptr;
}

int32_t PreprocessorParser::getGoto(int32_t state, int32_t nonterminal) const
{
    return PreprocessorLookup::gotoState(state, nonterminal);
}

std::string PreprocessorParser::getSymbolName(int32_t symbol) const
{
    return PreprocessorLookup::symbolName(symbol);
}

void PreprocessorParser::expandParseTree(int32_t p, const ParserSymbolList& popped)
{
    if (static_cast<int32_t>(popped.size()) != PreprocessorLookup::bodyLength(p))
        return;
    const DirectiveBody body(popped);

    switch (p)
    {
        // ---- File and groups ------------------------------------------------
        case pp::EmptyFile: pushNode(std::make_unique<Group>()); return;
        case pp::GroupFirst:
        case pp::GroupNext: {
            auto statement = popNode<Statement>();
            auto group = p == pp::GroupNext ? popNode<Group>() : std::make_unique<Group>();
            if (!statement || !group)
                return;
            group->append(std::move(statement));
            pushNode(std::move(group));
            return;
        }
        case pp::PartText: {
            auto text = std::make_unique<TextSection>(body.text(0));
            body.locate(*text, 0, 0);
            text->lineCount = static_cast<int32_t>(std::count(text->text.begin(), text->text.end(), '\n'));
            pushNode(std::move(text));
            return;
        }

        // ---- Definitions ----------------------------------------------------
        case pp::DefineObjectEmpty:
        case pp::DefineObject:
        case pp::DefineFunctionNoParametersEmpty:
        case pp::DefineFunctionNoParameters:
        case pp::DefineFunctionEmpty:
        case pp::DefineFunction: {
            const bool hasReplacement =
                p == pp::DefineObject || p == pp::DefineFunctionNoParameters || p == pp::DefineFunction;
            const bool hasParameters = p == pp::DefineFunctionEmpty || p == pp::DefineFunction;
            std::unique_ptr<TokenList> replacement, parameters;
            if (hasReplacement)
                replacement = popNode<TokenList>();
            if (hasParameters)
                parameters = popNode<TokenList>();
            if ((hasReplacement && !replacement) || (hasParameters && !parameters))
                return;
            auto define = std::make_unique<DefineDirective>();
            define->name = body.text(1);
            define->functionLike = p != pp::DefineObjectEmpty && p != pp::DefineObject;
            if (parameters)
                for (const auto& token : parameters->tokens)
                    if (const auto* name = dynamic_cast<const TextToken*>(token.get()))
                        define->parameters.push_back(name->value);
            define->replacement = std::move(replacement);
            body.locate(*define, 0, popped.size() - 1);
            pushNode(std::move(define));
            return;
        }
        case pp::Undef: {
            auto undef = std::make_unique<UndefDirective>();
            undef->name = body.text(1);
            body.locate(*undef, 0, 2);
            pushNode(std::move(undef));
            return;
        }
        case pp::Include: {
            auto include = std::make_unique<IncludeDirective>(unquoted(body.text(1)));
            body.locate(*include, 0, 2);
            pushNode(std::move(include));
            return;
        }
        case pp::ErrorEmpty:
        case pp::Error: {
            auto error = std::make_unique<ErrorDirective>();
            if (p == pp::Error && !(error->message = popNode<TokenList>()))
                return;
            body.locate(*error, 0, popped.size() - 1);
            pushNode(std::move(error));
            return;
        }
        case pp::NullDirective: {
            auto null = std::make_unique<NullDirective>();
            body.locate(*null, 0, 1);
            pushNode(std::move(null));
            return;
        }
        case pp::UnknownEmpty:
        case pp::Unknown: {
            if (p == pp::Unknown && !popNode<TokenList>())
                return;
            auto unknown = std::make_unique<UnknownDirective>(body.text(0));
            body.locate(*unknown, 0, popped.size() - 1);
            pushNode(std::move(unknown));
            return;
        }

        // ---- Token lists ----------------------------------------------------
        case pp::ParametersFirst: pushNode(singleToken(body.token(0))); return;
        case pp::ParametersNext: {
            auto list = popNode<TokenList>();
            if (!list || !body.token(2))
                return;
            list->tokens.push_back(body.token(2)->clone());
            pushNode(std::move(list));
            return;
        }
        case pp::TokensFirst: return; // the [token]'s list of one
        case pp::TokensNext: {
            auto last = popNode<TokenList>();
            auto list = popNode<TokenList>();
            if (!last || !list)
                return;
            for (auto& token : last->tokens)
                list->tokens.push_back(std::move(token));
            pushNode(std::move(list));
            return;
        }

        // ---- Conditional sections ---------------------------------------------
        case pp::IfLine:
        case pp::ElifLine: {
            auto condition = popNode<TokenList>();
            if (!condition)
                return;
            auto branch =
                std::make_unique<ConditionalBranch>(p == pp::IfLine ? ConditionalBranch::If : ConditionalBranch::Elif);
            branch->condition = std::move(condition);
            body.locate(*branch, 0, 2);
            pushNode(std::move(branch));
            return;
        }
        case pp::IfdefLine:
        case pp::IfndefLine: {
            auto branch = std::make_unique<ConditionalBranch>(p == pp::IfdefLine ? ConditionalBranch::Ifdef
                                                                                 : ConditionalBranch::Ifndef);
            branch->macroName = body.text(1);
            body.locate(*branch, 0, 2);
            pushNode(std::move(branch));
            return;
        }
        case pp::ElseLine:
        case pp::EndifLine: {
            auto branch = std::make_unique<ConditionalBranch>(p == pp::ElseLine ? ConditionalBranch::Else
                                                                                : ConditionalBranch::Endif);
            body.locate(*branch, 0, 1);
            pushNode(std::move(branch));
            return;
        }
        case pp::IfGroup:
        case pp::ElifGroup:
        case pp::ElseGroup: {
            auto group = popNode<Group>();
            auto branch = popNode<ConditionalBranch>();
            if (!group || !branch)
                return;
            branch->group = std::move(group);
            pushNode(std::move(branch));
            return;
        }
        case pp::ElifGroupsFirst:
        case pp::ElifGroupsNext: {
            auto branch = popNode<ConditionalBranch>();
            auto section =
                p == pp::ElifGroupsNext ? popNode<ConditionalSection>() : std::make_unique<ConditionalSection>();
            if (!branch || !section)
                return;
            section->branches.push_back(std::move(branch));
            pushNode(std::move(section));
            return;
        }
        case pp::IfSection:
        case pp::IfElseSection:
        case pp::IfElifSection:
        case pp::IfElifElseSection: {
            auto endif = popNode<ConditionalBranch>();
            std::unique_ptr<ConditionalBranch> elseBranch;
            std::unique_ptr<ConditionalSection> section;
            if (p == pp::IfElseSection || p == pp::IfElifElseSection)
                elseBranch = popNode<ConditionalBranch>();
            if (p == pp::IfElifSection || p == pp::IfElifElseSection)
                section = popNode<ConditionalSection>();
            auto ifBranch = popNode<ConditionalBranch>();
            const bool missing = !endif || !ifBranch
                                 || ((p == pp::IfElseSection || p == pp::IfElifElseSection) && !elseBranch)
                                 || ((p == pp::IfElifSection || p == pp::IfElifElseSection) && !section);
            if (missing)
                return;
            if (!section)
                section = std::make_unique<ConditionalSection>();
            section->branches.insert(section->branches.begin(), std::move(ifBranch));
            if (elseBranch)
                section->branches.push_back(std::move(elseBranch));
            section->branches.push_back(std::move(endif));
            const ConditionalBranch& first = *section->branches.front();
            section->line = first.line;
            section->column = first.column;
            int32_t inner = 0;
            for (const auto& branch : section->branches)
                if (branch->group)
                    inner = std::max(inner, branch->group->depth);
            section->depth = inner + 1;
            if (section->depth > maxConditionalDepth && !tooDeep)
            {
                tooDeep = true;
                logStream() << "Error in line " << section->line << " near position " << section->column
                            << ":\nconditional directives nested more than " << maxConditionalDepth << " levels deep\n";
            }
            pushNode(std::move(section));
            return;
        }
        case pp::Start:
        case pp::File:
        case pp::PartControl:
        case pp::PartConditional:
        case pp::IfGroupEmpty:
        case pp::ElifGroupEmpty:
        case pp::ElseGroupEmpty: return; // the node on top stands for the left-hand side
        default:
            // The [token] productions: a list of one token, which [tokens]
            // takes over or extends.
            if (p >= pp::TokenIdentifier && p <= pp::TokenQuestion)
                pushNode(singleToken(body.token(0)));
            return;
    }
}

} // namespace kglsl
