#include <kglsl/PreprocessorVisitor.h>

#include <kglsl/PreprocessorExpression.h>
#include <kglsl/PreprocessorGrammarSymbols.h>
#include <kglsl/PreprocessorParser.h>
#include <kglsl/PreprocessorTerminals.h>

#include <algorithm>
#include <filesystem>
#include <new>

namespace kglsl
{

namespace
{

namespace pt = preprocessor::terminal;
using namespace preprocessing;

bool isOperatorChar(char c)
{
    return std::string_view("+-*/%<>=!&|^").find(c) != std::string_view::npos;
}

// Two characters that would read as one token if nothing stood between them.
bool glue(char before, char after)
{
    if (before == '\0' || after == '\0')
        return false;
    const bool exponent =
        (before == 'e' || before == 'E' || before == 'p' || before == 'P') && (after == '+' || after == '-');
    return (isIdentifierPart(before) && isIdentifierPart(after)) || (isOperatorChar(before) && isOperatorChar(after))
           || (before == '.' && isDigit(after)) || (isDigit(before) && after == '.') || exponent;
}

std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

// The position right after the comments, blanks and line breaks at `pos`,
// with the line breaks passed counted in `newlines`.
size_t skipSpace(std::string_view text, size_t pos, int32_t& newlines)
{
    while (pos < text.size())
    {
        if (const size_t comment = commentLength(text, pos))
        {
            newlines +=
                static_cast<int32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                                text.begin() + static_cast<std::ptrdiff_t>(pos + comment), '\n'));
            pos += comment;
            continue;
        }
        if (text[pos] == '\n')
            ++newlines;
        else if (!isHorizontalSpace(text[pos]))
            break;
        ++pos;
    }
    return pos;
}

} // namespace

PreprocessorVisitor::PreprocessorVisitor(PreprocessorSymbolTable& symbols) : symbols(symbols)
{
}

PreprocessorVisitor::~PreprocessorVisitor() = default;

const std::string& PreprocessorVisitor::translate(std::istream& input, const std::string& fileName)
{
    output.clear();
    log.str(std::string());
    log.clear();
    failed = false;
    expansionTokens = 0;
    currentFile = fileName;
    openFiles.assign(1, std::filesystem::path(fileName).lexically_normal().string());

    std::unique_ptr<ParseTreeNode> root;
    try
    {
        PreprocessorParser parser(input, firstLine);
        root = parser.parse();
        log << parser.getLog();
        expansionLimit = maxExpansionTokens + expansionTokensPerInputByte * parser.inputSize();
    }
    catch (const std::bad_alloc&)
    {
        log << "Error: the input cannot be read\n";
    }
    if (root)
        process(root.get());
    if (!root || failed)
        output.clear();
    return output;
}

void PreprocessorVisitor::process(ParseTreeNode* root)
{
    if (!dynamic_cast<Group*>(root))
    {
        fail("the input gave no parse tree", 1, 1);
        return;
    }
    traverse(root); // the group's visit walks the whole tree
}

void PreprocessorVisitor::fail(const std::string& message, int32_t line, int32_t column)
{
    if (failed)
        return;
    failed = true;
    log.str(std::string());
    log.clear();
    log << "Error in line " << line << " near position " << column << ":\n" << message << "\n";
}

void PreprocessorVisitor::newLines(int32_t count)
{
    output.append(static_cast<size_t>(std::max(count, 0)), '\n');
}

// --- The walk --------------------------------------------------------------------

void PreprocessorVisitor::visit(ParseTreeNode* node)
{
    if (!node || failed)
        return;
    switch (node->getType())
    {
        case KindGroup: processGroup(static_cast<const Group&>(*node)); return;
        case KindTextSection: expandText(static_cast<const TextSection&>(*node)); return;
        case KindDefineDirective: define(static_cast<const DefineDirective&>(*node)); return;
        case KindUndefDirective: {
            const auto& undef = static_cast<const UndefDirective&>(*node);
            symbols.undefine(undef.name);
            newLines(undef.lineCount);
            return;
        }
        case KindIncludeDirective: {
            auto& include = static_cast<IncludeDirective&>(*node);
            visitIncludeDirective(&include);
            newLines(include.lineCount - 1); // the directive's further lines, if it was continued
            return;
        }
        case KindErrorDirective: {
            const auto& error = static_cast<const ErrorDirective&>(*node);
            std::string message = "#error";
            if (error.message)
                message.append(1, ' ').append(error.message->toString(preprocessorTerminals()));
            fail(message, error.line, error.column);
            return;
        }
        case KindUnknownDirective: {
            const auto& unknown = static_cast<const UnknownDirective&>(*node);
            fail("unknown directive " + quoted(unknown.directive), unknown.line, unknown.column);
            return;
        }
        case KindNullDirective: newLines(static_cast<const Statement&>(*node).lineCount); return;
        case KindConditionalSection: processConditional(static_cast<const ConditionalSection&>(*node)); return;
        default: return;
    }
}

