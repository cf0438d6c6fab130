#include "StateTestSupport.h"

#include <qix/core/StateTextParser.h>
#include <qix/core/StateTextWriter.h>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace qix;
using namespace qix::testing;

namespace
{
StatePtr parseQuietly(const juce::String& text)
{
    ExecutionContext silent;
    return State::parse(silent, text, "test");
}

StatePtr withBuffer(uint64_t size, const void* data, bool copy)
{
    StatePtr s = new State();
    s->setBuffer(size, data, copy);
    return s;
}
} // namespace

TEST(StateTextParser, ReadsValues)
{
    struct Case
    {
        const char* text;
        StatePtr expected;
    };
    const Case cases[] = {
        {"5", in(5)},
        {"-7", in(-7)},
        {"5.", re(5.0)},
        {".5", re(0.5)},
        {"-.5", re(-0.5)},
        {"1e5.", re(100000.0)},
        {"1.5e-07", re(1.5e-7)},
        {"1e+20.", re(1e20)},
        {"-0.", re(-0.0)},
        {".", re(0.0)},
        {"1.e999", re(std::numeric_limits<double>::infinity())},
        {"1.e-999", re(0.0)},
        {"+oo", re(DBL_MAX)},
        {"-oo", re(-DBL_MAX)},
        {"", in(0)},
        {" \t\r\n ", in(0)},
        {"-", in(0)},
        {"99999999999999999999", in(std::numeric_limits<int64_t>::max())},
        {"-99999999999999999999", in(std::numeric_limits<int64_t>::min())},
        {"999999999999999999", in(999999999999999999)},
        {"-999999999999999999", in(-999999999999999999)},
        {"9223372036854775807", in(std::numeric_limits<int64_t>::max())},
        {"9223372036854775808", in(std::numeric_limits<int64_t>::max())},
        {"-9223372036854775808", in(std::numeric_limits<int64_t>::min())},
        {"-0", in(0)},
        {"007", in(7)},
        {"{1,-2 ,3}", list({{"", in(1)}, {"", in(-2)}, {"", in(3)}})},
        {"{1.5,-2.e3 ,.5}", list({{"", re(1.5)}, {"", re(-2000.0)}, {"", re(0.5)}})},
        {"1.5 ", re(1.5)},
        {"void", vd()},
        {"True", bo(true)},
        {"False", bo(false)},
        {"\"  leading blanks\"", st("  leading blanks")},
        {"\"a\\n\"", st("a\\n")},
        {"\"\"", st("")},
        {"\"ab\\\"cd\"", st("ab\"cd")},
        {"\"ab\\\\\"", st("ab\\")},
        {"{a = \"x\\\"\", b = \"y\", c = \"\\\\\"}", list({{"a", st("x\"")}, {"b", st("y")}, {"c", st("\\")}})},
        {"\"\\\\\\\"\"", st("\\\"")},
        {"\"line\nfeed\"", st("line\nfeed")},
        {"\"\xc3\xa9t\xc3\xa9\"", st("\xc3\xa9t\xc3\xa9")},
        {"-> nil", weak(0)},
        {"->@1f", weak(0x1f)},
        {"-> @ffffffffffffffff1", weak(0xfffffffffffffff1ull)},
        {"0x1f", vd()},
        {"0x", vd()},
        {"[0 4]", withBuffer(0, nullptr, false)},
        {"=> 5", owned(in(5))},
        {"{red=0., green=0., blue=0., alpha=1.}",
         list({{"red", re(0)}, {"green", re(0)}, {"blue", re(0)}, {"alpha", re(1)}})},
        {"{ red = 0. , green = 0. , blue = 0. , alpha = 1. , }",
         list({{"red", re(0)}, {"green", re(0)}, {"blue", re(0)}, {"alpha", re(1)}})},
        {"{}", vd()},
        {"{a1 = 1, _a1 = 2, 3 = 4}", list({{"a1", in(1)}, {"_a1", in(2)}, {"3", in(4)}})},
        {"{=> {name=\"Window\", bounds={size={width = 1280, height = 720}}}}",
         list({{"", owned(list({{"name", st("Window")},
                                {"bounds", list({{"size", list({{"width", in(1280)}, {"height", in(720)}})}})}}))}})},
        {"Map({key=String,value=State})", cls("Map({key = String, value = State})")},
        {"A:B", cls("A:B")},
        {"'Foo @1f #12 {a = 1}", tagged(list({{"a", in(1)}}), "Foo", 0x1f, 12)},
        {"'Foo 5", tagged(in(5), "Foo")},
        {"nil 5", in(5)},
        {"#3 True", tagged(bo(true), nullptr, 0, 3)},
        {"# 5", in(5)},
        {"'Map(String) @2 => 'Bar {}", tagged(owned(tagged(vd(), "Bar")), "Map(String)", 2)},
    };
    for (auto& c : cases)
    {
        auto parsed = parseQuietly(juce::String::fromUTF8(c.text));
        ASSERT_NE(parsed, nullptr) << c.text;
        EXPECT_TRUE(parsed->equals(*c.expected)) << c.text << " read as " << parsed->toText();
    }
}

