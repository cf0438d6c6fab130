// The character scanner base.
#include <kglsl/Lexer.h>
#include <kglsl/TerminalsMap.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kglsl;

namespace
{

// The base with a trivial token reader, to reach its scanning operations.
class PlainLexer : public Lexer
{
public:
    using Lexer::Lexer;
    std::unique_ptr<Token> nextToken() override { return nullptr; }
};

struct Fixture
{
    explicit Fixture(const std::string& text) : stream(text), lexer(stream, TokenMap{}) {}
    std::istringstream stream;
    PlainLexer lexer;
};

// Reads the first character and scans a number from it.
std::unique_ptr<ConstantToken> number(const std::string& text, std::string* rest = nullptr)
{
    Fixture f(text);
    f.lexer.readChar();
    auto token = f.lexer.readNumber(152);
    if (rest)
    {
        rest->clear();
        for (;;)
        {
            const auto c = f.stream.get();
            if (c == std::char_traits<char>::eof())
                break;
            rest->push_back(static_cast<char>(c));
        }
    }
    return token;
}

} // namespace

TEST(Lexer, StartState)
{
    Fixture f("x");
    EXPECT_EQ(f.lexer.line, 1);
    EXPECT_EQ(f.lexer.column, 0);
    EXPECT_EQ(f.lexer.currentChar, 0);
    EXPECT_EQ(f.lexer.sourceName, "[stream]");
    EXPECT_FALSE(f.lexer.ownsStream);
}

TEST(Lexer, ReadCharCountsLinesAndColumns)
{
    Fixture f("ab\ncd\r\ne");
    struct Step
    {
        char c;
        int32_t line, column;
    };
    const Step steps[] = {{'a', 1, 1}, {'b', 1, 2},  {'\n', 2, 1}, {'c', 2, 2},
                          {'d', 2, 3}, {'\r', 2, 4}, {'\n', 3, 1}, {'e', 3, 2}};
    for (const Step& s : steps)
    {
        EXPECT_EQ(f.lexer.readChar(), s.c);
        EXPECT_EQ(f.lexer.currentChar, s.c);
        EXPECT_EQ(f.lexer.line, s.line);
        EXPECT_EQ(f.lexer.column, s.column);
    }
}

TEST(Lexer, ReadCharAtEndThrowsWithTheSpecifiedText)
{
    Fixture f("z");
    f.lexer.readChar();
    try
    {
        f.lexer.readChar();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Lexer::readChar(): No more characters to read from the stream!");
    }
    EXPECT_EQ(f.lexer.currentChar, 0);
    EXPECT_EQ(f.lexer.column, 2); // counted also when the read fails
    EXPECT_THROW(f.lexer.readChar(), std::runtime_error);
    EXPECT_EQ(f.lexer.column, 3);
}

TEST(Lexer, PeekCharAtEnd)
{
    Fixture f("q");
    EXPECT_EQ(f.lexer.peekChar(), 'q');
    EXPECT_EQ(f.lexer.readChar(), 'q');
    EXPECT_EQ(static_cast<unsigned char>(f.lexer.peekChar()), 0xFFu);
    EXPECT_EQ(f.lexer.peekChar(), 0);
    EXPECT_EQ(f.lexer.peekChar(), 0);
    EXPECT_THROW(f.lexer.readChar(), std::runtime_error);
}

TEST(Lexer, MatchCharConsumesOrStepsBack)
{
    Fixture f("a\nb");
    EXPECT_EQ(f.lexer.readChar(), 'a');
    EXPECT_FALSE(f.lexer.matchChar('x'));
    EXPECT_EQ(f.lexer.currentChar, 'a');
    EXPECT_EQ(f.lexer.line, 1);
    EXPECT_EQ(f.lexer.column, 1);
    EXPECT_TRUE(f.lexer.matchChar('\n'));
    EXPECT_EQ(f.lexer.line, 2);
    EXPECT_EQ(f.lexer.column, 1);
    EXPECT_FALSE(f.lexer.matchChar('c'));
    EXPECT_EQ(f.lexer.currentChar, '\n');
    EXPECT_EQ(f.lexer.line, 2);
    EXPECT_EQ(f.lexer.column, 1);
    EXPECT_TRUE(f.lexer.matchChar('b'));
    EXPECT_THROW(f.lexer.matchChar('b'), std::runtime_error);
}

TEST(Lexer, CharacterTests)
{
    for (int i = 0; i < 256; ++i)
    {
        const char c = static_cast<char>(i);
        EXPECT_EQ(Lexer::isLetterOrUnderscore(c), (i >= 'A' && i <= 'Z') || (i >= 'a' && i <= 'z') || i == '_') << i;
        EXPECT_EQ(Lexer::isDigit(c), i >= '0' && i <= '9') << i;
        EXPECT_EQ(Lexer::isHexDigit(c), (i >= '0' && i <= '9') || (i >= 'A' && i <= 'F') || (i >= 'a' && i <= 'f'))
            << i;
        EXPECT_EQ(Lexer::isOctalDigit(c), i >= '0' && i <= '7') << i;
        EXPECT_EQ(Lexer::isNewline(c), i == 10 || i == 13) << i;
        EXPECT_EQ(Lexer::isWhitespace(c), i == ' ' || i == 9 || i == 10 || i == 11 || i == 12 || i == 13) << i;
    }
}

