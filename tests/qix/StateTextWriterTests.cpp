#include "StateTestSupport.h"

#include <qix/core/StateTextWriter.h>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace qix;
using namespace qix::testing;

namespace
{
juce::String u8(const char* text)
{
    return juce::String::fromUTF8(text);
}

struct GoldenCase
{
    const char* what;
    StatePtr state;
    juce::String text;
};

void expectGolden(const std::vector<GoldenCase>& cases)
{
    for (auto& c : cases)
        EXPECT_EQ(c.state->toText(), c.text) << c.what;
}
} // namespace

TEST(StateTextWriter, ScalarForms)
{
    const std::vector<GoldenCase> cases = {
        {"void", vd(), "void\n"},
        {"booleans", bo(true), "True\n"},
        {"false", bo(false), "False\n"},
        {"integer", in(-42), "-42\n"},
        {"largest 32-bit integer", in(2147483647), "+oo\n"},
        {"smallest 32-bit integer", in(-2147483647 - 1), "-oo\n"},
        {"one beyond the 32-bit limit", in(2147483648ll), "2147483648\n"},
        {"smallest 64-bit integer", in(std::numeric_limits<int64_t>::min()), "-9223372036854775808\n"},
        {"weak pointer", weak(0x1f), "-> @1f\n"},
        {"nil weak pointer", weak(0), "-> nil\n"},
        {"owned pointer writes the pointee", owned(tagged(in(5), "Foo", 2)), "=> 'Foo @2 5\n"},
        {"native pointer", StatePtr(new State(reinterpret_cast<const void*>(uintptr_t(0xbeef)))), "0xbeef\n"},
        {"empty list", list({}), "void\n"},
        {"class expression", cls("Foo"), "Foo\n"},
        {"template class expression", cls("Map({key=String,value=State})"), "Map({key = String, value = State})\n"},
        {"qualified class expression", cls("value:diff"), "value:diff\n"},
        {"labels in order", tagged(in(3), "Foo", 0xabc, -2), "'Foo @abc #-2 3\n"},
    };
    expectGolden(cases);
}

TEST(StateTextWriter, RealForms)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1."},
        {0.0, "0."},
        {-0.0, "-0."},
        {2.0, "2."},
        {0.5, "0.5"},
        {1.0 / 3.0, "0.333333333333"},
        {1e20, "1e+20."},
        {1e12, "1e+12."},
        {123456789012.0, "123456789012."},
        {1.5e-7, "1.5e-07"},
        {1e-5, "1e-05."},
        {0.0001, "0.0001"},
        {1.23456789012345e14, "1.23456789012e+14"},
        {DBL_MAX, "+oo"},
        {-DBL_MAX, "-oo"},
        {std::numeric_limits<double>::infinity(), "0.0"},
        {-std::numeric_limits<double>::infinity(), "0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0"},
        {4.9e-324, "4.94065645841e-324"},
    };
    for (auto& c : cases)
        EXPECT_EQ(formatStateReal(c.value), c.text) << c.text;
}

