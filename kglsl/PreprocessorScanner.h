// Character classes and token shapes of the preprocessor, shared by its lexer
// (directive lines) and by macro expansion (text and macro arguments).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kglsl::preprocessing
{

// A token of macro expansion and #if evaluation: its terminal id and its text
// (the spelling of an operator).
struct PpToken
{
    int32_t id;
    std::string text;
};
using TokenSequence = std::vector<PpToken>;

inline bool isIdentifierStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || isDigit(c);
}

inline bool isHorizontalSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the identifier at `pos`, 0 when none starts there.
size_t identifierLength(std::string_view text, size_t pos);

// The length of the number at `pos`, 0 when none starts there. A number
// starts with a digit, or a '.' followed by a digit, and goes on over letters,
// digits, '_' and '.', and over a sign after an exponent letter, so that
// "1.5e-3" and "0x1Fu" are single tokens.
size_t numberLength(std::string_view text, size_t pos);

// The longest operator or punctuation mark at `pos`: its terminal id, with
// its length in `length`; 0 when none starts there.
int32_t punctuatorAt(std::string_view text, size_t pos, size_t& length);

// The length of the comment at `pos`: "//" to the end of its line (the line
// break not included) or "/*" to the first "*/" (or to the end of the text).
// 0 when no comment starts there.
size_t commentLength(std::string_view text, size_t pos);

} // namespace kglsl::preprocessing
