// Inputs built to find quadratic or recursive paths in the state text reader
// and writer. Each must load or fail cleanly within a bound that is generous
// for a linear path (a fraction of a second here, even under the sanitizers)
// and that a quadratic one on the same input would exceed many times over.
#include "StateTestSupport.h"
#include "TemporaryFolder.h"

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/core/StateTextWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace qix;
using namespace qix::testing;

namespace
{
// The inputs are large enough that a reader or writer slower than linear in
// them runs into the test's time limit instead of passing quietly; their speed
// itself is measured by the state text benchmark, not here.

std::string times(const std::string& piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A chain of qualifiers on Object that resolves to Object at every step.
std::string qualifiedChain(size_t qualifiers)
{
    return "Object" + times(":interpolationKey", qualifiers);
}

class HostileStateText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initializeCoreLibraries();
        directory = qix::testing::makeTemporaryFolder("HostileStateText");
        ASSERT_TRUE(directory.isDirectory());
    }
    void TearDown() override
    {
        directory.deleteRecursively();
        shutdownCoreLibraries();
    }

    juce::File directory;
};
} // namespace

// Bytes read as a state file: decoded, parsed, and when they load, written
// again and read back.
TEST_F(HostileStateText, HugeHostileFilesLoadOrFailWithTheirMessage)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        // The end of the report when the file must fail; none when it must load.
        std::optional<juce::String> failure;
        std::function<bool(const State&)> check;
        // Reals keep 12 digits and the largest ones become "0.0": those do not come back the same.
        bool comesBackTheSame = true;
    };
    const size_t quotePairs = 500000;
    const std::string latin1Text = "{s = \"" + times("a", 1000000) + "\xe9\"}\n";
    std::string utf16 = "\xff\xfe";
    for (char c : "\"" + times("ab", 300000) + "\"")
        utf16 += std::string{c, '\0'};

    const Case cases[] = {
        {"a string of escaped quotes", "\"" + times("\\\"", quotePairs) + "\"\n", std::nullopt,
         [&](const State& s) { return s.getString().length() == static_cast<int>(quotePairs); }},
        {"a string of escaped backslashes", "\"" + times("\\\\", quotePairs) + "\"\n", std::nullopt,
         [&](const State& s) { return s.getString().length() == static_cast<int>(quotePairs); }},
        {"a long document with one byte that is not UTF-8", latin1Text, std::nullopt,
         [](const State& s) { return s.findVariable("s")->getString().endsWith(juce::String::fromUTF8("a\xc3\xa9")); }},
        {"a megabyte of 0xff", times("\xff", 1000000), juce::String(" => Expected a value."), nullptr},
        {"a long UTF-16 text", utf16, std::nullopt, [](const State& s) { return s.getString().length() == 600000; }},
        {"a long token", times("x1", 500000) + "\n", std::nullopt,
         [](const State& s) { return s.getKind() == State::Kind::ClassExpression; }},
        {"a long number", times("1", 1000000) + ".5\n", std::nullopt,
         [](const State& s) { return s.getKind() == State::Kind::Real; }, false},
        {"a long uid", "@" + times("f", 1000000) + " 1\n", std::nullopt,
         [](const State& s) { return s.getInteger() == 1; }},
        {"a qualifier chain at the limit", "'" + qualifiedChain(StateTextParser::maximumQualifiers) + " 1\n",
         std::nullopt, [](const State& s) { return s.getClass() == findClass("Object"); }},
        {"a qualifier chain one past the limit", "'" + qualifiedChain(StateTextParser::maximumQualifiers + 1) + " 1\n",
         juce::String(" => Class expression with more than 512 qualifiers."), nullptr},
        {"a long qualifier chain", "'" + qualifiedChain(100000) + " 1\n",
         juce::String(" => Class expression with more than 512 qualifiers."), nullptr},
        {"a long qualifier chain as a value", "{a = " + qualifiedChain(100000) + "}\n",
         juce::String(" => Class expression with more than 512 qualifiers."), nullptr},
        {"a long qualifier chain inside a template", "Box(" + qualifiedChain(100000) + ")\n",
         juce::String(" => Class expression with more than 512 qualifiers."), nullptr},
        {"many short qualifier chains", "{" + times("a = 'A:b:c 1, ", 100000) + "z = 1}\n", std::nullopt,
         [](const State& s) { return s.getNumVariables() == 100001; }},
        {"a template with many parameters", "Box(" + times("1, ", 100000) + "1)\n", std::nullopt,
         [](const State& s) { return s.getClassExpressionValue()->getParameters()->getNumVariables() == 100001; }},
        {"deep lists", times("{", 100000), juce::String(" => Nesting deeper than 512 levels."), nullptr},
        {"deep templates", times("A(", 100000), juce::String(" => Nesting deeper than 512 levels."), nullptr},
        {"deep owned pointers", times("=> ", 100000), juce::String(" => Nesting deeper than 512 levels."), nullptr},
    };

    const auto file = directory.getChildFile("hostile.state");
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));
        RecordingContext context;
        StatePtr loaded, reread;
        loaded = loadStateFile(context.context, file);
        if (loaded != nullptr)
            reread = State::parse(context.context, loaded->toText(), "written");
        if (c.failure)
        {
            EXPECT_EQ(loaded, nullptr);
            ASSERT_FALSE(context.recording.errors.empty());
            EXPECT_TRUE(context.recording.errors[0].endsWith(*c.failure))
                << context.recording.errors[0].getLastCharacters(200);
            continue;
        }
        ASSERT_NE(loaded, nullptr) << (context.recording.errors.empty() ? "" : context.recording.errors[0]);
        EXPECT_TRUE(c.check(*loaded));
        ASSERT_NE(reread, nullptr);
        EXPECT_TRUE(!c.comesBackTheSame || reread->equals(*loaded));
        EXPECT_TRUE(context.recording.errors.empty());
    }
}

