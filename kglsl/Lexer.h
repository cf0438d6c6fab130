// The character-level scanner base of the dialect lexer and of the
// preprocessor's lexer.
//
// Line and column counting: every character read adds 1 to the
// column; a line feed then adds 1 to the line and sets the column to 1. So the
// first character of the input lies at column 1 and the first character after a
// line feed at column 2. A carriage return is an ordinary character for the
// counts.
//
// End of input is signalled by `readChar` throwing std::runtime_error with the
// text "Lexer::readChar(): No more characters to read from the stream!"; the
// subclass's `nextToken` turns it into a null token.
#pragma once

#include <kglsl/Token.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace kglsl
{

class Lexer
{
public:
    // Opens the named file for reading in binary mode (no newline translation)
    // and owns the stream. Throws std::bad_alloc when the file does not open.
    Lexer(const std::string& fileName, const TokenMap& keywordTokens);
    // Reads the given stream, which must outlive the lexer; sourceName is
    // "[stream]". Throws std::bad_alloc when the stream is in a failed or bad
    // state. The stream is positioned at its start.
    Lexer(std::istream& stream, const TokenMap& keywordTokens);
    virtual ~Lexer();

    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // Rewinds the stream and sets line 1, column 0, currentChar 0. A subclass's
    // own state is not touched.
    virtual void reset();
    // The next token, owned by the caller, or null at the end of the input.
    virtual std::unique_ptr<Token> nextToken() = 0;

    // Reads one byte into currentChar and adds 1 to column (also when the read
    // fails). At the end of the input: currentChar 0 and std::runtime_error.
    char readChar();
    // The next byte without consuming it; at the end of the input 0xFF on the
    // first look and 0 on later looks. Neither passes any character test.
    char peekChar();
    // Reads the next character; when it equals `expected` it stays consumed and
    // the result is true, otherwise the stream, currentChar, line and column
    // step back and the result is false. Throws at the end of the input.
    bool matchChar(char expected);

    static bool isLetterOrUnderscore(char c); // A-Z a-z _
    static bool isDigit(char c);              // 0-9
    static bool isHexDigit(char c);           // 0-9 A-F a-f
    static bool isOctalDigit(char c);         // 0-7
    static bool isNewline(char c);            // LF, CR
    static bool isWhitespace(char c);         // space, HT, VT, FF, LF, CR

    // The word that starts with currentChar (letters, digits, '_'), or null when
    // currentChar is no letter or '_'. The character after the word stays unread.
    // Line and column of the token are 0, for the caller to set.
    std::unique_ptr<StringGenericToken> readIdentifier(int32_t id);
    // The numeric literal that starts with currentChar (a digit, or '.' followed
    // by a digit), with its kind and radix; null for an empty text. See the
    // definition for the exact scanning rules and their quirks (1f gives 1;
    // 0x1.5 gives 0x1 and drops the '.'). Line and column are 0.
    std::unique_ptr<ConstantToken> readNumber(int32_t id);

    std::istream* stream;
    std::string sourceName; // the file name, or "[stream]"
    char currentChar = 0;   // the character read last, 0 at the start
    TokenMap keywordTokens; // the lexer's own copy of the keyword map
    int32_t line = 1;
    int32_t column = 0;
    bool ownsStream;

private:
    void positionAtStart();
};

} // namespace kglsl