// The writer spells reals without going through printf; every spelling must
// still be printf's %.12g (with the point the format adds). Values near the
// twelve-digit rounding boundaries, at the edges between fixed and exponent
// forms, and spread over the whole range of bit patterns.
TEST(StateTextWriter, RealsAreSpelledAsPrintfG12)
{
    std::vector<double> values = {0.1 + 0.2,
                                  1.0 - 1e-16,
                                  999999999999.5,
                                  999999999999.4,
                                  9.9999999999995,
                                  9.9999999999994,
                                  0.00012345678901234,
                                  0.000099999999999995,
                                  1e-4,
                                  9.99999999999e11,
                                  1e11 + 0.5,
                                  2.5e-308,
                                  2.2250738585072014e-308,
                                  5e-324,
                                  1.7976931348623155e308,
                                  123456789012.5,
                                  0.5e-4,
                                  1234567.8901234567};
    // Where the scaling by one exact power of ten ends: below 1e-11 and from
    // 1e34 on.
    values.insert(values.end(), {1e-11, 9.9999999999949e-12, 9.99999999999951e-12, 1.00000000000049e-11,
                                 9.99999999999e33, 9.9999999999951e33, 1e34, 99999999999.99995, 0.099999999999995});
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 200000; ++i)
    {
        const double pattern = std::bit_cast<double>(next());
        if (std::isfinite(pattern))
            values.push_back(pattern);
        // Decimal-looking values with 11 to 15 digits, where a 5 in the
        // thirteenth place decides the rounding.
        const int64_t digits = static_cast<int64_t>(next() % 1000000000000000ull);
        const int power = static_cast<int>(next() % 40) - 20;
        values.push_back(static_cast<double>(digits) * std::pow(10.0, power));
        values.push_back(static_cast<double>(digits / 100 * 100 + 50) * std::pow(10.0, power));
    }
    // Thirteen digits ending in 5 and their neighbours: halfway between two
    // twelve-digit spellings, or a hair off it either way.
    for (int power = -24; power <= 24; ++power)
        for (const int64_t digits : {1234567890125ll, 9999999999995ll, 1000000000005ll, 5000000000005ll})
        {
            const double value = static_cast<double>(digits) * std::pow(10.0, power);
            values.push_back(value);
            values.push_back(std::nextafter(value, 0.0));
            values.push_back(std::nextafter(value, 1e300));
            values.push_back(-value);
        }
    int mismatches = 0;
    for (double value : values)
    {
        if (value == DBL_MAX || value == -DBL_MAX)
            continue;
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%.12g", value);
        juce::String text(expected);
        if (!text.containsChar('.'))
            text << '.';
        if (formatStateReal(value) != text && ++mismatches <= 10)
            ADD_FAILURE() << "value bits " << std::hex << std::bit_cast<uint64_t>(value) << ": " << expected
                          << " written as " << formatStateReal(value);
    }
    EXPECT_EQ(mismatches, 0);
}

// The writer keeps the spellings of the reals it wrote last: a list too long
// for its line spells its reals once when tried on one line and again on
// lines of their own. Reals that repeat, that differ in one bit, and many
// more than it keeps, each spelled as on its own.
TEST(StateTextWriter, ReListedRealsAreSpelledAsAlone)
{
    StatePtr reals = new State();
    reals->setKind(State::Kind::Variables);
    juce::String expected = "\n{";
    for (int i = 0; i < 600; ++i)
    {
        const double base = 1.0 / (1 + i % 250);
        const double value = i % 3 == 0 ? std::nextafter(base, 2.0) : base * (i % 2 == 0 ? 1 : -1);
        reals->addUnnamedVariable(new State(value));
        expected << (i == 0 ? "\n  " : ", \n  ") << formatStateReal(value);
    }
    expected << "\n}\n";
    EXPECT_EQ(reals->toText(), expected);
}

TEST(StateTextWriter, StringsEscapeOnlyBackslashesAndQuotes)
{
    const std::vector<GoldenCase> cases = {
        {"backslash then quote", st("\\\""), "\"\\\\\\\"\"\n"},
        {"control characters stand as they are", st("a\nb\tc"), "\"a\nb\tc\"\n"},
        {"non-ASCII stands as UTF-8", st("\xc3\xa9t\xc3\xa9"), u8("\"\xc3\xa9t\xc3\xa9\"\n")},
        {"empty", st(""), "\"\"\n"},
    };
    expectGolden(cases);
}

