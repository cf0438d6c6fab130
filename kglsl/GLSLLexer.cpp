#include <kglsl/GLSLLexer.h>

#include <kglsl/TerminalsMap.h>

#include <stdexcept>

namespace kglsl
{

namespace t = glsl::terminal;

GLSLLexer::GLSLLexer(const std::string& fileName, const TokenMap& keywordTokens, TokenMap* typeNames)
    : Lexer(fileName, keywordTokens), typeNames(typeNames)
{
    registerBuiltinTypeNames();
}

GLSLLexer::GLSLLexer(std::istream& stream, const TokenMap& keywordTokens, TokenMap* typeNames)
    : Lexer(stream, keywordTokens), typeNames(typeNames)
{
    registerBuiltinTypeNames();
}

void GLSLLexer::registerBuiltinTypeNames()
{
    if (!typeNames)
        return;
    for (const std::string& name : builtinStructTypeNames())
        typeNames->try_emplace(name, t::TypeName, name);
}

std::unique_ptr<Token> GLSLLexer::nextToken()
{
    try
    {
        for (;;)
        {
            if (auto token = scanToken())
                return token;
        }
    }
    catch (const std::runtime_error&)
    {
        return nullptr; // the base scanner found no character left
    }
}

std::unique_ptr<Token> GLSLLexer::makeAnnotationToken(const std::string& /*text*/, bool /*leading*/)
{
    return nullptr;
}

std::unique_ptr<Token> GLSLLexer::readNumberToken()
{
    auto number = readNumber(t::Unknown);
    if (!number)
        return nullptr;
    switch (number->constantKind)
    {
        case ConstantToken::Unsigned: number->id = t::UintConstant; break;
        case ConstantToken::Floating: number->id = t::FloatConstant; break;
        default: number->id = t::IntConstant; break;
    }
    return number;
}

std::unique_ptr<Token> GLSLLexer::scanWord()
{
    std::unique_ptr<Token> word = readIdentifier(t::Identifier);
    if (!word)
        return nullptr;
    const std::string& text = static_cast<StringGenericToken&>(*word).value;
    if (auto keyword = keywordTokens.find(text); keyword != keywordTokens.end())
        return keyword->second.clone();
    if (typeNames)
    {
        if (auto type = typeNames->find(text); type != typeNames->end())
            return type->second.clone();
    }
    return word;
}

std::unique_ptr<Token> GLSLLexer::finish(std::unique_ptr<Token> token, int32_t tokenLine, int32_t tokenColumn)
{
    if (!token)
        return nullptr;
    if (token->id == t::Identifier)
    {
        if (previousTerminal == t::Dot)
            token->id = t::FieldSelection;
        if ((previousTerminal == t::Struct || previousTerminal == t::Interface) && typeNames)
        {
            const std::string& name = static_cast<StringGenericToken&>(*token).value;
            typeNames->try_emplace(name, t::TypeName, name);
        }
    }
    token->line = tokenLine;
    token->column = tokenColumn;
    previousTerminal = token->id;
    return token;
}

std::unique_ptr<Token> GLSLLexer::scanToken()
{
    switch (commentMode)
    {
        case BlockAnnotation: {
            std::string text;
            for (;;)
            {
                const char c = readChar();
                if (c == '*' && peekChar() == '/')
                    break;
                text += c;
            }
            readChar(); // the '/'
            commentMode = NoComment;
            return makeAnnotationToken(text, true);
        }
        case LineAnnotation: {
            std::string text;
            for (;;)
            {
                const char c = readChar();
                if (isNewline(c))
                    break;
                text += c;
            }
            commentMode = NoComment;
            return makeAnnotationToken(text, previousTerminal != t::Semicolon);
        }
        case BlockComment:
            for (;;)
            {
                if (readChar() == '*' && peekChar() == '/')
                    break;
            }
            readChar(); // the '/'
            commentMode = NoComment;
            break; // on as in mode 0 within the same step
        case LineComment:
            while (!isNewline(readChar()))
            {
            }
            commentMode = NoComment;
            return nullptr;
        default: break;
    }

    // Mode 0: skip blanks and NUL characters.
    char c;
    for (;;)
    {
        c = readChar();
        if (isWhitespace(c) || c == '\0')
        {
            if (isNewline(c) && previousTerminal == t::Semicolon)
                previousTerminal = -1;
            continue;
        }
        break;
    }
    const int32_t tokenLine = line;
    const int32_t tokenColumn = column;
    auto punctuator = [&](int32_t id) { return finish(std::make_unique<Token>(id, 0, 0), tokenLine, tokenColumn); };

    switch (c)
    {
        case '!': return punctuator(matchChar('=') ? t::NeOp : t::Bang);
        case '%': return punctuator(matchChar('=') ? t::ModAssign : t::Percent);
        case '&':
            if (matchChar('&'))
                return punctuator(t::AndOp);
            return punctuator(matchChar('=') ? t::AndAssign : t::Ampersand);
        case '(': return punctuator(t::LeftParen);
        case ')': return punctuator(t::RightParen);
        case '*': return punctuator(matchChar('=') ? t::MulAssign : t::Star);
        case '+':
            if (matchChar('+'))
                return punctuator(t::IncOp);
            return punctuator(matchChar('=') ? t::AddAssign : t::Plus);
        case ',': return punctuator(t::Comma);
        case '-':
            if (matchChar('-'))
                return punctuator(t::DecOp);
            return punctuator(matchChar('=') ? t::SubAssign : t::Dash);
        case '.':
            if (isDigit(peekChar()))
                return finish(readNumberToken(), tokenLine, tokenColumn);
            return punctuator(t::Dot);
        case '/':
            if (matchChar('/'))
            {
                commentMode = matchChar('$') ? LineAnnotation : LineComment;
                return nullptr;
            }
            if (matchChar('*'))
            {
                commentMode = matchChar('$') ? BlockAnnotation : BlockComment;
                return nullptr;
            }
            return punctuator(matchChar('=') ? t::DivAssign : t::Slash);
        case ':': return punctuator(t::Colon);
        case ';': return punctuator(t::Semicolon);
        case '<':
            if (matchChar('='))
                return punctuator(t::LeOp);
            if (matchChar('<'))
                return punctuator(matchChar('=') ? t::LeftAssign : t::LeftOp);
            return punctuator(t::LeftAngle);
        case '=': return punctuator(matchChar('=') ? t::EqOp : t::Equal);
        case '>':
            if (matchChar('='))
                return punctuator(t::GeOp);
            if (matchChar('>'))
                return punctuator(matchChar('=') ? t::RightAssign : t::RightOp);
            return punctuator(t::RightAngle);
        case '?': return punctuator(t::Question);
        case '[': return punctuator(t::LeftBracket);
        case ']': return punctuator(t::RightBracket);
        case '^':
            if (matchChar('^'))
                return punctuator(t::XorOp);
            return punctuator(matchChar('=') ? t::XorAssign : t::Caret);
        case '{': return punctuator(t::LeftBrace);
        case '|':
            if (matchChar('|'))
                return punctuator(t::OrOp);
            return punctuator(matchChar('=') ? t::OrAssign : t::VerticalBar);
        case '}': return punctuator(t::RightBrace);
        case '~': return punctuator(t::Tilde);
        default: break;
    }
    if (isDigit(c))
        return finish(readNumberToken(), tokenLine, tokenColumn);
    if (isLetterOrUnderscore(c))
        return finish(scanWord(), tokenLine, tokenColumn);
    return finish(std::make_unique<StringGenericToken>(t::Unknown, std::string(1, c)), tokenLine, tokenColumn);
}

} // namespace kglsl