TEST(Lexer, ReadIdentifier)
{
    Fixture f("_ab9c+");
    EXPECT_EQ(f.lexer.readIdentifier(142), nullptr); // currentChar 0
    f.lexer.readChar();
    auto word = f.lexer.readIdentifier(142);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->value, "_ab9c");
    EXPECT_EQ(word->id, 142);
    EXPECT_EQ(word->line, 0);
    EXPECT_EQ(word->column, 0);
    EXPECT_EQ(f.lexer.peekChar(), '+'); // the character after the word stays unread
    EXPECT_EQ(f.lexer.column, 5);

    Fixture digit("9a");
    digit.lexer.readChar();
    EXPECT_EQ(digit.lexer.readIdentifier(142), nullptr);
}

TEST(Lexer, ReadIdentifierAtEndOfInput)
{
    Fixture f("abc");
    f.lexer.readChar();
    auto word = f.lexer.readIdentifier(7);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->value, "abc");
}

TEST(Lexer, ReadNumberExamples)
{
    struct Example
    {
        std::string source;
        std::string text;
        int32_t kind;
        int32_t radix;
        std::string rest; // what is left unread in the stream
    };
    const Example examples[] = {
        {"017", "017", 0, 0, ""},
        {"0x1Fu", "0x1Fu", 1, 2, ""},
        {"1.5e-3", "1.5e-3", 2, 1, ""},
        {".5", ".5", 2, 1, ""},
        {"1.0f", "1.0f", 2, 1, ""},
        {"1f", "1", 0, 1, "f"},
        {"1.0u", "1.0", 2, 1, "u"},
        {"0x1.5", "0x1", 0, 2, "5"},
        {"017.5", "017", 0, 0, "5"},
        {"0.5;", "0.5", 2, 1, ";"},
        {"0;", "0", 0, 0, ";"},
        {"12u;", "12u", 1, 1, ";"},
        {"1e+5)", "1e+5", 2, 1, ")"},
        {"1E5F ", "1E5F", 2, 1, " "},
        {"1.", "1.", 2, 1, ""},
        {"1.x", "1.", 2, 1, "x"},
        {"0xABCDEFabcdef0 ", "0xABCDEFabcdef0", 0, 2, " "},
        {"0X7", "0X7", 0, 2, ""},
        {"08", "0", 0, 0, "8"},
        // After an exponent mark the next character is read whatever it is; one
        // that cannot continue the number is then lost.
        {"1ex;", "1e", 2, 1, ";"},
        {"1e-;", "1e-", 2, 1, ""},
    };
    for (const Example& e : examples)
    {
        SCOPED_TRACE(e.source);
        std::string rest;
        auto token = number(e.source, &rest);
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->value, e.text);
        EXPECT_EQ(token->constantKind, e.kind);
        EXPECT_EQ(token->radix, e.radix);
        EXPECT_EQ(token->id, 152);
        EXPECT_EQ(token->line, 0);
        EXPECT_EQ(token->column, 0);
        EXPECT_EQ(rest, e.rest);
    }
}

TEST(Lexer, ReadNumberExponentAtEndThrows)
{
    EXPECT_THROW(number("1e"), std::runtime_error);
    EXPECT_THROW(number("2.5E"), std::runtime_error);
    EXPECT_THROW(number("1e+"), std::runtime_error);
}

TEST(Lexer, ReadNumberEmptyTextIsNull)
{
    // A currentChar that begins no number gives an empty text: null.
    Fixture f("x");
    f.lexer.readChar();
    EXPECT_EQ(f.lexer.readNumber(152), nullptr);
}

TEST(Lexer, ResetRewinds)
{
    Fixture f("ab\nc");
    f.lexer.readChar();
    f.lexer.readChar();
    f.lexer.readChar();
    f.lexer.reset();
    EXPECT_EQ(f.lexer.line, 1);
    EXPECT_EQ(f.lexer.column, 0);
    EXPECT_EQ(f.lexer.currentChar, 0);
    EXPECT_EQ(f.lexer.readChar(), 'a');
    // Also after the end of the input.
    Fixture g("a");
    g.lexer.readChar();
    EXPECT_THROW(g.lexer.readChar(), std::runtime_error);
    g.lexer.reset();
    EXPECT_EQ(g.lexer.readChar(), 'a');
    EXPECT_EQ(g.lexer.column, 1);
}

TEST(Lexer, KeywordMapIsACopy)
{
    TokenMap keywords;
    keywords.try_emplace("kw", 5, "kw");
    std::istringstream stream("x");
    PlainLexer lexer(stream, keywords);
    keywords.clear();
    ASSERT_EQ(lexer.keywordTokens.size(), 1u);
    EXPECT_EQ(lexer.keywordTokens.at("kw").id, 5);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
