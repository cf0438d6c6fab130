#include "StateTestSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <qix/state/NativeFolder.h>
#include <qix/state/StateFile.h>
#include <qix/state/StateTextBuffer.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace qix;
using namespace qix::testing;

namespace
{
class StateFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory = makeTemporaryFolder("StateFileTest");
        ASSERT_TRUE(directory.isDirectory());
    }

    void TearDown() override { directory.deleteRecursively(); }

    juce::File file(const char* name) const { return directory.getChildFile(name); }

    // Every name in the directory: leftovers of a save show up here.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (auto& f : directory.findChildFiles(juce::File::findFilesAndDirectories, false))
            result.add(f.getFileName());
        result.sort(false);
        return result;
    }

    bool save(const State& state, const juce::File& target) { return state.saveToFile(recorder.context, target); }

    juce::File directory;
    RecordingContext recorder;
};

StatePtr twoBuffers()
{
    return tagged(list({{"a", buffer("abcd")}, {"b", list({{"c", buffer("efghij")}})}, {"n", in(1)}}), "Foo", 1);
}
} // namespace

TEST_F(StateFileTest, BuffersGoToTheSideFileAndComeBack)
{
    auto tree = twoBuffers();
    ASSERT_TRUE(save(*tree, file("doc.compo")));
    EXPECT_TRUE(recorder.recording.errors.empty());
    EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin"}));
    EXPECT_EQ(file("doc.compo").loadFileAsString(), "'Foo @1 {a = [0 4], b = {c = [4 6]}, n = 1}\n");
    EXPECT_EQ(file("doc.compo.bin").loadFileAsString(), "abcdefghij");

    auto loaded = loadStateFile(recorder.context, file("doc.compo"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->equals(*tree)) << loaded->toText();
    const std::vector<juce::String> events = {"enter Load " + file("doc.compo").getFullPathName(), "leave"};
    EXPECT_EQ(recorder.recording.events, events);
}

// A document's own name decides where its side file and temporaries go; the
// framework would read names starting with "~" as home folders.
TEST_F(StateFileTest, NamesStartingWithATildeKeepTheirFilesBesideThem)
{
    for (const char* name : {"~root", "~", "~x.compo", "~~"})
    {
        SCOPED_TRACE(name);
        const juce::File target = getChildNamed(directory, name);
        ASSERT_EQ(target.getParentDirectory(), directory);
        auto tree = twoBuffers();
        ASSERT_TRUE(save(*tree, target));
        ASSERT_TRUE(save(*tree, target));
        juce::StringArray expected;
        expected.add(name);
        expected.add(juce::String(name) + ".bin");
        expected.sort(false);
        EXPECT_EQ(names(), expected);
        auto loaded = loadStateFile(recorder.context, target);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->equals(*tree)) << loaded->toText();
        EXPECT_TRUE(deleteRecursively(target));
        EXPECT_TRUE(deleteRecursively(getSiblingNamed(target, juce::String(name) + ".bin")));
    }
    EXPECT_TRUE(recorder.recording.errors.empty());
}