// Names and blanks are looked through in blocks of bytes where the text goes
// on far enough, byte by byte near its end: each name reads the same in
// both places, whatever its length, and a token that goes on past the
// letters and digits is no name.
TEST(StateTextParser, NamesAndBlanksReadTheSameAnywhereInTheText)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN0123456789";
    const std::string padding = "\"" + std::string(40, 'p') + "\"";
    for (size_t length : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40})
        for (size_t blanks : {0, 1, 2, 15, 16, 17, 33})
            for (bool nearTheEnd : {false, true})
            {
                const std::string name = letters.substr(0, length);
                const std::string gap(blanks, blanks % 2 == 0 ? ' ' : '\n');
                const std::string pair = name + gap + "=" + gap + "5";
                const std::string text =
                    nearTheEnd ? "{first = " + padding + ", " + pair + "}" : "{" + pair + ", last = " + padding + "}";
                auto parsed = parseQuietly(juce::String(text));
                ASSERT_NE(parsed, nullptr) << text;
                const auto value = parsed->findVariable(juce::String(name));
                ASSERT_NE(value, nullptr) << text;
                EXPECT_EQ(value->getInteger(), 5) << text;
            }

    // The same names many times over, more of them than are kept at once,
    // alike but in their last bytes, in their first eight or their first
    // sixteen.
    const auto nameOf = [](int i) {
        const juce::String number(i % 700);
        switch (i % 3)
        {
            case 0: return "name" + number + "Of" + juce::String(i % 2);
            case 1: return "abcdefgh" + number + "x";
            default: return "abcdefghijklmnop" + number;
        }
    };
    juce::String many = "{";
    for (int i = 0; i < 2000; ++i)
        many += nameOf(i) + " = " + juce::String(i) + ", ";
    many += "}";
    auto parsed = parseQuietly(many);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->getNumVariables(), 2000);
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_EQ(parsed->getVariableEntry(i).name, nameOf(i));
        ASSERT_EQ(parsed->getVariable(i)->getInteger(), i);
    }

    // A byte other than a letter or a digit after the first ends no name.
    for (const char* text : {"{ab_c = 1}", "{abcdefghijklmnopqrstuvwxyz_ = 1}", "{a.b = 1}", "{caf\xc3\xa9 = 1}"})
        EXPECT_EQ(parseQuietly(juce::String::fromUTF8(text)), nullptr) << text;
}