void PreprocessorVisitor::processGroup(const Group& group)
{
    for (const auto& statement : group.statements)
    {
        if (failed)
            return;
        visit(statement.get());
    }
}

void PreprocessorVisitor::skipGroup(const Group* group)
{
    if (!group)
        return;
    for (const auto& statement : group->statements)
    {
        const auto* section = dynamic_cast<const ConditionalSection*>(statement.get());
        if (!section)
        {
            newLines(statement->lineCount);
            continue;
        }
        for (const auto& branch : section->branches)
        {
            newLines(branch->lineCount);
            skipGroup(branch->group.get());
        }
    }
}

void PreprocessorVisitor::processConditional(const ConditionalSection& section)
{
    bool taken = false;
    for (const auto& branch : section.branches)
    {
        newLines(branch->lineCount);
        if (branch->kind == ConditionalBranch::Endif)
            return;
        bool enter = false;
        if (!taken)
        {
            switch (branch->kind)
            {
                case ConditionalBranch::Ifdef: enter = symbols.lookup(branch->macroName) != nullptr; break;
                case ConditionalBranch::Ifndef: enter = symbols.lookup(branch->macroName) == nullptr; break;
                case ConditionalBranch::Else: enter = true; break;
                default:
                    if (!evaluate(*branch, enter))
                        return;
                    break;
            }
        }
        if (enter)
        {
            taken = true;
            if (branch->group)
                processGroup(*branch->group);
            if (failed)
                return;
        }
        else
        {
            skipGroup(branch->group.get());
        }
    }
}

void PreprocessorVisitor::define(const DefineDirective& directive)
{
    if (directive.name == "defined")
    {
        fail("'defined' cannot be a macro name", directive.line, directive.column);
        return;
    }
    for (size_t i = 0; i < directive.parameters.size(); ++i)
        if (std::find(directive.parameters.begin(), directive.parameters.begin() + static_cast<std::ptrdiff_t>(i),
                      directive.parameters[i])
            != directive.parameters.begin() + static_cast<std::ptrdiff_t>(i))
        {
            fail("parameter " + quoted(directive.parameters[i]) + " of macro " + quoted(directive.name)
                     + " given twice",
                 directive.line, directive.column);
            return;
        }
    // The definition outlives the tree: it takes copies of the tokens.
    std::unique_ptr<TokenList> replacement;
    if (directive.replacement)
    {
        replacement = std::make_unique<TokenList>();
        for (const auto& token : directive.replacement->tokens)
            replacement->tokens.push_back(token->clone());
    }
    symbols.define(directive.name, std::make_unique<PreprocessorSymbol>(std::move(replacement), directive.functionLike,
                                                                        directive.parameters));
    newLines(directive.lineCount);
}