TEST(NativeFolderNames, AChildIsNamedByItsNameAlone)
{
    const juce::File folder = juce::File::createFileWithoutCheckingPath("/data/media");
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {{"a.compo", "/data/media/a.compo"},
                 {"~", "/data/media/~"},
                 {"~root", "/data/media/~root"},
                 {"~~x", "/data/media/~~x"},
                 {".hidden", "/data/media/.hidden"},
                 {"...", "/data/media/..."},
                 {"back\\slash", "/data/media/back\\slash"},
                 {".", ""},
                 {"..", ""},
                 {"", ""},
                 {"a/b", ""},
                 {"~/x", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(getChildNamed(folder, c.name).getFullPathName(), c.path) << c.name;
    EXPECT_EQ(getChildNamed(juce::File::createFileWithoutCheckingPath("/"), "~").getFullPathName(), "/~");
    EXPECT_EQ(getChildNamed(juce::File(), "a").getFullPathName(), "");
    EXPECT_EQ(getSiblingNamed(folder.getChildFile("a.compo"), "~a.bin").getFullPathName(), "/data/media/~a.bin");
}

TEST_F(StateFileTest, TreesSurviveAFile)
{
    const auto longText = repeated("\xe2\x82\xac long text ", 20);
    const StatePtr trees[] = {
        vd(),
        st("\xc3\xa9\"\\\n"),
        tagged(list({{"raw", buffer(std::string("\0\1\2\xff", 4))},
                     {"items", list({{"", owned(tagged(list({{"name", StatePtr(new State(longText))},
                                                             {"data", buffer("payload")},
                                                             {"link", weak(2)}}),
                                                       "Item", 2, 1))}})},
                     {"type", cls("OwnedVector(Item)")},
                     {"scale", re(0.125)}}),
               "Document(Scene)", 1, 3),
    };
    for (auto& tree : trees)
    {
        ASSERT_TRUE(save(*tree, file("tree.state")));
        auto loaded = loadStateFile(recorder.context, file("tree.state"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->equals(*tree)) << loaded->toText();
    }
    EXPECT_TRUE(recorder.recording.errors.empty());
}

TEST_F(StateFileTest, ATreeWithoutBufferBytesLeavesNoSideFile)
{
    ASSERT_TRUE(save(*twoBuffers(), file("doc.compo")));
    ASSERT_TRUE(save(*list({{"a", in(1)}}), file("doc.compo")));
    EXPECT_EQ(names(), juce::StringArray({"doc.compo"}));

    ASSERT_TRUE(save(*list({{"empty", buffer("")}}), file("doc.compo")));
    EXPECT_EQ(names(), juce::StringArray({"doc.compo"}));
}

TEST_F(StateFileTest, SavingReplacesTheOldFilesAndLeavesNoTemporaries)
{
    ASSERT_TRUE(file("doc.compo").replaceWithText("old"));
    ASSERT_TRUE(file("doc.compo.bin").replaceWithText("old side bytes"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(save(*twoBuffers(), file("doc.compo")));
    EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin"}));
    EXPECT_EQ(file("doc.compo.bin").loadFileAsString(), "abcdefghij");
}

// The whole-file write that other files (program binaries, intents) use.
TEST_F(StateFileTest, AReplacedFileIsWholeAndOwnerOnlyWhenAsked)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* name;
        bool ownerOnly;
        bool existed;
    } cases[] = {{"private.bin", true, false}, {"private-again.bin", true, true}, {"plain.txt", false, true}};
    for (const auto& c : cases)
    {
        const juce::File target = file(c.name);
        if (c.existed)
        {
            ASSERT_TRUE(target.replaceWithText("a much longer old content"));
            fs::permissions(target.getFullPathName().toStdString(), fs::perms::owner_read | fs::perms::owner_write
                                                                        | fs::perms::group_read
                                                                        | fs::perms::others_read);
        }
        ASSERT_TRUE(replaceFileContent(target, "new", 3, c.ownerOnly)) << c.name;
        EXPECT_EQ(target.loadFileAsString(), "new") << c.name;
        const auto mode = fs::status(target.getFullPathName().toStdString()).permissions();
        if (c.ownerOnly)
            EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << c.name;
        else
            EXPECT_NE(mode & fs::perms::owner_read, fs::perms::none) << c.name;
    }
    EXPECT_EQ(names(), juce::StringArray({"plain.txt", "private-again.bin", "private.bin"})) << "no temporaries left";

    // A target whose folder is missing is not written, and nothing is left behind.
    EXPECT_FALSE(replaceFileContent(file("missing").getChildFile("x.bin"), "new", 3, true));
    // A target that is a folder stays a folder.
    ASSERT_TRUE(file("folder").createDirectory());
    EXPECT_FALSE(replaceFileContent(file("folder"), "new", 3, false));
    EXPECT_TRUE(file("folder").isDirectory());
    EXPECT_EQ(names(), juce::StringArray({"folder", "plain.txt", "private-again.bin", "private.bin"}));
}

// A folder's save leftovers may be cleared (a listing does it) while another
// thread replaces a file in it: the write in progress keeps its temporary.
TEST_F(StateFileTest, ClearingLeftoversSparesAReplacementInProgress)
{
    const juce::File target = file("settings.bin");
    const std::string content(64 * 1024, 'x');
    std::atomic<bool> writing{true};
    std::thread clearing([&] {
        while (writing.load())
            removeSaveLeftovers(target.getParentDirectory());
    });
    int failed = 0;
    for (int i = 0; i < 300; ++i)
        if (!replaceFileContent(target, content.data(), content.size(), false))
            ++failed;
    writing = false;
    clearing.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(target.getSize(), static_cast<int64_t>(content.size()));
    EXPECT_EQ(names(), juce::StringArray({"settings.bin"}));
}

TEST_F(StateFileTest, TemporaryFilesStayNextToTheTarget)
{
    auto elsewhere = file("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_TRUE(twoBuffers()->saveToFile(recorder.context, file("doc.compo"), elsewhere));
    EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin", "elsewhere"}));
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(StateFileTest, AFailedSaveKeepsTheOldFiles)
{
    // The side file's place is taken by a directory that cannot be replaced.
    ASSERT_TRUE(file("doc.compo").replaceWithText("old text"));
    ASSERT_TRUE(file("doc.compo.bin").getChildFile("inside").create());

    EXPECT_FALSE(save(*twoBuffers(), file("doc.compo")));
    ASSERT_EQ(recorder.recording.errors.size(), 1u);
    EXPECT_EQ(recorder.recording.errors[0], "Could not overwrite binary file doc.compo.bin");
    EXPECT_EQ(file("doc.compo").loadFileAsString(), "old text");
    EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin"}));
}

TEST_F(StateFileTest, SavingOntoADirectoryIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(file("doc.compo.bin").replaceWithText("old side bytes"));
    ASSERT_TRUE(file("doc.compo").getChildFile("inside").create());

    EXPECT_FALSE(save(*twoBuffers(), file("doc.compo")));
    ASSERT_EQ(recorder.recording.errors.size(), 1u);
    EXPECT_EQ(recorder.recording.errors[0], "doc.compo is a directory.");
    EXPECT_EQ(file("doc.compo.bin").loadFileAsString(), "old side bytes");
    EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin"}));
}

TEST_F(StateFileTest, SavingIntoAMissingDirectoryFails)
{
    EXPECT_FALSE(save(*in(1), file("missing").getChildFile("doc.compo")));
    ASSERT_EQ(recorder.recording.errors.size(), 1u);
    EXPECT_EQ(recorder.recording.errors[0], "Could not create output stream for file doc.compo");
}

TEST_F(StateFileTest, LoadFailuresNameTheFile)
{
    ASSERT_TRUE(file("folder").createDirectory());
    ASSERT_TRUE(file("doc.compo").replaceWithText("{a = [0 4]}\n"));
    ASSERT_TRUE(file("doc.compo.bin").createDirectory());

    struct Case
    {
        juce::File target;
        juce::String error;
    };
    const Case cases[] = {
        {file("folder"), "File " + file("folder").getFullPathName() + " is a directory"},
        {file("absent"), "File " + file("absent").getFullPathName() + " does not exist"},
        {file("doc.compo"), "File doc.compo.bin cannot be opened for reading"},
    };
    for (auto& c : cases)
    {
        RecordingContext context;
        EXPECT_EQ(loadStateFile(context.context, c.target), nullptr);
        const std::vector<juce::String> events = {"enter Load " + c.target.getFullPathName(), "error", "leave"};
        EXPECT_EQ(context.recording.events, events);
        ASSERT_EQ(context.recording.errors.size(), 1u);
        EXPECT_EQ(context.recording.errors[0], c.error);
    }
}

TEST_F(StateFileTest, ParseErrorsNameTheFullPath)
{
    ASSERT_TRUE(file("bad.compo").replaceWithText("{a = 1\n"));
    EXPECT_EQ(loadStateFile(recorder.context, file("bad.compo")), nullptr);
    ASSERT_EQ(recorder.recording.errors.size(), 1u);
    EXPECT_TRUE(
        recorder.recording.errors[0].startsWith("Stream: " + file("bad.compo").getFullPathName() + "\nLine: 0\n"));
    EXPECT_TRUE(recorder.recording.errors[0].endsWith(" => Expected a value."));
}

TEST_F(StateFileTest, MissingOrShortSideFilesReadAsEmptyBuffers)
{
    ASSERT_TRUE(file("doc.compo").replaceWithText("{a = [0 4], b = [4 6]}\n"));
    auto withoutSide = loadStateFile(recorder.context, file("doc.compo"));
    ASSERT_NE(withoutSide, nullptr);
    EXPECT_EQ(withoutSide->findVariable("a")->getBuffer().size, 0u);

    ASSERT_TRUE(file("doc.compo.bin").replaceWithText("abcdefg"));
    auto shortSide = loadStateFile(recorder.context, file("doc.compo"));
    ASSERT_NE(shortSide, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(shortSide->findVariable("a")->getBuffer().data), 4), "abcd");
    EXPECT_EQ(shortSide->findVariable("b")->getBuffer().size, 0u);
    EXPECT_TRUE(recorder.recording.errors.empty());
}

// A side file holds its records' bytes and nothing more: one that is longer
// was written with another text, and none of its bytes is read.
TEST_F(StateFileTest, ASideFileLongerThanItsRecordsNeedIsReportedAndNotRead)
{
    // Records may overlap; the side file ends where the furthest one ends.
    ASSERT_TRUE(
        file("doc.compo").replaceWithText("{a = [0 4], b = [2 2], c = {d = => 'Foo {e = [4 3]}}, z = [9 0]}\n"));
    const struct
    {
        const char* side;
        bool flagged;
        const char* a;
        const char* e;
    } cases[] = {
        {"abcdefg", false, "abcd", "efg"},
        {"abcdefgh", true, "", ""},
        {"abcdefg\n\n\n", true, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.side);
        recorder.recording.warnings.clear();
        ASSERT_TRUE(file("doc.compo.bin").replaceWithText(c.side));
        bool sideDataMissing = !c.flagged;
        auto loaded = loadStateFile(recorder.context, file("doc.compo"), sideDataMissing);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(sideDataMissing, c.flagged);
        const auto text = [](const State* buffer) {
            return buffer == nullptr ? std::string("none")
                                     : std::string(static_cast<const char*>(buffer->getBuffer().data),
                                                   static_cast<size_t>(buffer->getBuffer().size));
        };
        EXPECT_EQ(text(loaded->findVariable("a").get()), c.a);
        const State* e = loaded->findVariable("c")->findVariable("d")->getPointedState()->findVariable("e").get();
        EXPECT_EQ(text(e), c.e);
        const std::vector<juce::String> warnings = {"Side file doc.compo.bin is longer than the document needs"};
        EXPECT_EQ(recorder.recording.warnings, c.flagged ? warnings : std::vector<juce::String>());
        EXPECT_TRUE(recorder.recording.errors.empty());
    }
}

TEST_F(StateFileTest, TextEncodings)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf\"\xc3\xa9\"\n", juce::String::fromUTF8("\xc3\xa9")},
        {"UTF-16 little endian", std::string("\xff\xfe\"\0\xe9\0\"\0\n\0", 10), juce::String::fromUTF8("\xc3\xa9")},
        {"UTF-16 big endian", std::string("\xfe\xff\0\"\0\xe9\0\"\0\n", 10), juce::String::fromUTF8("\xc3\xa9")},
        {"UTF-16 surrogate pair", std::string("\xff\xfe\"\0\x3d\xd8\x00\xde\"\0", 10),
         juce::String::fromUTF8("\xf0\x9f\x98\x80")},
        {"UTF-16 lone surrogate", std::string("\xfe\xff\0\"\xd8\x3d\0\"", 8), juce::String::fromUTF8("\xef\xbf\xbd")},
        {"Windows-1252", "\"\x80 \xe9\"\n", juce::String::fromUTF8("\xe2\x82\xac \xc3\xa9")},
        {"overlong UTF-8 is no UTF-8", "\"\xc0\xaf\"", juce::String::fromUTF8("\xc3\x80\xc2\xaf")},
        {"text after a zero byte is not read", std::string("\"a\"\0garbage", 11), "a"},
    };
    for (auto& c : cases)
    {
        ASSERT_TRUE(file("text.state").replaceWithData(c.bytes.data(), c.bytes.size()));
        auto loaded = loadStateFile(recorder.context, file("text.state"));
        ASSERT_NE(loaded, nullptr) << c.what;
        EXPECT_EQ(loaded->getString(), c.expected) << c.what;
    }
    EXPECT_TRUE(recorder.recording.errors.empty());
}

// A large text decodes as a small one: a byte-order mark is skipped, a zero
// byte ends it, a byte that is not UTF-8 anywhere in it makes it all
// Windows-1252, and UTF-16 is converted.
TEST_F(StateFileTest, LargeTextsDecodeAsSmallOnes)
{
    const size_t large = StateTextBuffer::smallest + 4096;
    const std::string run(large, 'a');
    const auto repeated = [](size_t count, const char* tail) {
        return juce::String::repeatedString("a", static_cast<int>(count)) + juce::String::fromUTF8(tail);
    };
    std::string utf16 = "\xff\xfe\"";
    utf16 += '\0';
    for (size_t i = 0; i < large / 2; ++i)
        utf16 += std::string("a\0", 2);
    utf16 += std::string("\xe9\0\"\0", 4);
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };
    const Case cases[] = {
        {"UTF-8", "\"" + run + "\xc3\xa9\"\n", repeated(large, "\xc3\xa9")},
        {"byte-order mark", "\xef\xbb\xbf\"" + run + "\xc3\xa9\"\n", repeated(large, "\xc3\xa9")},
        {"a zero byte ends it", "\"" + run + "x\"" + std::string("\0\xff garbage", 10), repeated(large, "x")},
        {"one byte that is no UTF-8 at its end", "\"" + run + "\x80\"", repeated(large, "\xe2\x82\xac")},
        {"UTF-16", utf16, repeated(large / 2, "\xc3\xa9")},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file("large.state").replaceWithData(c.bytes.data(), c.bytes.size()));
        auto loaded = loadStateFile(recorder.context, file("large.state"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->getString().length(), c.expected.length());
        EXPECT_TRUE(loaded->getString() == c.expected);
    }
    EXPECT_TRUE(recorder.recording.errors.empty());
}