// The bytes of a file name that are not UTF-8 are held as the code points
// U+DC80 to U+DCFF: each is written as "\x" and its byte, which keeps the
// text UTF-8, and takes four columns of the line.
TEST(StateTextWriter, BytesCarriedForFileNamesAreWrittenAsHexadecimalEscapes)
{
    const std::vector<GoldenCase> cases = {
        {"a Latin-1 byte", StatePtr(new State(codePoints({'c', 'a', 'f', 0xdce9, '.', 'p', 'n', 'g'}))),
         "\"caf\\xe9.png\"\n"},
        {"beside a backslash, a quote and UTF-8", StatePtr(new State(codePoints({'\\', 0xdc80, '"', 0xe9}))),
         u8("\"\\\\\\x80\\\"\xc3\xa9\"\n")},
        {"bytes in a row", StatePtr(new State(codePoints({0xdcff, 0xdcfe}))), "\"\\xff\\xfe\"\n"},
    };
    expectGolden(cases);

    // {a = "..."} measures the string's length + 8: 32 escapes and three
    // letters take 131 columns, and fit.
    juce::String escapes;
    for (int i = 0; i < 32; ++i)
        escapes += static_cast<juce::juce_wchar>(0xdcff);
    const auto written = repeated("\\xff", 32);
    EXPECT_EQ(list({{"a", StatePtr(new State(escapes + "xyz"))}})->toText(), "{a = \"" + written + "xyz\"}\n");
    EXPECT_EQ(list({{"a", StatePtr(new State(escapes + "wxyz"))}})->toText(),
              "\n{\n  a = \"" + written + "wxyz\"\n}\n");
}