bool PreprocessorVisitor::visitIncludeDirective(IncludeDirective* directive)
{
    if (!directive)
        return false;
    const std::filesystem::path name(directive->fileName);
    const bool leavesFolder =
        std::any_of(name.begin(), name.end(), [](const std::filesystem::path& part) { return part == ".."; });
    if (name.empty() || name.is_absolute() || name.has_root_name() || leavesFolder)
    {
        fail("cannot include \"" + directive->fileName + "\": only files beside the including file can be included",
             directive->line, directive->column);
        return false;
    }
    const std::string path = (std::filesystem::path(currentFile).parent_path() / name).lexically_normal().string();
    if (std::find(openFiles.begin(), openFiles.end(), path) != openFiles.end())
    {
        fail("cyclic include of \"" + directive->fileName + "\"", directive->line, directive->column);
        return false;
    }
    if (static_cast<int32_t>(openFiles.size()) > maxIncludeDepth)
    {
        fail("includes nested more than " + std::to_string(maxIncludeDepth) + " levels deep at \"" + directive->fileName
                 + "\"",
             directive->line, directive->column);
        return false;
    }

    std::error_code ignored;
    std::unique_ptr<ParseTreeNode> root;
    std::string parserLog;
    if (std::filesystem::is_regular_file(path, ignored))
    {
        try
        {
            PreprocessorParser parser(path);
            root = parser.parse();
            parserLog = parser.getLog();
        }
        catch (const std::bad_alloc&)
        {
            root.reset();
        }
    }
    if (!root)
    {
        fail("cannot include \"" + directive->fileName + "\""
                 + (parserLog.empty() ? std::string(": the file cannot be read") : ":\n" + parserLog),
             directive->line, directive->column);
        return false;
    }

    const std::string including = currentFile;
    currentFile = path;
    openFiles.push_back(path);
    process(root.get());
    openFiles.pop_back();
    currentFile = including;
    newLines(1); // the directive's own line
    return !failed;
}

// --- Macro expansion ------------------------------------------------------------------

PreprocessorVisitor::TokenSequence PreprocessorVisitor::tokensOf(const TokenList* list)
{
    TokenSequence tokens;
    if (!list)
        return tokens;
    tokens.reserve(list->tokens.size());
    for (const auto& token : list->tokens)
    {
        if (const auto* text = dynamic_cast<const TextToken*>(token.get()))
            tokens.push_back({token->id, text->value});
        else
            tokens.push_back({token->id, preprocessorTerminals().getTerminalName(token->id)});
    }
    return tokens;
}

PreprocessorVisitor::TokenSequence PreprocessorVisitor::tokenize(std::string_view text)
{
    TokenSequence tokens;
    for (size_t pos = 0; pos < text.size();)
    {
        int32_t ignored = 0;
        pos = skipSpace(text, pos, ignored);
        if (pos >= text.size())
            break;
        size_t length = identifierLength(text, pos);
        int32_t id = pt::Identifier;
        if (length == 0 && (length = numberLength(text, pos)) != 0)
            id = pt::Number;
        if (length == 0 && (id = punctuatorAt(text, pos, length)) == 0)
        {
            id = pt::Other;
            length = 1;
        }
        tokens.push_back({id, std::string(text.substr(pos, length))});
        pos += length;
    }
    return tokens;
}

bool PreprocessorVisitor::emit(PpToken token, TokenSequence& out, const Location& where)
{
    if (++expansionTokens > expansionLimit)
    {
        const std::string what = where.macro.empty() ? "the #if expression" : "macro " + quoted(where.macro);
        fail("the expansion of " + what + " grows past " + std::to_string(expansionLimit) + " tokens", where.line,
             where.column);
        return false;
    }
    out.push_back(std::move(token));
    return true;
}

bool PreprocessorVisitor::checkArgumentCount(const std::string& name, const PreprocessorSymbol& symbol,
                                             const std::vector<TokenSequence>& arguments, const Location& where)
{
    // "F()" passes one empty argument, which a macro without parameters takes.
    const bool noArguments = arguments.size() == 1 && arguments[0].empty();
    if (arguments.size() == symbol.parameters.size() || (symbol.parameters.empty() && noArguments))
        return true;
    fail("macro " + quoted(name) + " takes " + std::to_string(symbol.parameters.size()) + " arguments, "
             + std::to_string(noArguments ? 0 : arguments.size()) + " given",
         where.line, where.column);
    return false;
}