// A large text is checked piece by piece as it is read: a character whose
// bytes lie on either side of a megabyte leaves it UTF-8, and bytes that are
// no UTF-8 there make it all Windows-1252, as anywhere else in it.
TEST_F(StateFileTest, CharactersAcrossTheMegabytesOfALargeTextReadAsAnywhereElse)
{
    const size_t mega = size_t(1) << 20;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"two bytes", "\xc3\xa9", "\xc3\xa9"},
        {"three bytes", "\xe2\x82\xac", "\xe2\x82\xac"},
        {"four bytes", "\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
        {"a byte that is no UTF-8", "\x80", "\xe2\x82\xac"},
        {"a character cut short", "\xe2\x82", "\xc3\xa2\xe2\x80\x9a"},
    };
    for (const auto& c : cases)
        for (size_t at = mega - 3; at <= mega; ++at)
        {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(at));
            std::string text = "\"";
            text.append(at - 1, 'a');
            text += c.bytes;
            text += "\"\n";
            ASSERT_TRUE(file("across.state").replaceWithData(text.data(), text.size()));
            auto loaded = loadStateFile(recorder.context, file("across.state"));
            ASSERT_NE(loaded, nullptr);
            EXPECT_TRUE(loaded->getString()
                        == juce::String::repeatedString("a", static_cast<int>(at - 1))
                               + juce::String::fromUTF8(c.expected));
        }
    EXPECT_TRUE(recorder.recording.errors.empty());
}

