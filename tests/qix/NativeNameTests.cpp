#include "StateTestSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <qix/state/NativeFolder.h>

#include <fstream>
#include <iterator>
#include <set>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

using qix::testing::codePoints;

// Names decode one byte that is not UTF-8 to one code point of U+DC80 to
// U+DCFF and encode back to the same bytes; the readable form shows those
// bytes as Latin-1.
TEST(NativeName, DecodesEveryByteAndEncodesBackTheSameBytes)
{
    const struct
    {
        const char* label;
        std::string bytes;
        juce::String name;
        juce::String readable;
    } cases[] = {
        {"ASCII", "plain.txt", "plain.txt", "plain.txt"},
        {"UTF-8", "caf\xc3\xa9.compo", utf8("caf\xc3\xa9.compo"), utf8("caf\xc3\xa9.compo")},
        {"Latin-1", "caf\xe9.compo", codePoints({'c', 'a', 'f', 0xdce9, '.', 'c', 'o', 'm', 'p', 'o'}),
         utf8("caf\xc3\xa9.compo")},
        {"two bytes no UTF-8 reads", "\xff\xfe.txt", codePoints({0xdcff, 0xdcfe, '.', 't', 'x', 't'}),
         utf8("\xc3\xbf\xc3\xbe.txt")},
        {"lone continuation byte", "a\x80z", codePoints({'a', 0xdc80, 'z'}), utf8("a\xef\xbf\xbdz")},
        {"overlong form", "\xc0\xae", codePoints({0xdcc0, 0xdcae}), utf8("\xc3\x80\xc2\xae")},
        {"encoded surrogate", "\xed\xb3\xa9", codePoints({0xdced, 0xdcb3, 0xdca9}), utf8("\xc3\xad\xc2\xb3\xc2\xa9")},
        {"cut sequence at the end", "x\xe6\x97", codePoints({'x', 0xdce6, 0xdc97}), utf8("x\xc3\xa6\xef\xbf\xbd")},
        {"UTF-8 beside a stray byte", "\xe6\x97\xa5\xff", codePoints({0x65e5, 0xdcff}), utf8("\xe6\x97\xa5\xc3\xbf")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const juce::String name = qix::decodeNativeName(c.bytes);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(qix::encodeNativeName(name), std::optional<std::string>(c.bytes));
        EXPECT_EQ(qix::holdsUndecodedBytes(name), !qix::isValidUtf8(c.bytes));
        EXPECT_EQ(qix::getReadableName(name), c.readable);
        EXPECT_EQ(qix::getNativePath(juce::File("/folder").getChildFile(name)), "/folder/" + c.bytes);
    }
}

// A name whose carried bytes would be read back as another name stands for
// no bytes: the mapping stays one to one and no call goes to another file.
TEST(NativeName, NamesThatNoBytesDecodeToAreRefused)
{
    const struct
    {
        const char* label;
        juce::String name;
        bool encodes;
    } cases[] = {
        {"carried bytes that make a UTF-8 sequence", codePoints({0xdcc3, 0xdca9}), false},
        {"a high surrogate", codePoints({'a', 0xd800}), false},
        {"a low surrogate below the carried range", codePoints({0xdc7f}), false},
        {"a carried byte that stays one", codePoints({0xdc80}), true},
        {"carried bytes that make no sequence", codePoints({0xdcc3, 'x'}), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(qix::encodeNativeName(c.name).has_value(), c.encodes);
        EXPECT_EQ(qix::getNativePath(juce::File("/folder").getChildFile(c.name)).empty(), !c.encodes);
        // A name given by the user never holds a surrogate.
        EXPECT_TRUE(qix::getNativeNameError(c.name).contains("surrogate"));
    }
    EXPECT_TRUE(qix::getNativeNameError(utf8("caf\xc3\xa9")).isEmpty());
}

// The listing and the byte-path calls act on exactly the file listed, never
// on the one whose bytes are the UTF-8 of its carried code points.
TEST(NativeName, FolderCallsActOnTheListedBytes)
{
    const juce::File folder = qix::testing::makeTemporaryFolder("NativeNameTest");
    ASSERT_TRUE(folder.isDirectory());
    const std::string root = folder.getFullPathName().toStdString();
    auto write = [&root](const std::string& name, const std::string& bytes) {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    };
    auto read = [&root](const std::string& name) {
        std::ifstream in(root + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The Latin-1 name and the UTF-8 bytes of its carried code point, side by side.
    write("caf\xe9.txt", "latin");
    write("caf\xed\xb3\xa9.txt", "decoy");
    write("\xff\xfe.txt", "ff fe");

    std::set<juce::String> names;
    juce::File latin, pair;
    for (const auto& [file, kind] : qix::listNativeFolder(folder).entries)
    {
        EXPECT_EQ(kind, platform::FileKind::regularFile);
        names.insert(file.getFileName());
        if (qix::getNativePath(file) == root + "/caf\xe9.txt")
            latin = file;
        if (qix::getNativePath(file) == root + "/\xff\xfe.txt")
            pair = file;
    }
    EXPECT_EQ(names.size(), 3u);
    ASSERT_NE(latin, juce::File());
    ASSERT_NE(pair, juce::File());

    const std::unique_ptr<juce::InputStream> input = qix::openNativeInput(latin);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->readEntireStreamAsString(), "latin");
    EXPECT_EQ(qix::getNativeSize(pair), 5);
    EXPECT_GT(qix::getNativeModificationTime(pair), 0);

    const juce::File moved = qix::getChildNamed(folder, latin.getFileName() + ".moved");
    ASSERT_TRUE(qix::moveNative(latin, moved));
    EXPECT_EQ(read("caf\xe9.txt.moved"), "latin");
    ASSERT_TRUE(qix::copyNativeFile(moved, latin));
    EXPECT_EQ(read("caf\xe9.txt"), "latin");
    ASSERT_TRUE(qix::deleteNative(moved));
    ASSERT_TRUE(qix::deleteNative(pair));
    EXPECT_FALSE(qix::nativeExists(pair));
    const juce::File sub = qix::getChildNamed(folder, qix::decodeNativeName("d\xe9"));
    EXPECT_TRUE(qix::createNativeDirectory(sub));
    EXPECT_EQ(platform::getFileKind(root + "/d\xe9"), platform::FileKind::directory);

    std::set<std::string> left;
    for (const platform::FolderEntry& entry : platform::listFolder(root))
        left.insert(entry.name);
    EXPECT_EQ(left, (std::set<std::string>{"caf\xe9.txt", "caf\xed\xb3\xa9.txt", "d\xe9"}));
    EXPECT_EQ(read("caf\xed\xb3\xa9.txt"), "decoy");
    EXPECT_TRUE(qix::deleteRecursively(folder));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