// A code point that is no character and carries no byte has no UTF-8 form:
// it is written as U+FFFD, and the writer says so, for a file that must not
// lose it.
TEST(StateTextWriter, CodePointsThatAreNoCharactersFailTheWriter)
{
    const struct
    {
        const char* what;
        juce::String text;
        juce::String written;
    } cases[] = {
        {"a high surrogate", codePoints({'a', 0xd800, 'b'}),
         u8("\"a\xef\xbf\xbd"
            "b\"")},
        {"a low surrogate below the carried bytes", codePoints({0xdc7f}), u8("\"\xef\xbf\xbd\"")},
        {"beyond U+10FFFF", codePoints({0x110000, 0xdce9}), u8("\"\xef\xbf\xbd\\xe9\"")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::MemoryOutputStream text;
        StateTextWriter writer(text, nullptr);
        writer.write(*StatePtr(new State(c.text)));
        EXPECT_TRUE(writer.heldNonCharacters());
        EXPECT_FALSE(writer.succeeded());
        EXPECT_EQ(text.toUTF8(), c.written);
        EXPECT_EQ(StatePtr(new State(c.text))->toString(), c.written);
    }
    juce::MemoryOutputStream text;
    StateTextWriter writer(text, nullptr);
    writer.write(*StatePtr(new State(codePoints({0xdc80, 0xdcff, 0x10ffff}))));
    EXPECT_FALSE(writer.heldNonCharacters());
    EXPECT_TRUE(writer.succeeded());
}

TEST(StateTextWriter, ShortListsStayOnOneLine)
{
    const std::vector<GoldenCase> cases = {
        {"tagged list", tagged(list({{"a", in(1)}, {"b", re(2.5)}}), "Foo", 31, 1), "'Foo @1f #1 {a = 1, b = 2.5}\n"},
        {"unnamed variables", list({{"", in(1)}, {"", st("x")}}), "{1, \"x\"}\n"},
        {"nested lists", list({{"a", list({{"b", list({{"c", in(1)}})}})}}), "{a = {b = {c = 1}}}\n"},
        {"owned pointer in a list", list({{"", owned(list({{"x", in(1)}}))}}), "{=> {x = 1}}\n"},
        {"empty list inside a list", list({{"a", list({})}}), "{a = void}\n"},
    };
    expectGolden(cases);
}

TEST(StateTextWriter, TheLineHoldsLessThan140Columns)
{
    // {a = "..."} measures the string's length + 8.
    auto fitting = list({{"a", StatePtr(new State(repeated("x", 131)))}});
    auto tooLong = list({{"a", StatePtr(new State(repeated("x", 132)))}});

    EXPECT_EQ(fitting->toText(), "{a = \"" + repeated("x", 131) + "\"}\n");
    EXPECT_EQ(tooLong->toText(), "\n{\n  a = \"" + repeated("x", 132) + "\"\n}\n");
}

TEST(StateTextWriter, ColumnsCountCharactersNotBytes)
{
    auto accented = list({{"a", StatePtr(new State(repeated("\xc3\xa9", 131)))}});
    EXPECT_EQ(accented->toText(), "{a = \"" + repeated("\xc3\xa9", 131) + "\"}\n");
}

TEST(StateTextWriter, EscapesCountInTheLine)
{
    // Written, 65 quotes and an x take 131 columns, 66 quotes 132.
    auto fitting = list({{"a", StatePtr(new State(repeated("\"", 65) + "x"))}});
    auto tooLong = list({{"a", StatePtr(new State(repeated("\"", 66)))}});
    EXPECT_EQ(fitting->toText(), "{a = \"" + repeated("\\\"", 65) + "x\"}\n");
    EXPECT_EQ(tooLong->toText(), "\n{\n  a = \"" + repeated("\\\"", 66) + "\"\n}\n");
    // An unnamed list after a string with an accent and escapes is measured
    // from where the string's line ended: 117 letters leave it the room it
    // needs, 118 do not.
    const auto afterString = [](int letters) {
        auto text = juce::String::fromUTF8("\xc3\xa9\\\"") + repeated("y", letters);
        return list({{"z", StatePtr(new State(1))},
                     {"a", StatePtr(new State(text))},
                     {"", list({{"c", StatePtr(new State(1))}})}})
            ->toText();
    };
    const auto written = [](int letters) {
        return u8("\n{\n  z = 1, \n  a = \"\xc3\xa9\\\\\\\"") + repeated("y", letters) + "\", ";
    };
    EXPECT_EQ(afterString(117), written(117) + "\n  {c = 1}\n}\n");
    EXPECT_EQ(afterString(118), written(118) + "\n  {\n    c = 1\n  }\n}\n");
}

// Texts are looked through in blocks of bytes: a character that must be
// escaped or counted apart is found wherever it stands, in a block or in
// the bytes after the last one.
TEST(StateTextWriter, SpecialCharactersAreFoundAnywhereInALongText)
{
    struct Special
    {
        const char* what;
        juce::juce_wchar codePoint;
        const char* written;
    };
    const Special specials[] = {
        {"quote", '"', "\\\""},
        {"backslash", '\\', "\\\\"},
        {"accented letter", 0xe9, "\xc3\xa9"},
        {"carried byte", 0xdcab, "\\xab"},
    };
    for (const auto& special : specials)
        for (int length : {15, 16, 17, 31, 32, 33, 47})
            for (int at = 0; at < length; ++at)
            {
                juce::String text;
                juce::String written = "\"";
                for (int i = 0; i < length; ++i)
                {
                    text += i == at ? special.codePoint : static_cast<juce::juce_wchar>('a' + i % 26);
                    written += i == at ? u8(special.written) : juce::String::charToString('a' + i % 26);
                }
                written += "\"\n";
                const StatePtr state(new State(text));
                ASSERT_EQ(state->toText(), written) << special.what << " at " << at << " of " << length;
                ExecutionContext silent;
                const auto readBack = State::parse(silent, written, "test");
                ASSERT_NE(readBack, nullptr) << special.what << " at " << at << " of " << length;
                EXPECT_TRUE(readBack->equals(*state)) << special.what << " at " << at << " of " << length;
            }
}

TEST(StateTextWriter, LongTaggedListPutsEachVariableOnItsLine)
{
    const auto longText = repeated("y", 120);
    auto state = tagged(list({{"a", in(1)}, {"b", StatePtr(new State(longText))}, {"", in(3)}}), "Foo", 31, 1);
    EXPECT_EQ(state->toText(), "'Foo @1f #1 \n{\n  a = 1, \n  b = \"" + longText + "\", \n  3\n}\n");
}

TEST(StateTextWriter, LongUntaggedListBeginsWithAnEmptyLine)
{
    const auto longText = repeated("y", 140);
    auto state = list({{"a", StatePtr(new State(longText))}});
    EXPECT_EQ(state->toText(), "\n{\n  a = \"" + longText + "\"\n}\n");

    const auto veryLongText = repeated("\xe2\x82\xac", 4000);
    auto nested = list({{"a", list({{"b", StatePtr(new State(veryLongText))}})}});
    EXPECT_EQ(nested->toText(), "\n{\n  a = \n  {\n    b = \"" + veryLongText + "\"\n  }\n}\n");
}

TEST(StateTextWriter, AVariableIsMeasuredAgainstTheRoomLeftOnItsLine)
{
    // The name pushes the value to column 130: 10 columns remain.
    const auto name = repeated("n", 125);
    auto fits = StatePtr(new State());
    fits->addVariable(name, list({{"x", in(123)}}));
    fits->addVariable("z", in(1));
    EXPECT_EQ(fits->toText(), "\n{\n  " + name + " = {x = 123}, \n  z = 1\n}\n");

    auto breaks = StatePtr(new State());
    breaks->addVariable(name, list({{"xy", in(1234)}}));
    breaks->addVariable("z", in(1));
    EXPECT_EQ(breaks->toText(), "\n{\n  " + name + " = \n  {\n    xy = 1234\n  }, \n  z = 1\n}\n");
}

TEST(StateTextWriter, AnUnnamedVariableIsMeasuredFromWhereThePreviousLineEnded)
{
    // The second value would fit at column 2, but it is measured from column
    // 116, where the first line ended, before its line break is written.
    const auto first = repeated("x", 110);
    const auto second = list({{"a", StatePtr(new State(repeated("z", 20)))}}); // 28 columns
    auto state = list({{"", StatePtr(new State(first))}, {"", second}});
    EXPECT_EQ(state->toText(), "\n{\n  \"" + first + "\", \n  {\n    a = \"" + repeated("z", 20) + "\"\n  }\n}\n");
}

TEST(StateTextWriter, AListFitsByTheLengthItsFittingRuleCounts)
{
    // Each list holds a text of n characters; `largest` is the longest text
    // with which the list still goes on one line. A few kinds are counted
    // otherwise than written, and stored files depend on that count.
    struct Case
    {
        const char* what;
        std::function<StatePtr(const juce::String&)> make;
        int largest;
    };
    const auto text = [](const juce::String& t) { return StatePtr(new State(t)); };
    const std::vector<Case> cases = {
        {"a text alone",
         [&](auto& t) {
             return list({{"a", text(t)}});
         },
         131},
        {"labels",
         [&](auto& t) {
             return tagged(list({{"a", text(t)}}), "Foo", 0x1f, 1);
         },
         119},
        {"a version spelled +oo",
         [&](auto& t) {
             return tagged(list({{"a", text(t)}}), nullptr, 0, std::numeric_limits<int32_t>::max());
         },
         126},
        {"an owned list",
         [&](auto& t) {
             return owned(list({{"a", text(t)}}));
         },
         128},
        {"an empty list, counted as {}",
         [&](auto& t) {
             return list({{"a", list({})}, {"b", text(t)}});
         },
         123},
        {"a native pointer, counted as ten characters",
         [&](auto& t) {
             return list(
                 {{"a", StatePtr(new State(reinterpret_cast<const void*>(uintptr_t(0xbeef))))}, {"b", text(t)}});
         },
         115},
        {"buffers, counted from the side-file offset where the line begins",
         [&](auto& t) {
             return list({{"a", buffer("0123456789")}, {"b", buffer("x")}, {"c", text(t)}});
         },
         108},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto fits = c.make(repeated("x", c.largest))->toText();
        const auto breaks = c.make(repeated("x", c.largest + 1))->toText();
        EXPECT_EQ(fits.indexOfChar('\n'), fits.length() - 1) << fits;
        EXPECT_GT(breaks.trimEnd().indexOfChar('\n'), -1) << breaks;
    }
}

TEST(StateTextWriter, AListTooLongForItsLineWritesItsBuffersOnce)
{
    const auto longText = StatePtr(new State(repeated("x", 140)));
    struct Case
    {
        const char* what;
        StatePtr state;
        juce::String text;
        juce::String side;
    };
    const std::vector<Case> cases = {
        {"buffers before and after the text",
         list({{"a", buffer("abcd")}, {"b", longText}, {"c", list({{"d", buffer("efg")}})}}),
         "\n{\n  a = [0 4], \n  b = \"" + repeated("x", 140) + "\", \n  c = {d = [4 3]}\n}", "abcdefg"},
        {"a buffer in a list that breaks below one that fits",
         list({{"a", list({{"b", buffer("ab")}, {"c", longText}})}, {"d", list({{"e", buffer("cd")}})}}),
         "\n{\n  a = \n  {\n    b = [0 2], \n    c = \"" + repeated("x", 140) + "\"\n  }, \n  d = {e = [2 2]}\n}",
         "abcd"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::MemoryOutputStream text, side;
        StateTextWriter writer(text, &side);
        writer.write(*c.state);
        EXPECT_TRUE(writer.succeeded());
        EXPECT_EQ(text.toString(), c.text);
        EXPECT_EQ(side.toString(), c.side);
        EXPECT_EQ(writer.getBinaryPosition(), static_cast<uint64_t>(c.side.length()));
    }
}

TEST(StateTextWriter, ACompactListMakesEverythingUnderItCompact)
{
    auto inner = list({{"b", in(1)}});
    auto state = tagged(list({{"a", inner}}), "Foo");
    EXPECT_EQ(state->toText(), "'Foo {a = {b = 1}}\n");
}

TEST(StateTextWriter, BuffersGoToTheSideStreamInWritingOrder)
{
    auto state = list({{"a", buffer("abcd")}, {"b", list({{"c", buffer("efghij")}})}});

    juce::MemoryOutputStream text, side;
    StateTextWriter writer(text, &side);
    writer.write(*state);

    EXPECT_TRUE(writer.succeeded());
    EXPECT_EQ(text.toString(), "{a = [0 4], b = {c = [4 6]}}");
    EXPECT_EQ(side.getDataSize(), 10u);
    EXPECT_EQ(side.toString(), "abcdefghij");
    // Without a side stream the offsets are counted all the same.
    EXPECT_EQ(state->toText(), "{a = [0 4], b = {c = [4 6]}}\n");
}

namespace
{
// Counts what it is given without looking at it; refuses once `failAfter`
// bytes have arrived.
class CountingStream : public juce::OutputStream
{
public:
    explicit CountingStream(uint64_t limit = std::numeric_limits<uint64_t>::max()) : failAfter(limit) {}
    bool write(const void*, size_t numBytes) override
    {
        if (count + numBytes > failAfter)
            return false;
        count += numBytes;
        largestWrite = std::max<uint64_t>(largestWrite, numBytes);
        return true;
    }
    void flush() override {}
    juce::int64 getPosition() override { return static_cast<juce::int64>(count); }
    bool setPosition(juce::int64) override { return false; }

    uint64_t count = 0;
    uint64_t largestWrite = 0;
    uint64_t failAfter;
};
} // namespace

TEST(StateTextWriter, BuffersOf2GiBAndMoreAreWrittenWhole)
{
    const uint64_t size = (uint64_t(1) << 31) + 3;
    // Zeroed pages are only reserved, never touched: the counting stream does
    // not read them.
    void* bytes = std::calloc(static_cast<size_t>(size), 1);
    ASSERT_NE(bytes, nullptr);
    StatePtr state = new State();
    state->setBuffer(size, bytes, false);

    juce::MemoryOutputStream text;
    CountingStream side;
    StateTextWriter writer(text, &side);
    writer.write(*state);
    std::free(bytes);

    EXPECT_TRUE(writer.succeeded());
    EXPECT_EQ(text.toString(), "[0 2147483651]");
    EXPECT_EQ(side.count, size);
    EXPECT_EQ(writer.getBinaryPosition(), size);
}

TEST(StateTextWriter, AStreamThatRefusesBytesFailsTheWriter)
{
    juce::MemoryOutputStream text;
    CountingStream side(5);
    StateTextWriter writer(text, &side);
    writer.write(*list({{"a", buffer("abcd")}, {"b", buffer("efgh")}}));
    EXPECT_FALSE(writer.succeeded());
    EXPECT_TRUE(writer.textSucceeded());
    EXPECT_FALSE(writer.binarySucceeded());

    CountingStream refusingText(3);
    StateTextWriter textWriter(refusingText, nullptr);
    textWriter.write(*list({{"a", in(1)}}));
    EXPECT_FALSE(textWriter.textSucceeded());
}

TEST(StateTextWriter, ToStringIsOneLineAndCutAtADepth)
{
    auto nested = list({{"a", list({{"b", in(1)}})}});
    EXPECT_EQ(nested->toString(1), "{a = {...}}");
    EXPECT_EQ(nested->toString(-1), "{a = {b = 1}}");
    EXPECT_EQ(nested->toString(0), "{...}");
    EXPECT_EQ(list({})->toString(1), "{}");
    EXPECT_EQ(weak(0x1f)->toString(1), "-> @1f");
    EXPECT_EQ(owned(tagged(in(1), nullptr, 0x2a))->toString(1), "=> @2a");
    EXPECT_EQ(owned(in(1))->toString(1), "=> nil");
    EXPECT_EQ(buffer("abc")->toString(1), "");
    EXPECT_EQ(tagged(in(1), "Foo", 3, 4)->toString(1), "1");

    // A long list stays on one line.
    auto wide = list({{"a", StatePtr(new State(repeated("x", 200)))}});
    EXPECT_EQ(wide->toString(-1), "{a = \"" + repeated("x", 200) + "\"}");
}

TEST(ClassExpressionText, TextAndIdentifierForms)
{
    struct Case
    {
        const char* source;
        const char* text;
        const char* identifier;
    };
    const Case cases[] = {
        {"Transaction", "Transaction", "Transaction"},
        {"OwnedVector(Transaction)", "OwnedVector(Transaction)", "TransactionOwnedVector"},
        {"Map({key=String,value=State})", "Map({key = String, value = State})", "StringStateMap"},
        {"FunctionLinkModifier(Percentage, Real)", "FunctionLinkModifier({Percentage, Real})",
         "PercentageRealFunctionLinkModifier"},
        {"Interval(Meters)", "Interval(Meters)", "MetersInterval"},
        {"OwnedVector(OwnedPointer(Node))", "OwnedVector(OwnedPointer(Node))", "NodeOwnedPointerOwnedVector"},
        {"Vector({T=Real, N=3})", "Vector({T = Real, N = 3})", "Real3Vector"},
        {"Fixed(\"a b\")", "Fixed(\"a b\")", "\"a b\"Fixed"},
        {"value:diff", "value:diff", "value:diff"},
        {"Map(String):key:diff", "Map(String):key:diff", "Map(String):key:diff"},
    };
    for (auto& c : cases)
    {
        auto* expression = readClassExpression(c.source);
        ASSERT_NE(expression, nullptr) << c.source;
        EXPECT_EQ(expression->toString(), c.text) << c.source;
        EXPECT_EQ(expression->toIdentifierText(), c.identifier) << c.source;
        // The text form reads back as the same interned expression.
        EXPECT_EQ(readClassExpression(expression->toString()), expression) << c.source;
    }
    EXPECT_EQ(ClassExpression(ClassExpression::None, {}, nullptr, nullptr).toString(), "<noclass>");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