// An error far into a large file names the file and reads as for the same
// text in memory.
TEST_F(StateFileTest, ErrorsInLargeFilesReadAsInMemory)
{
    std::string text = "{\n";
    for (int i = 0; text.size() < 3 * StateTextBuffer::smallest; ++i)
        text += "  a" + std::to_string(i) + " = " + std::to_string(i) + ",\n";
    text += "  last = ?\n}\n";
    ASSERT_TRUE(file("bad.state").replaceWithData(text.data(), text.size()));
    RecordingContext fromFile;
    EXPECT_EQ(loadStateFile(fromFile.context, file("bad.state")), nullptr);
    RecordingContext fromMemory;
    StateTextParser parser(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())),
                           file("bad.state").getFullPathName(), fromMemory.context);
    EXPECT_EQ(parser.parseState(true), nullptr);
    ASSERT_EQ(fromFile.recording.errors.size(), 1u);
    EXPECT_EQ(fromFile.recording.errors, fromMemory.recording.errors);
}

namespace
{
// "{" and a line "  a<n> = <n>," for each n, about `bytes` in all.
std::string linesOfValues(size_t bytes)
{
    std::string text = "{\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "  a" + std::to_string(i) + " = " + std::to_string(i) + ",\n";
    return text;
}

std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}
} // namespace

