#include <kglsl/PreprocessorLexer.h>

#include <kglsl/PreprocessorGrammarSymbols.h>
#include <kglsl/PreprocessorScanner.h>

#include <iterator>

namespace kglsl
{

namespace pt = preprocessor::terminal;
using namespace preprocessing;

PreprocessorLexer::PreprocessorLexer(std::istream& stream, const TokenMap& keywordTokens, int32_t firstLine)
    : Lexer(stream, keywordTokens), currentLine(firstLine)
{
}

PreprocessorLexer::PreprocessorLexer(const std::string& fileName, const TokenMap& keywordTokens)
    : Lexer(fileName, keywordTokens)
{
}

PreprocessorLexer::~PreprocessorLexer() = default;

void PreprocessorLexer::load()
{
    loaded = true;
    buffer.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
}

std::unique_ptr<Token> PreprocessorLexer::nextToken()
{
    if (pending.empty() && !finished)
    {
        if (!loaded)
            load();
        if (pos >= buffer.size())
        {
            push(std::make_unique<Token>(pt::EndOfFile, 0, 0), currentLine, columnAt(pos));
            finished = true;
        }
        else if (directiveStartsHere())
        {
            readDirective();
        }
        else
        {
            readText();
        }
    }
    if (pending.empty())
        return nullptr;
    std::unique_ptr<Token> token = std::move(pending.front());
    pending.pop_front();
    return token;
}

void PreprocessorLexer::push(std::unique_ptr<Token> token, int32_t tokenLine, int32_t tokenColumn)
{
    token->line = tokenLine;
    token->column = tokenColumn;
    pending.push_back(std::move(token));
}

void PreprocessorLexer::newLine()
{
    ++currentLine;
    lineStart = pos;
}

bool PreprocessorLexer::directiveStartsHere() const
{
    // Called at the start of a line only. A line inside a block comment is
    // text, whatever it begins with.
    if (inBlockComment)
        return false;
    size_t at = pos;
    while (at < buffer.size() && isHorizontalSpace(buffer[at]))
        ++at;
    return at < buffer.size() && buffer[at] == '#';
}

void PreprocessorLexer::readText()
{
    const size_t start = pos;
    const int32_t startLine = currentLine;
    for (bool firstLine = true; pos < buffer.size(); firstLine = false)
    {
        if (!firstLine && directiveStartsHere())
            break;
        while (pos < buffer.size())
        {
            const char c = buffer[pos];
            const char next = pos + 1 < buffer.size() ? buffer[pos + 1] : '\0';
            if (inBlockComment)
            {
                if (c == '*' && next == '/')
                {
                    inBlockComment = false;
                    pos += 2;
                    continue;
                }
            }
            else if (c == '/' && next == '/')
            {
                pos += commentLength(buffer, pos);
                continue;
            }
            else if (c == '/' && next == '*')
            {
                inBlockComment = true;
                pos += 2;
                continue;
            }
            ++pos;
            if (c == '\n')
            {
                newLine();
                break;
            }
        }
    }
    push(std::make_unique<TextToken>(pt::Text, buffer.substr(start, pos - start)), startLine, 1);
}

void PreprocessorLexer::skipDirectiveSpace()
{
    while (pos < buffer.size())
    {
        const char c = buffer[pos];
        if (isHorizontalSpace(c))
        {
            ++pos;
            continue;
        }
        if (c == '\\')
        {
            // A backslash at the end of the line joins the next one.
            size_t after = pos + 1;
            while (after < buffer.size() && buffer[after] == '\r')
                ++after;
            if (after < buffer.size() && buffer[after] == '\n')
            {
                pos = after + 1;
                newLine();
                continue;
            }
            return;
        }
        if (c == '/' && pos + 1 < buffer.size() && buffer[pos + 1] == '*')
        {
            // A block comment counts as a blank; the directive goes on after it.
            const size_t end = pos + commentLength(buffer, pos);
            while (pos < end)
                if (buffer[pos++] == '\n')
                    newLine();
            continue;
        }
        if (c == '/' && pos + 1 < buffer.size() && buffer[pos + 1] == '/')
        {
            pos += commentLength(buffer, pos);
            continue;
        }
        return;
    }
}

void PreprocessorLexer::readDirective()
{
    while (isHorizontalSpace(buffer[pos]))
        ++pos;
    const int32_t directiveLine = currentLine;
    const int32_t directiveColumn = columnAt(pos);
    ++pos; // the '#'
    skipDirectiveSpace();

    bool isDefine = false;
    if (pos >= buffer.size() || buffer[pos] == '\n')
    {
        auto nullDirective = keywordTokens.find("#");
        if (nullDirective != keywordTokens.end())
            push(nullDirective->second.clone(), directiveLine, directiveColumn);
        else
            push(std::make_unique<StringGenericToken>(pt::UnknownDirective, "#"), directiveLine, directiveColumn);
    }
    else if (const size_t length = identifierLength(buffer, pos))
    {
        std::string directive(1, '#');
        directive.append(buffer, pos, length);
        pos += length;
        if (auto keyword = keywordTokens.find(directive); keyword != keywordTokens.end())
        {
            isDefine = keyword->second.id == pt::Define;
            push(keyword->second.clone(), directiveLine, directiveColumn);
        }
        else
        {
            push(std::make_unique<StringGenericToken>(pt::UnknownDirective, directive), directiveLine, directiveColumn);
        }
    }
    else
    {
        const char written[] = {'#', buffer[pos], '\0'};
        push(std::make_unique<StringGenericToken>(pt::UnknownDirective, written), directiveLine, directiveColumn);
        ++pos;
    }

    for (bool first = true;; first = false)
    {
        skipDirectiveSpace();
        const int32_t column = columnAt(pos);
        if (pos >= buffer.size())
        {
            push(std::make_unique<Token>(pt::Newline, 0, 0), currentLine, column);
            return;
        }
        const char c = buffer[pos];
        if (c == '\n')
        {
            push(std::make_unique<Token>(pt::Newline, 0, 0), currentLine, column);
            ++pos;
            newLine();
            return;
        }
        if (const size_t length = identifierLength(buffer, pos))
        {
            // The name of a function-like macro is written directly before "(".
            const bool function = isDefine && first && pos + length < buffer.size() && buffer[pos + length] == '(';
            push(std::make_unique<StringGenericToken>(function ? pt::MacroFunction : pt::Identifier,
                                                      buffer.substr(pos, length)),
                 currentLine, column);
            pos += length;
            continue;
        }
        if (const size_t length = numberLength(buffer, pos))
        {
            push(std::make_unique<TextToken>(pt::Number, buffer.substr(pos, length)), currentLine, column);
            pos += length;
            continue;
        }
        if (c == '"')
        {
            const size_t close = buffer.find_first_of("\"\n", pos + 1);
            if (close != std::string::npos && buffer[close] == '"')
            {
                push(std::make_unique<TextToken>(pt::String, buffer.substr(pos, close + 1 - pos)), currentLine, column);
                pos = close + 1;
                continue;
            }
        }
        size_t length = 0;
        if (const int32_t punctuator = punctuatorAt(buffer, pos, length))
        {
            push(std::make_unique<Token>(punctuator, 0, 0), currentLine, column);
            pos += length;
            continue;
        }
        push(std::make_unique<TextToken>(pt::Other, std::string(1, c)), currentLine, column);
        ++pos;
    }
}

} // namespace kglsl
