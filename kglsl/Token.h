// Tokens of the shader dialect and of the preprocessor.
//
// Every token carries its terminal id and the line and column of its first
// character; tokens made in code carry line 0 and column 0. Tokens are single
// heap objects held through std::unique_ptr; `clone` returns an object of the
// same dynamic class. Syntax-tree nodes keep their own clones of the tokens
// they are given.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace kglsl
{

class Token
{
public:
    Token(int32_t id, int32_t line, int32_t column) : id(id), line(line), column(column) {}
    virtual ~Token() = default;

    // A new token of the same class with equal fields.
    virtual std::unique_ptr<Token> clone() const { return std::unique_ptr<Token>(new Token(*this)); }
    // "<ID = 33>" for a plain token.
    virtual std::string toString() const;

    // Tokens compare by id only.
    bool operator==(const Token& other) const { return id == other.id; }
    bool operator!=(const Token& other) const { return id != other.id; }

    int32_t id;     // terminal id; the lexer may change it after creation
    int32_t line;   // 1-based source line of the first character, 0 when made in code
    int32_t column; // column of the first character, 0 when made in code

protected:
    Token(const Token&) = default;
    Token& operator=(const Token&) = default;
};

// A token with a value; the system uses it with std::string only.
template <class T>
class GenericToken : public Token
{
public:
    GenericToken(int32_t id, T value) : Token(id, 0, 0), value(std::move(value)) {}

    std::unique_ptr<Token> clone() const override { return std::unique_ptr<Token>(new GenericToken(*this)); }
    // "<abc, ID = 142>"
    std::string toString() const override
    {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << '<' << value << ", ID = " << id << '>';
        return out.str();
    }

    T value;

protected:
    GenericToken(const GenericToken&) = default;
    GenericToken& operator=(const GenericToken&) = default;
};

// The string-valued token class that reportError and the printers test for.
using TextToken = GenericToken<std::string>;

// Identifier, type-name, field-selection and keyword tokens, the prototypes of
// the keyword and type-name maps, name tokens of the syntax tree, and the
// one-character token (terminal 152) for a character that begins no token.
class StringGenericToken : public TextToken
{
public:
    StringGenericToken(int32_t id, std::string text) : TextToken(id, std::move(text)) {}
    StringGenericToken(const StringGenericToken&) = default;
    StringGenericToken& operator=(const StringGenericToken&) = default;

    std::unique_ptr<Token> clone() const override { return std::make_unique<StringGenericToken>(*this); }
};

// A numeric literal; `value` is its text as written (prefix and suffix included).
class ConstantToken : public TextToken
{
public:
    enum Kind : int32_t
    {
        Integer = 0,
        Unsigned = 1,
        Floating = 2
    };
    enum Radix : int32_t
    {
        Octal = 0,
        Decimal = 1,
        Hexadecimal = 2
    };

    // A literal as scanned: its text, kind and radix.
    ConstantToken(int32_t id, std::string text, int32_t constantKind = Integer, int32_t radix = Decimal)
        : TextToken(id, std::move(text)), constantKind(constantKind), radix(radix)
    {
    }
    // A floating-point literal made in code: "0.0" for 0, "1.0" for 1,
    // otherwise realText ("0.500000000"); kind 2, radix 1.
    ConstantToken(int32_t id, float number);
    ConstantToken(const ConstantToken&) = default;
    ConstantToken& operator=(const ConstantToken&) = default;

    std::unique_ptr<Token> clone() const override { return std::make_unique<ConstantToken>(*this); }

    int32_t constantKind; // 0 integer, 1 unsigned integer, 2 floating point
    int32_t radix;        // 0 octal, 1 decimal, 2 hexadecimal
};

// The class declarations expect for their annotations (terminals 149 and 150).
// Nothing in the system creates one: the dialect lexer drops annotations. Its
// layout is the implementer's choice: the annotation text as value.
class AnnotationToken : public TextToken
{
public:
    AnnotationToken(int32_t id, std::string text) : TextToken(id, std::move(text)) {}
    AnnotationToken(const AnnotationToken&) = default;
    AnnotationToken& operator=(const AnnotationToken&) = default;

    std::unique_ptr<Token> clone() const override { return std::make_unique<AnnotationToken>(*this); }
};

// The text of a real number in generated GLSL, signatures and instance keys:
// fixed-point with 9 digits after the point ("0.250000000") wherever that
// text reads back as the same single-precision float, which is what GLSL
// makes of it; otherwise the shortest exponent form that does ("1e-10",
// "1.2345678e-05"), so that small values keep their value and two keys
// differing only in them stay apart. Independent of the C locale. Values
// beyond the float range, infinities and NaN keep the fixed-point text.
std::string realText(double value);

// Clone a token keeping its static class (clone preserves the dynamic class,
// which is T or derived from T).
template <class T>
std::unique_ptr<T> cloneToken(const T& token)
{
    return std::unique_ptr<T>(static_cast<T*>(token.clone().release()));
}
template <class T>
std::unique_ptr<T> cloneToken(const T* token)
{
    return token ? cloneToken(*token) : nullptr;
}

// Ordered map from a word (compared byte by byte) to a prototype token held by
// value: the keyword map of a terminal vocabulary and the type-name map of a
// shader library (`typeNameTokens`) have this type.
using TokenMap = std::map<std::string, StringGenericToken>;

} // namespace kglsl