// The pages of a large text that the parser has passed leave memory as it
// reads, and yet the text reads as the same text in memory: the same tree,
// or the same error with the same excerpt, line and column, where the error
// lies just after pages that went, at the start of a list or a class template
// whose rest went, or on a line whose start went.
TEST(StateTextBuffer, ATextWhosePassedPagesGoReadsAsInMemory)
{
    const size_t mega = StateTextBuffer::smallest;
    const std::string longString = "\"" + repeated("seven  ", 50000) + "\"";
    const std::string longReal = "1." + std::string(100000, '3');
    const std::string longInteger = std::string(100000, '7');
    struct Case
    {
        const char* what;
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {"many lines", linesOfValues(2 * mega) + "  last = 1\n}\n", true},
        {"long strings and numbers",
         linesOfValues(mega)
             + repeated("  s = " + longString + ",\n  r = " + longReal + ",\n  i = " + longInteger + ",\n", 4)
             + "  last = 1\n}\n",
         true},
        {"an error after whole huge pages went", linesOfValues(5 * mega) + "  last = ?\n}\n", false},
        {"an error just after the pages that went, on a line that began among them",
         linesOfValues(mega) + "  s = " + longString + ", x = ?\n}\n", false},
        {"the bad end of a long list, reported at its start",
         linesOfValues(mega / 2) + "  big = {" + repeated("1, ", 400000) + "1 ?}\n}\n", false},
        {"a value missing at the end of a line that began among the pages that went",
         linesOfValues(mega) + "  " + repeated("k = 1, ", 200000) + "z = ?\n}\n", false},
        {"a string that never ends", linesOfValues(mega) + "  s = \"" + std::string(mega / 2, 'x') + "\n", false},
        {"a class template whose parameters never close",
         "\n\n Thing(\n" + linesOfValues(5 * mega).substr(2) + "  last = 1 ]\n", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.text.size(), mega);
        juce::MemoryInputStream input(c.text.data(), c.text.size(), false);
        StateTextBuffer buffer;
        ASSERT_TRUE(buffer.read(input));
        RecordingContext fromBuffer, fromMemory;
        StatePtr read, expected;
        {
            StateTextParser parser(buffer.text(), buffer, "large", fromBuffer.context);
            read = parser.parseState(true);
        }
        {
            StateTextParser parser(juce::String::fromUTF8(c.text.data(), static_cast<int>(c.text.size())), "large",
                                   fromMemory.context);
            expected = parser.parseState(true);
        }
        EXPECT_GT(buffer.getDroppedBytes(), c.text.size() / 4);
        EXPECT_EQ(read != nullptr, c.parses);
        EXPECT_EQ(expected != nullptr, c.parses);
        if (read != nullptr && expected != nullptr)
        {
            EXPECT_TRUE(read->equals(*expected));
        }
        EXPECT_EQ(fromMemory.recording.errors.size(), c.parses ? 0u : 1u);
        EXPECT_EQ(fromBuffer.recording.errors, fromMemory.recording.errors);
    }
}