// Reals are read without strtod where a shorter way gives the same double;
// every reading must still be strtod's (from the first character that does
// not continue a number on, nothing counts).
TEST(StateTextParser, RealsReadAsStrtodReadsThem)
{
    std::vector<std::string> tokens = {"0.1",
                                       "-0.",
                                       ".5",
                                       "5.",
                                       "1e5.",
                                       "1.5e-07",
                                       "1.e22",
                                       "1.e23",
                                       "9007199254740993.",
                                       "123456789012345.",
                                       "1234567890123456.",
                                       "0.000000000000000000001",
                                       "4.94065645841e-324",
                                       "1.79769313486e+308",
                                       "5.e",
                                       "5.-3",
                                       "+2.5",
                                       "-2.5e+3",
                                       "00012.500",
                                       "1.2e-22",
                                       "1.2e-23",
                                       "9007199254740992.",
                                       "9007199254740993.e-3",
                                       "18446744073709551615.",
                                       "18446744073709551616.",
                                       "1234567890123456789.5",
                                       "0.00000000000000000000000000001",
                                       "-000000000000000000000.0",
                                       "1.5e1000",
                                       "1.5e-1000",
                                       "1.e",
                                       "1.e+"};
    uint64_t seed = 0x2545f4914f6cdd1dull;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    char text[64];
    for (int i = 0; i < 100000; ++i)
    {
        const double value = std::bit_cast<double>(next());
        if (!std::isfinite(value))
            continue;
        tokens.push_back(formatStateReal(value).toStdString());
        std::snprintf(text, sizeof(text), "%.*e", static_cast<int>(next() % 17), value);
        tokens.push_back(std::string(text).find('.') == std::string::npos ? std::string(text) + "." : text);
        std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(next() % 20),
                      static_cast<double>(next() % 100000000000ull) / 1e5);
        tokens.push_back(std::string(text).find('.') == std::string::npos ? std::string(text) + "." : text);
    }
    int mismatches = 0;
    for (const auto& token : tokens)
    {
        auto parsed = parseQuietly(juce::String(token));
        if (parsed == nullptr || parsed->getKind() != State::Kind::Real)
        {
            ADD_FAILURE() << token << " is no real";
            continue;
        }
        const bool negative = token[0] == '-';
        const char* digits = token.c_str() + (token[0] == '-' || token[0] == '+');
        double expected = *digits == '-' || *digits == '+' ? 0.0 : std::strtod(digits, nullptr);
        if (negative)
            expected = -expected;
        if (std::bit_cast<uint64_t>(parsed->getReal()) != std::bit_cast<uint64_t>(expected) && ++mismatches <= 10)
            ADD_FAILURE() << token << " read as " << parsed->getReal() << ", strtod gives " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(StateTextParser, ReadsClassExpressions)
{
    auto* once = readClassExpression("OwnedVector(Transaction)");
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(readClassExpression(" OwnedVector( Transaction ) "), once);
    EXPECT_EQ(once->getKind(), ClassExpression::TemplateInstance);
    EXPECT_EQ(once->getParameters()->getClassExpressionValue(), readClassExpression("Transaction"));

    auto* map = readClassExpression("Map({key=String,value=State})");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getParameters()->getNumVariables(), 2);
    EXPECT_EQ(map->getParameters()->getVariableEntry(1).name, "value");

    auto* pair = readClassExpression("FunctionLinkModifier(Percentage, Real)");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getParameters()->getNumVariables(), 2);
    EXPECT_TRUE(pair->getParameters()->getVariableEntry(0).name.isEmpty());

    auto* qualified = readClassExpression("A:B");
    ASSERT_NE(qualified, nullptr);
    EXPECT_EQ(qualified->getKind(), ClassExpression::QualifiedName);
    EXPECT_EQ(qualified->getOuter(), readClassExpression("A"));

    for (const char* bad : {"", "Foo()", "Foo bar", "Foo(", "1Foo", "nil", "void", "True", "A:", "Foo)"})
        EXPECT_EQ(readClassExpression(bad), nullptr) << bad;
}

namespace
{
juce::String excerpt(int line, int column, const char* before, const char* after)
{
    return juce::String("Stream: test\nLine: ") + juce::String(line) + "\nColumn: " + juce::String(column)
           + "\nEntire line in question: " + juce::String::fromUTF8(before) + "[*Here*] "
           + juce::String::fromUTF8(after) + "\n";
}
} // namespace

TEST(StateTextParser, ReportsTheFirstErrorWithAnExcerpt)
{
    struct Case
    {
        const char* text;
        juce::String report;
    };
    const Case cases[] = {
        {"1e5", excerpt(0, 0, "", "1e5") + " => Expected a value."},
        {"@1F", excerpt(0, 0, "", "@1F") + " => Expected a value."},
        {"{a = }", excerpt(0, 5, "{a = ", "}") + " => Expected a value."},
        {"{a_1 = 2}", excerpt(0, 0, "", "{a_1 = 2}") + " => Expected a value."},
        {"{1 2}", excerpt(0, 0, "", "{1 2}") + " => Expected a value."},
        {"\"open", excerpt(0, 0, "", "\"open") + " => Expected a value."},
        {"\"open\\\"", excerpt(0, 0, "", "\"open\\\"") + " => Expected a value."},
        {"\"open\\", excerpt(0, 0, "", "\"open\\") + " => Expected a value."},
        {"[-1 4]", excerpt(0, 0, "", "[-1 4]") + " => Expected a value."},
        {"#-1 5", excerpt(0, 0, "", "#-1 5") + " => Expected a value."},
        {"Foo()", excerpt(0, 4, "Foo(", ")") + " => Expected a value."},
        {"{\n  a = 1,\n  b = }\n", excerpt(2, 6, "  b = ", "}") + " => Expected a value."},
        {"1 2",
         excerpt(0, 2, "1 ", "2") + " => Unexpected expression at the end of state: " + excerpt(0, 2, "1 ", "2")},
        {"{a = 1}\n}",
         excerpt(1, 0, "", "}") + " => Unexpected expression at the end of state: " + excerpt(1, 0, "", "}")},
        // Columns count bytes.
        {"\"\xc3\xa9\" 2", excerpt(0, 5, "\"\xc3\xa9\" ", "2") + " => Unexpected expression at the end of state: "
                               + excerpt(0, 5, "\"\xc3\xa9\" ", "2")},
    };
    for (auto& c : cases)
    {
        RecordingContext recorder;
        const auto text = juce::String::fromUTF8(c.text);
        auto parsed = State::parse(recorder.context, text, "test");
        EXPECT_EQ(parsed, nullptr) << c.text;
        ASSERT_EQ(recorder.recording.errors.size(), 2u) << c.text;
        EXPECT_EQ(recorder.recording.errors[0], c.report) << c.text;
        EXPECT_EQ(recorder.recording.errors[1], "Could not parse value " + text.quoted()) << c.text;
    }
}