bool PreprocessorVisitor::expandMacro(const std::string& name, const PreprocessorSymbol& symbol,
                                      const std::vector<TokenSequence>& arguments, std::vector<std::string>& active,
                                      int32_t depth, TokenSequence& out, const Location& where)
{
    if (depth >= maxExpansionDepth)
    {
        fail("macros nested more than " + std::to_string(maxExpansionDepth) + " levels deep in the expansion of "
                 + quoted(where.macro.empty() ? name : where.macro),
             where.line, where.column);
        return false;
    }
    const TokenSequence* body = &symbol.body;
    TokenSequence substituted;
    if (symbol.functionLike)
    {
        // Each argument is expanded on its own before it takes the place of
        // its parameter.
        std::vector<TokenSequence> expanded(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i)
            if (!expandTokens(arguments[i], active, depth + 1, expanded[i], where))
                return false;
        for (const PpToken& token : symbol.body)
        {
            const auto parameter = token.id == pt::Identifier
                                       ? std::find(symbol.parameters.begin(), symbol.parameters.end(), token.text)
                                       : symbol.parameters.end();
            if (parameter == symbol.parameters.end())
            {
                if (!emit(token, substituted, where))
                    return false;
                continue;
            }
            const auto index = static_cast<size_t>(parameter - symbol.parameters.begin());
            if (index < expanded.size())
                for (const PpToken& argumentToken : expanded[index])
                    if (!emit(argumentToken, substituted, where))
                        return false;
        }
        body = &substituted;
    }
    // The result is scanned again, with the macro itself left alone.
    active.push_back(name);
    const bool done = expandTokens(*body, active, depth + 1, out, where);
    active.pop_back();
    return done;
}

bool PreprocessorVisitor::expandTokens(const TokenSequence& in, std::vector<std::string>& active, int32_t depth,
                                       TokenSequence& out, const Location& where)
{
    for (size_t i = 0; i < in.size(); ++i)
    {
        const PpToken& token = in[i];
        const PreprocessorSymbol* symbol = token.id == pt::Identifier ? symbols.lookup(token.text) : nullptr;
        if (symbol && std::find(active.begin(), active.end(), token.text) != active.end())
            symbol = nullptr; // not expanded inside its own expansion
        const bool call = symbol && symbol->functionLike && i + 1 < in.size() && in[i + 1].id == pt::LeftParen;
        if (!symbol || (symbol->functionLike && !call))
        {
            if (!emit(token, out, where))
                return false;
            continue;
        }
        std::vector<TokenSequence> arguments;
        if (call)
        {
            // The arguments up to the matching ")"; without one, the name stays as written.
            size_t close = i + 2;
            int32_t nesting = 0;
            arguments.emplace_back();
            for (; close < in.size(); ++close)
            {
                const int32_t id = in[close].id;
                if (id == pt::RightParen && nesting == 0)
                    break;
                if (id == pt::Comma && nesting == 0)
                {
                    arguments.emplace_back();
                    continue;
                }
                nesting += id == pt::LeftParen ? 1 : id == pt::RightParen ? -1 : 0;
                arguments.back().push_back(in[close]);
            }
            if (close >= in.size())
            {
                if (!emit(token, out, where))
                    return false;
                continue;
            }
            if (!checkArgumentCount(token.text, *symbol, arguments, where))
                return false;
            i = close;
        }
        if (!expandMacro(token.text, *symbol, arguments, active, depth, out, where))
            return false;
    }
    return true;
}

void PreprocessorVisitor::writeReplacement(const TokenSequence& tokens, char next)
{
    std::string text;
    for (const PpToken& token : tokens)
    {
        if (!text.empty())
            text += ' ';
        text += token.text;
    }
    // A replacement is a token of its own: it must not run into its neighbours.
    const char before = output.empty() ? '\0' : output.back();
    if (glue(before, text.empty() ? next : text.front()))
        output += ' ';
    output += text;
    if (!text.empty() && glue(text.back(), next))
        output += ' ';
}