// Little of a large text is left in memory once it is read whole: the huge
// pages the reading has passed went, and so did most of the last ones, beside
// which the tree is all but whole (the text's last megabytes kept to the end
// would add to the most memory a load takes). They go in few calls, each of
// which costs far more than its pages on some systems: a huge page in one,
// the last ones in a few that each halve what is left. The texts end at
// different places in their last huge page.
TEST(StateTextBuffer, LittleOfALargeTextIsLeftOnceItIsRead)
{
    constexpr size_t megabyte = size_t(1) << 20;
    struct Case
    {
        size_t megabytes;
        uint64_t mostCalls;
    };
    for (const auto [megabytes, mostCalls] : {Case{2, 4}, Case{5, 6}})
    {
        SCOPED_TRACE(megabytes);
        const std::string text = linesOfValues(megabytes * megabyte + 12345 * megabytes) + "  last = 1\n}\n";
        juce::MemoryInputStream input(text.data(), text.size(), false);
        StateTextBuffer buffer;
        ASSERT_TRUE(buffer.read(input));
        RecordingContext recorder;
        StateTextParser parser(buffer.text(), buffer, "large", recorder.context);
        ASSERT_NE(parser.parseState(true), nullptr);
        EXPECT_GT(buffer.getDroppedBytes(), text.size() - megabyte / 2);
        EXPECT_LE(buffer.getDropCalls(), mostCalls);
    }
}