TEST(StateTextParser, ParseQuotesTheTextOnlyWhereItHasNoQuote)
{
    RecordingContext recorder;
    EXPECT_EQ(State::parse(recorder.context, "\"open", "test"), nullptr);
    EXPECT_EQ(recorder.recording.errors.back(), "Could not parse value \"open\"");
}

TEST(StateTextParser, NestingHasALimit)
{
    const int limit = StateTextParser::maximumNesting;
    auto nestedLists = [](int depth) { return repeated("{", depth - 1) + "1" + repeated("}", depth - 1); };

    auto deepest = parseQuietly(nestedLists(limit));
    ASSERT_NE(deepest, nullptr);

    for (const auto& hostile : {nestedLists(limit + 1), repeated("{", 200000), repeated("=> ", 200000),
                                repeated("A(", 200000), repeated("'A(", 200000)})
    {
        RecordingContext recorder;
        EXPECT_EQ(State::parse(recorder.context, hostile, "test"), nullptr);
        ASSERT_EQ(recorder.recording.errors.size(), 2u);
        EXPECT_TRUE(recorder.recording.errors[0].endsWith(" => Nesting deeper than 512 levels."))
            << recorder.recording.errors[0].substring(0, 200);
    }
}

namespace
{
StatePtr parseWithSide(const char* text, const juce::MemoryBlock& side)
{
    juce::MemoryInputStream input(side, false);
    ExecutionContext silent;
    StateTextParser parser(juce::String(text), "test", silent, &input);
    return parser.parseState(true);
}
} // namespace

TEST(StateTextParser, BufferRecordsOutsideTheSideFileReadAsEmpty)
{
    const juce::MemoryBlock side("abcdefghijkl", 12);
    struct Case
    {
        const char* text;
        const char* bytes; // nullptr: empty, not owned
    };
    const Case cases[] = {
        {"[0 4]", "abcd"},
        {"[8 4]", "ijkl"},
        {"[10 4]", nullptr},
        {"[13 0]", nullptr},
        {"[12 0]", ""},
        {"[9223372036854775807 9223372036854775807]", nullptr},
        {"[1 9223372036854775807]", nullptr},
    };
    for (auto& c : cases)
    {
        auto parsed = parseWithSide(c.text, side);
        ASSERT_NE(parsed, nullptr) << c.text;
        ASSERT_EQ(parsed->getKind(), State::Kind::Buffer) << c.text;
        auto& buffer = parsed->getBuffer();
        if (c.bytes == nullptr)
        {
            EXPECT_EQ(buffer.size, 0u) << c.text;
            EXPECT_FALSE(buffer.owned) << c.text;
            continue;
        }
        EXPECT_TRUE(buffer.owned) << c.text;
        ASSERT_EQ(buffer.size, strlen(c.bytes)) << c.text;
        EXPECT_EQ(std::string(static_cast<const char*>(buffer.data), buffer.size), c.bytes) << c.text;
    }
}