// Trees made in memory reach the writer without the reader's limits.
TEST_F(HostileStateText, HugeTreesAreWrittenWhole)
{
    auto& registry = ClassRegistry::getInstance();
    const ClassExpression* longChain = registry.internName("Object");
    for (int i = 0; i < 200000; ++i)
        longChain = registry.internQualifiedName(longChain, "interpolationKey");

    StatePtr manyQualified = new State();
    for (int i = 0; i < 100000; ++i)
        manyQualified->addVariable("a", new State(readClassExpression("Object:interpolationKey")));

    StatePtr longTag = in(1);
    longTag->setClassExpression(longChain);

    struct Case
    {
        const char* what;
        StatePtr tree;
        size_t textLength;
    };
    const Case cases[] = {
        {"a string of quotes", new State(juce::String::repeatedString("\"", 1000000)), 2000003},
        {"a string of backslashes", new State(juce::String::repeatedString("\\", 1000000)), 2000003},
        {"a long qualifier chain tag", longTag, 0},
        {"a long qualifier chain value", new State(longChain), 0},
        {"many qualified names", manyQualified, 0},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::String text;
        text = c.tree->toText();
        if (c.textLength != 0)
            EXPECT_EQ(static_cast<size_t>(text.getNumBytesAsUTF8()), c.textLength);
        else
            EXPECT_GT(text.length(), 100000);
    }

    // The chain resolves without running the stack out, one qualifier at a time.
    State tag;
    tag.setClassExpression(longChain);
    juce::String error;
    EXPECT_EQ(tag.getClass(&error), findClass("Object")) << error;
    EXPECT_EQ(longChain->substitute(findClass("Object")), longChain);
    EXPECT_FALSE(longChain->equals(longChain->getOuter()));
}