// One buffer may read one text after another: the second is read whole and
// parses as from memory, whatever the first left behind (its pages gone, the
// reading's place, its counts).
TEST(StateTextBuffer, ABufferReadAgainHoldsTheNewTextWhole)
{
    constexpr size_t megabyte = size_t(1) << 20;
    const std::string first = linesOfValues(5 * megabyte) + "  last = 1\n}\n";
    const std::string second = "{\n  other = 2," + linesOfValues(2 * megabyte + 777).substr(1) + "  last = 3\n}\n";
    StateTextBuffer buffer;
    for (const std::string* text : {&first, &second, &first})
    {
        juce::MemoryInputStream input(text->data(), text->size(), false);
        ASSERT_TRUE(buffer.read(input));
        ASSERT_EQ(buffer.text().size(), text->size());
        EXPECT_TRUE(buffer.text() == *text);
        RecordingContext fromBuffer, fromMemory;
        StatePtr read;
        {
            StateTextParser parser(buffer.text(), buffer, "large", fromBuffer.context);
            read = parser.parseState(true);
        }
        StateTextParser parser(juce::String::fromUTF8(text->data(), static_cast<int>(text->size())), "large",
                               fromMemory.context);
        const StatePtr expected = parser.parseState(true);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(read->equals(*expected));
        EXPECT_GT(buffer.getDroppedBytes(), text->size() / 2);
        EXPECT_LE(buffer.getDroppedBytes(), text->size());
    }
}