void PreprocessorVisitor::expandText(const TextSection& section)
{
    const std::string_view text = section.text;
    if (symbols.isEmpty())
    {
        output.append(text);
        return;
    }
    int32_t line = section.line;
    size_t lineStart = 0;
    auto copy = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (text[i] == '\n')
            {
                ++line;
                lineStart = i + 1;
            }
        output.append(text.substr(from, to - from));
    };

    for (size_t pos = 0; pos < text.size() && !failed;)
    {
        if (const size_t comment = commentLength(text, pos))
        {
            copy(pos, pos + comment);
            pos += comment;
            continue;
        }
        if (const size_t number = numberLength(text, pos))
        {
            copy(pos, pos + number);
            pos += number;
            continue;
        }
        const size_t length = identifierLength(text, pos);
        if (length == 0)
        {
            copy(pos, pos + 1);
            ++pos;
            continue;
        }
        const std::string name(text.substr(pos, length));
        const PreprocessorSymbol* symbol = symbols.lookup(name);
        if (!symbol)
        {
            copy(pos, pos + length);
            pos += length;
            continue;
        }
        const Location where{line, static_cast<int32_t>(pos - lineStart) + 1, name};
        size_t end = pos + length;
        int32_t newlines = 0;
        std::vector<TokenSequence> arguments;
        if (symbol->functionLike)
        {
            const size_t open = skipSpace(text, end, newlines);
            if (open >= text.size() || text[open] != '(')
            {
                // A function-like macro's name without arguments stays as written.
                copy(pos, end);
                pos = end;
                continue;
            }
            // The arguments up to the matching ")", split at the commas outside parentheses.
            size_t at = open + 1;
            size_t argumentStart = at;
            int32_t nesting = 0;
            bool closed = false;
            std::vector<std::string_view> pieces;
            while (at < text.size())
            {
                if (const size_t comment = commentLength(text, at))
                {
                    newlines += static_cast<int32_t>(
                        std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                   text.begin() + static_cast<std::ptrdiff_t>(at + comment), '\n'));
                    at += comment;
                    continue;
                }
                const char c = text[at];
                if (c == '\n')
                    ++newlines;
                if (c == '(')
                    ++nesting;
                if ((c == ')' && nesting == 0) || (c == ',' && nesting == 0))
                {
                    pieces.push_back(text.substr(argumentStart, at - argumentStart));
                    argumentStart = at + 1;
                    if (c == ')')
                    {
                        closed = true;
                        ++at;
                        break;
                    }
                }
                else if (c == ')')
                {
                    --nesting;
                }
                ++at;
            }
            if (!closed)
            {
                fail("unterminated argument list of macro " + quoted(name), where.line, where.column);
                return;
            }
            for (std::string_view piece : pieces)
                arguments.push_back(tokenize(piece));
            if (!checkArgumentCount(name, *symbol, arguments, where))
                return;
            end = at;
        }

        TokenSequence replacement;
        std::vector<std::string> active;
        if (!expandMacro(name, *symbol, arguments, active, 0, replacement, where))
            return;
        writeReplacement(replacement, end < text.size() ? text[end] : '\0');
        // The lines the call took stay lines of the output.
        for (size_t i = pos; i < end; ++i)
            if (text[i] == '\n')
            {
                ++line;
                lineStart = i + 1;
            }
        newLines(newlines);
        pos = end;
    }
}

// --- #if and #elif -------------------------------------------------------------------

bool PreprocessorVisitor::evaluate(const ConditionalBranch& branch, bool& value)
{
    const Location where{branch.line, branch.column, std::string()};
    const TokenSequence written = tokensOf(branch.condition.get());

    // `defined X` and `defined(X)` are read before any macro is expanded.
    TokenSequence resolved;
    for (size_t i = 0; i < written.size(); ++i)
    {
        if (written[i].id != pt::Identifier || written[i].text != "defined")
        {
            resolved.push_back(written[i]);
            continue;
        }
        const bool parenthesized = i + 1 < written.size() && written[i + 1].id == pt::LeftParen;
        const size_t nameAt = parenthesized ? i + 2 : i + 1;
        const bool named = nameAt < written.size() && written[nameAt].id == pt::Identifier;
        if (!named || (parenthesized && (nameAt + 1 >= written.size() || written[nameAt + 1].id != pt::RightParen)))
        {
            fail("#if: 'defined' needs a macro name", where.line, where.column);
            return false;
        }
        resolved.push_back({pt::Number, symbols.lookup(written[nameAt].text) ? "1" : "0"});
        i = parenthesized ? nameAt + 1 : nameAt;
    }

    TokenSequence expanded;
    std::vector<std::string> active;
    if (!expandTokens(resolved, active, 0, expanded, where))
        return false;
    int64_t result = 0;
    std::string error;
    if (!evaluateExpression(expanded, result, error, maxExpressionDepth))
    {
        fail("#if: " + error, where.line, where.column);
        return false;
    }
    value = result != 0;
    return true;
}

} // namespace kglsl