// An error quotes a few dozen bytes around its place, however long the line
// it stands on: a string that never ends, or a bad end after millions of
// values written on one line.
TEST_F(HostileStateText, ErrorsInHugeLinesQuoteABoundedExcerpt)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* message;
        // What the excerpt shows next to the place of the error.
        const char* beside;
    };
    const Case cases[] = {
        {"a string of 100 MB that never ends", "{a = \"" + std::string(100000000, 'x'), " => Expected a value.",
         "[*Here*] \"xxxx"},
        {"a bad value after 4,000,000 values", "{" + times("1, ", 4000000) + "?}", " => Expected a value.",
         "1, 1, [*Here*] ?}"},
        {"a bad end after 4,000,000 values at top level", "{" + times("1, ", 4000000) + "1} 2",
         " => Unexpected expression at the end of state: ", "1} [*Here*] 2"},
        {"a character cut at the edge of the excerpt",
         "{a = \"" + times("\xc3\xa9", 1000) + "\", b = ?" + times("\xc3\xa9", 1000) + "}", " => Expected a value.",
         "\xc3\xa9\", b = [*Here*] ?\xc3\xa9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingContext context;
        StateTextParser parser(c.text, "huge", context.context);
        EXPECT_EQ(parser.parseState(true), nullptr);
        ASSERT_EQ(context.recording.errors.size(), 1u);
        const auto& error = context.recording.errors[0];
        EXPECT_LT(error.getNumBytesAsUTF8(), 600u) << error;
        EXPECT_TRUE(error.contains(c.message)) << error;
        EXPECT_TRUE(error.contains(juce::String::fromUTF8(c.beside))) << error;
        EXPECT_TRUE(error.contains("...")) << error;
        // Only whole characters are quoted.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(error.toRawUTF8(), -1));
    }

    // The text quoted by State::parse is cut the same way.
    RecordingContext context;
    EXPECT_EQ(State::parse(context.context, "{a = \"" + juce::String::repeatedString("y", 1000000), "long"), nullptr);
    ASSERT_EQ(context.recording.errors.size(), 2u);
    EXPECT_EQ(context.recording.errors[1],
              "Could not parse value \"{a = \"" + juce::String::repeatedString("y", 74) + "...\"");
    EXPECT_LT(context.recording.errors[0].length(), 600);
}