// A text that carries bytes of a file name is saved as escapes and read back
// exactly, and the file stays UTF-8: written as the code points that carry
// them (surrogates), they made the reader take the whole file for
// Windows-1252 and garble every other accent in it. A code point that stands
// for nothing the file can hold is not saved, and the file keeps what it held.
TEST_F(StateFileTest, TextsCarryingBytesOfFileNamesComeBackExactlyBesideOtherCharacters)
{
    const auto text = [](std::initializer_list<juce::juce_wchar> points) {
        juce::String result;
        for (const juce::juce_wchar c : points)
            result += c;
        return StatePtr(new State(result));
    };
    const auto tree = list({{"picture", text({'c', 'a', 'f', 0xdce9, '.', 'p', 'n', 'g'})},
                            {"caption", st("\xc3\x87"
                                           "a co\xc3\xbb"
                                           "te 5 \xe2\x82\xac")}});
    ASSERT_TRUE(save(*tree, file("doc.compo")));
    const juce::MemoryBlock written = [&] {
        juce::MemoryBlock bytes;
        file("doc.compo").loadFileAsData(bytes);
        return bytes;
    }();
    const std::string bytes(static_cast<const char*>(written.getData()), written.getSize());
    EXPECT_TRUE(isValidUtf8(bytes)) << bytes;
    EXPECT_NE(bytes.find("\"caf\\xe9.png\""), std::string::npos) << bytes;
    const auto loaded = loadStateFile(recorder.context, file("doc.compo"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->equals(*tree)) << loaded->toText();

    const auto names = this->names();
    for (const auto& unwritable : {text({'a', 0xd800}), text({0x110000})})
    {
        EXPECT_FALSE(save(*list({{"picture", unwritable}}), file("doc.compo")));
        EXPECT_EQ(this->names(), names);
        juce::MemoryBlock after;
        file("doc.compo").loadFileAsData(after);
        EXPECT_EQ(after, written);
    }
    EXPECT_EQ(recorder.recording.errors,
              std::vector<juce::String>(2, "Could not write file doc.compo: a text holds a code point that is no "
                                           "character (a surrogate, or beyond U+10FFFF)"));
}

TEST_F(StateFileTest, ASaveRemovesWhatInterruptedSavesOfTheSameFileLeft)
{
    const juce::StringArray stale = {"temp_1a2b.doc.compo", "temp_ffffffff.doc.compo.bin", "temp_0.doc.compo.saving"};
    const juce::StringArray others = {"notes.txt",           "temp_123456789.doc.compo", "temp_12.doc.compo.old",
                                      "temp_12.other.compo", "temp_1.other.doc.compo",   "temp_xyz.doc.compo"};
    for (auto& name : stale)
        ASSERT_TRUE(file(name.toRawUTF8()).replaceWithText("left behind"));
    for (auto& name : others)
        ASSERT_TRUE(file(name.toRawUTF8()).replaceWithText("not ours"));
    ASSERT_TRUE(file("temp_1.doc.compo.bin").createDirectory());

    ASSERT_TRUE(save(*twoBuffers(), file("doc.compo")));
    auto expected = others;
    expected.addArray({"doc.compo", "doc.compo.bin", "temp_1.doc.compo.bin"});
    expected.sort(false);
    EXPECT_EQ(names(), expected);
}

// Saves of one file from several threads take turns, and a load never sees
// the text of one save beside the side file of another.
TEST_F(StateFileTest, SavesAndLoadsOnSeveralThreadsNeverMixVersions)
{
    const auto target = file("doc.compo");
    const StatePtr versions[] = {list({{"v", st("a")}, {"x", buffer("aaaa")}, {"y", buffer("AA")}}),
                                 list({{"v", st("b")}, {"x", buffer("bbbb")}, {"y", buffer("BB")}})};
    ASSERT_TRUE(save(*versions[0], target));

    std::atomic<int> failures{0}, mixed{0};
    auto saveRepeatedly = [&](const StatePtr& tree) {
        for (int i = 0; i < 40; ++i)
        {
            ExecutionContext silent;
            if (!tree->saveToFile(silent, target))
                ++failures;
        }
    };
    auto loadRepeatedly = [&] {
        for (int i = 0; i < 80; ++i)
        {
            ExecutionContext silent;
            const auto loaded = loadStateFile(silent, target);
            if (loaded == nullptr)
                ++failures;
            else if (!loaded->equals(*versions[0]) && !loaded->equals(*versions[1]))
                ++mixed;
        }
    };
    std::thread first(saveRepeatedly, versions[0]), second(saveRepeatedly, versions[1]), reader(loadRepeatedly);
    first.join();
    second.join();
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin"}));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
