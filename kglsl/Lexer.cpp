#include <kglsl/Lexer.h>

#include <fstream>
#include <new>
#include <stdexcept>

namespace kglsl
{

Lexer::Lexer(const std::string& fileName, const TokenMap& keywordTokens)
    : stream(nullptr), sourceName(fileName), keywordTokens(keywordTokens), ownsStream(true)
{
    auto file = std::make_unique<std::ifstream>(fileName, std::ios::in | std::ios::binary);
    if (!file->is_open() || file->fail())
        throw std::bad_alloc();
    stream = file.release();
    positionAtStart();
}

Lexer::Lexer(std::istream& input, const TokenMap& keywordTokens)
    : stream(&input), sourceName("[stream]"), keywordTokens(keywordTokens), ownsStream(false)
{
    if (input.fail())
        throw std::bad_alloc();
    positionAtStart();
}

Lexer::~Lexer()
{
    if (ownsStream)
    {
        if (auto* file = dynamic_cast<std::ifstream*>(stream))
            file->close();
        delete stream;
    }
    stream = nullptr;
}

void Lexer::positionAtStart()
{
    stream->seekg(0, std::ios::beg);
    // A stream that cannot seek (a pipe) is read from where it stands.
    if (stream->fail() && !stream->bad())
        stream->clear();
}

void Lexer::reset()
{
    stream->clear();
    positionAtStart();
    line = 1;
    column = 0;
    currentChar = 0;
}

char Lexer::readChar()
{
    ++column;
    const auto c = stream->get();
    if (c == std::istream::traits_type::eof())
    {
        currentChar = 0;
        throw std::runtime_error("Lexer::readChar(): No more characters to read from the stream!");
    }
    currentChar = static_cast<char>(c);
    if (currentChar == '\n')
    {
        ++line;
        column = 1;
    }
    return currentChar;
}

char Lexer::peekChar()
{
    // First look at the end: 0xFF (EOF as a byte); later looks: 0, the stream
    // having failed.
    if (!stream->good())
    {
        stream->setstate(std::ios::failbit);
        return 0;
    }
    const auto c = stream->peek();
    if (c == std::istream::traits_type::eof())
        return static_cast<char>(0xFF);
    return static_cast<char>(c);
}

bool Lexer::matchChar(char expected)
{
    const char savedChar = currentChar;
    const int32_t savedLine = line;
    const int32_t savedColumn = column;
    if (readChar() == expected)
        return true;
    stream->unget();
    currentChar = savedChar;
    line = savedLine;
    column = savedColumn;
    return false;
}

bool Lexer::isLetterOrUnderscore(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool Lexer::isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool Lexer::isHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool Lexer::isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

bool Lexer::isNewline(char c)
{
    return c == '\n' || c == '\r';
}

bool Lexer::isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\n' || c == '\r';
}

std::unique_ptr<StringGenericToken> Lexer::readIdentifier(int32_t id)
{
    if (!isLetterOrUnderscore(currentChar))
        return nullptr;
    std::string word(1, currentChar);
    for (;;)
    {
        const char next = peekChar();
        if (!isLetterOrUnderscore(next) && !isDigit(next))
            break;
        word += readChar();
    }
    return std::make_unique<StringGenericToken>(id, std::move(word));
}

// The scanning rules, step by step. Each step examines currentChar;
// every step that goes on reads one more character, so the scan ends at the
// latest at the end of the input (where readChar throws).
std::unique_ptr<ConstantToken> Lexer::readNumber(int32_t id)
{
    std::string text;
    int32_t radix = ConstantToken::Decimal;
    int32_t kind = ConstantToken::Integer;
    bool exponent = false;
    bool firstStep = true;
    auto passesDigitTest = [&radix](char c) {
        if (radix == ConstantToken::Hexadecimal)
            return isHexDigit(c);
        if (radix == ConstantToken::Octal)
            return isOctalDigit(c);
        return isDigit(c);
    };

    for (;;)
    {
        const char c = currentChar;
        if (passesDigitTest(c))
        {
            // (1) a digit of the radix.
            text += c;
            if (firstStep && c == '0')
            {
                const char next = peekChar();
                if (next == 'x' || next == 'X')
                {
                    text += readChar();
                    radix = ConstantToken::Hexadecimal;
                }
                else if (next == '.')
                {
                    kind = ConstantToken::Floating;
                }
                else
                {
                    radix = ConstantToken::Octal;
                }
            }
            firstStep = false;

            const char next = peekChar();
            if ((next == 'u' || next == 'U') && kind == ConstantToken::Integer)
            {
                text += readChar();
                kind = ConstantToken::Unsigned;
                break;
            }
            if ((next == 'f' || next == 'F') && radix != ConstantToken::Hexadecimal && kind == ConstantToken::Floating)
            {
                text += readChar();
                break;
            }
            if (next == '.')
            {
                if (radix == ConstantToken::Decimal)
                {
                    kind = ConstantToken::Floating;
                    text += readChar();
                    if (!isDigit(peekChar()))
                        break;
                    readChar(); // the digit, for the next step
                    continue;
                }
                readChar(); // hexadecimal or octal: the '.' is dropped
                break;
            }
            if ((next == 'e' || next == 'E') && radix != ConstantToken::Hexadecimal)
            {
                kind = ConstantToken::Floating;
                exponent = true;
                text += readChar();
                readChar(); // whatever follows the exponent mark, for the next step
                continue;
            }
            if (passesDigitTest(next))
            {
                readChar();
                continue;
            }
            break; // the next character stays unread
        }

        // (2) currentChar fails the digit test.
        if (c == 'f' && kind == ConstantToken::Floating)
        {
            text += c;
        }
        else if (c == '.' && radix == ConstantToken::Decimal)
        {
            if (!(firstStep && !isDigit(peekChar())))
            {
                text += c;
                kind = ConstantToken::Floating;
            }
        }
        else if ((c == '+' || c == '-') && exponent)
        {
            text += c;
        }
        else
        {
            break; // this character, already read, is not part of the number
        }
        firstStep = false;
        readChar();
    }

    if (text.empty())
        return nullptr;
    return std::make_unique<ConstantToken>(id, std::move(text), kind, radix);
}

} // namespace kglsl