TEST(StateTextParser, ReadsTheWritersTextBack)
{
    const auto longText = repeated("long text ", 30);
    const StatePtr trees[] = {
        vd(),
        in(-123456789012345),
        in(2147483646),
        re(0.1),
        re(-1.5e-300),
        re(123456789012.0),
        bo(false),
        st("quotes \" and \\ backslashes \\\" mixed, {braces}, [brackets] and 'ticks'\n\ttabs"),
        st("\xe2\x82\xac \xc3\xa9 \xf0\x9f\x98\x80"),
        weak(0),
        weak(0xfedcba9876543210ull),
        owned(tagged(list({{"x", in(1)}}), "Foo", 7, 3)),
        cls("OwnedVector(Transaction)"),
        cls("Map({key=String,value=State}):value:diff"),
        tagged(list({{"a", in(1)}, {"", re(2.5)}, {"_b", st("c")}}), "Vector({T=Real, N=3})", 0x1234, 42),
        tagged(
            list({{"items", list({{"", owned(tagged(list({{"name", StatePtr(new State(longText))},
                                                          {"value", re(0.25)},
                                                          {"target", weak(9)}}),
                                                    "Item", 8, 1))},
                                  {"", owned(tagged(list({{"name", st("short")}}), "Item", 9, 1))}})},
                  {"cls", cls("Interval(Meters)")},
                  {"more", list({{"deep", list({{"deeper", list({{"deepest", StatePtr(new State(longText))}})}})}})}}),
            "Document(Scene)", 1, 2),
    };
    for (auto& tree : trees)
    {
        const auto text = tree->toText();
        auto parsed = parseQuietly(text);
        ASSERT_NE(parsed, nullptr) << text;
        EXPECT_TRUE(parsed->equals(*tree)) << text << "\nread back as\n" << parsed->toText();
        EXPECT_EQ(parsed->toText(), text);
    }
}

// "\x" and a byte of 80 to ff read as the code point that carries that byte
// of a file name; every other backslash reads as it always did, which the
// writer's texts never hold alone.
TEST(StateTextParser, HexadecimalEscapesReadAsCarriedBytesAndNothingElseChanges)
{
    const struct
    {
        const char* text;
        juce::String read;
    } cases[] = {
        {"\"caf\\xe9.png\"", codePoints({'c', 'a', 'f', 0xdce9, '.', 'p', 'n', 'g'})},
        {"\"\\x80\\xff\"", codePoints({0xdc80, 0xdcff})},
        {"\"\\\\\\xff\"", codePoints({'\\', 0xdcff})},
        {"\"\\\\xe9\"", "\\xe9"},
        {"\"\\x41\"", "\\x41"},
        {"\"\\x7f\"", "\\x7f"},
        {"\"\\xE9\"", "\\xE9"},
        {"\"\\xe\"", "\\xe"},
        {"\"\\xeg\"", "\\xeg"},
        {"\"\\x\"", "\\x"},
        {"\"\\n\"", "\\n"},
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseQuietly(c.text);
        ASSERT_NE(parsed, nullptr) << c.text;
        EXPECT_EQ(parsed->getString(), c.read) << c.text;
    }

    // And the writer's text of such a string reads back as the same string.
    const StatePtr carried = list({{"path", StatePtr(new State(codePoints({'\\', 0xdce9, '"', 0xe9, 0xdc80})))},
                                   {"text", st("\xc3\x87"
                                               "a co\xc3\xbb"
                                               "te 5 \xe2\x82\xac")}});
    const auto text = carried->toText();
    const auto parsed = parseQuietly(text);
    ASSERT_NE(parsed, nullptr) << text;
    EXPECT_TRUE(parsed->equals(*carried)) << text << "\nread back as\n" << parsed->toText();
}

TEST(StateTextParser, FormsThatDoNotSurviveTheText)
{
    // Written one way, read back another, as the format defines.
    struct Case
    {
        const char* what;
        StatePtr written;
        StatePtr readBack; // nullptr: the text does not parse
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"largest 32-bit integer", in(2147483647), re(DBL_MAX)},
        {"smallest 32-bit integer", in(-2147483647 - 1), re(-DBL_MAX)},
        {"NaN", re(nan), re(0.0)},
        {"infinity", re(std::numeric_limits<double>::infinity()), re(0.0)},
        {"more than 12 significant digits", re(0.1 + 0.2), re(0.3)},
        {"native pointer", StatePtr(new State(reinterpret_cast<const void*>(uintptr_t(0x1234)))), vd()},
        {"empty list", list({}), vd()},
        {"negative version", tagged(in(5), nullptr, 0, -1), nullptr},
        {"name with an inner underscore", list({{"a_1", in(2)}}), nullptr},
    };
    for (auto& c : cases)
    {
        auto parsed = parseQuietly(c.written->toText());
        if (c.readBack == nullptr)
        {
            EXPECT_EQ(parsed, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(parsed, nullptr) << c.what;
        EXPECT_TRUE(parsed->equals(*c.readBack)) << c.what << ": " << parsed->toText();
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