// Trees built in code reach far deeper than the reader takes. They are
// released without running the stack out, and written only as deep as the
// reader reads: a save of a deeper one is refused and leaves nothing behind.
TEST_F(HostileStateText, DeepTreesBuiltInCodeAreReleasedAndRefusedBeyondTheReadersLimit)
{
    enum class Link
    {
        list,
        ownedPointer,
        both,
        // Lists whose States carry labels (a uid, a change number), which
        // a release far down the tree hands back on the way.
        labelledLists
    };
    const auto chain = [](int depth, Link link) {
        StatePtr tree = in(7);
        for (int level = 1; level < depth; ++level)
        {
            StatePtr parent = new State();
            if (link == Link::ownedPointer || (link == Link::both && level % 2 == 0))
                parent->setOwnedPointer(tree);
            else
            {
                parent->addVariable("a", in(level));
                parent->addVariable("b", tree);
            }
            if (link == Link::labelledLists)
            {
                parent->setUid(static_cast<uint64_t>(level));
                parent->setChangeNumber(level);
            }
            tree = parent;
        }
        return tree;
    };
    constexpr int limit = StateTextWriter::maximumNesting;
    static_assert(limit == StateTextParser::maximumNesting);

    struct Case
    {
        const char* what;
        int depth;
        Link link;
    };
    const Case cases[] = {
        {"lists at the limit", limit, Link::list},
        {"owned pointers at the limit", limit, Link::ownedPointer},
        {"both at the limit", limit, Link::both},
        {"lists one past the limit", limit + 1, Link::list},
        {"owned pointers one past the limit", limit + 1, Link::ownedPointer},
        {"lists 200,000 deep", 200000, Link::list},
        {"owned pointers 200,000 deep", 200000, Link::ownedPointer},
        {"both 200,000 deep", 200000, Link::both},
        {"labelled lists 200,000 deep", 200000, Link::labelledLists},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StatePtr tree = chain(c.depth, c.link);
        const bool tooDeep = c.depth > limit;
        EXPECT_EQ(StateTextWriter::isTooDeep(*tree), tooDeep);

        juce::MemoryOutputStream text;
        StateTextWriter writer(text, nullptr);
        writer.write(*tree);
        EXPECT_EQ(writer.wasTooDeep(), tooDeep);
        EXPECT_EQ(writer.succeeded(), !tooDeep);
        // What is written reads back, the part beyond the limit as void.
        RecordingContext reading;
        auto reread = State::parse(reading.context, text.toString(), "written");
        ASSERT_NE(reread, nullptr) << (reading.recording.errors.empty() ? "" : reading.recording.errors[0]);
        EXPECT_EQ(reread->equals(*tree), !tooDeep);
        EXPECT_LT(tree->toString().length(), 64 * limit);
        // Lines are indented only until the line is full: the stored text
        // grows with the depth, not with its square. A tree the writer
        // would cut has no stored text: it is refused as a file is, with
        // the same reason, to the calling thread's context.
        Recording told;
        auto* telling = new RecordingView(told);
        getCurrentExecutionContext().addView(telling);
        const juce::String stored = tree->toText();
        getCurrentExecutionContext().removeView(telling);
        if (tooDeep)
        {
            EXPECT_TRUE(stored.isEmpty());
            ASSERT_EQ(told.errors.size(), 1u);
            EXPECT_EQ(told.errors[0], "Could not write text: values are nested deeper than 512 levels");
        }
        else
        {
            EXPECT_TRUE(told.errors.empty());
            EXPECT_LT(stored.length(), 1000 * std::min(c.depth, limit)) << stored.length();
            EXPECT_TRUE(stored.endsWith("\n"));
        }

        const auto file = directory.getChildFile("deep.state");
        RecordingContext saving;
        EXPECT_EQ(tree->saveToFile(saving.context, file), !tooDeep);
        if (tooDeep)
        {
            ASSERT_EQ(saving.recording.errors.size(), 1u);
            EXPECT_EQ(saving.recording.errors[0],
                      "Could not write file deep.state: values are nested deeper than 512 levels");
            EXPECT_FALSE(file.exists());
            EXPECT_EQ(directory.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        }
        else
        {
            auto loaded = loadStateFile(saving.context, file);
            ASSERT_NE(loaded, nullptr);
            EXPECT_TRUE(loaded->equals(*tree));
            EXPECT_TRUE(file.deleteFile());
        }
        tree = nullptr;
    }

    // Released on a thread of its own, with the default stack of a thread.
    StatePtr deep = chain(200000, Link::both);
    std::thread releasing([&deep] { deep = nullptr; });
    releasing.join();
    EXPECT_EQ(deep, nullptr);
}
// A class expression's template parameters are read a level below the State
// it labels. The writer counts them against the reader's limit as well:
// what it writes reads back, and a tree it would have to change is refused.
TEST_F(HostileStateText, ClassExpressionsNearTheNestingLimitAreWrittenAsTheReaderReadsThem)
{
    constexpr int limit = StateTextWriter::maximumNesting;
    struct Case
    {
        const char* what;
        // The depth of the labelled State, the root at 1.
        int depth;
        const char* tag;
        const char* value;
        bool tooDeep;
    };
    const Case cases[] = {
        {"a plain tag at the limit", limit, "Object", nullptr, false},
        {"a template tag at the limit", limit, "Box(1)", nullptr, true},
        {"a template tag a level above", limit - 1, "Box(1)", nullptr, false},
        {"a template value at the limit", limit, nullptr, "Box(1)", true},
        {"a list parameter one level too deep", limit - 1, nullptr, "Map({key = String, value = State})", true},
        {"a list parameter two levels above", limit - 2, nullptr, "Map({key = String, value = State})", false},
        {"brackets quoted in a parameter", limit - 1, "Box(\"((({{{=>\")", nullptr, false},
        {"a template value in a shallow tree", 3, nullptr, "Box(Box(Box(1)))", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StatePtr tree = c.value != nullptr ? cls(c.value) : in(5);
        if (c.tag != nullptr)
            tree->setClassExpression(expr(c.tag));
        for (int level = 1; level < c.depth; ++level)
            tree = list({{"a", tree}});

        EXPECT_EQ(StateTextWriter::isTooDeep(*tree), c.tooDeep);
        juce::MemoryOutputStream text;
        StateTextWriter writer(text, nullptr);
        writer.write(*tree);
        EXPECT_EQ(writer.wasTooDeep(), c.tooDeep);
        RecordingContext reading;
        auto reread = State::parse(reading.context, text.toString(), "written");
        ASSERT_NE(reread, nullptr) << (reading.recording.errors.empty() ? "" : reading.recording.errors[0]);
        EXPECT_EQ(reread->equals(*tree), !c.tooDeep);

        const auto file = directory.getChildFile("labelled.state");
        RecordingContext saving;
        EXPECT_EQ(tree->saveToFile(saving.context, file), !c.tooDeep);
        EXPECT_EQ(file.existsAsFile(), !c.tooDeep);
        file.deleteFile();
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
