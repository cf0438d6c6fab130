#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/FileKinds.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;
using Directories = FileTest;

constexpr int64_t active = qix::ActivationState::active;
constexpr int64_t requested = qix::ActivationState::activationRequested;
constexpr int64_t inactive = qix::ActivationState::inactive;

juce::StringArray namesOf(const std::vector<kavel::DirectoryEntry>& entries)
{
    juce::StringArray names;
    for (const auto& entry : entries)
        names.add(entry.name);
    return names;
}

juce::StringArray childNames(const kavel::CompositeFile& composite)
{
    juce::StringArray names;
    for (int i = 0; i < composite.getNumChildren(); ++i)
        names.add(composite.getChild(i)->getFriendlyName());
    return names;
}

bool makeFifo(const juce::File& path)
{
    return ::mkfifo(path.getFullPathName().toRawUTF8(), 0600) == 0 && path.exists();
}

TEST(DirectoryEntries, RanksThenCaseBlindNamesThenCodePointsOrderTheListing)
{
    using kavel::DirectoryEntry;
    std::vector<DirectoryEntry> entries = {
        {false, "c.txt"},   {true, "beta"},      {false, "readme"},    {false, "B.txt"},
        {true, "Alpha"},    {true, "Workbench"}, {true, "Essentials"}, {true, "Bedrock"},
        {true, "Showcase"}, {false, "x"},        {false, "X"},         {true, "bedrock"},
    };
    std::sort(entries.begin(), entries.end(), kavel::compareDirectoryEntries);
    EXPECT_EQ(namesOf(entries), (juce::StringArray{"Bedrock", "Showcase", "Essentials", "Workbench", "Alpha", "bedrock",
                                                   "beta", "readme", "X", "x", "B.txt", "c.txt"}));
    EXPECT_EQ(kavel::getDirectoryEntryRank({false, "Bedrock"}), 1);
    EXPECT_EQ(kavel::getDirectoryEntryRank({true, "Bedrock"}), 6);
    EXPECT_EQ(kavel::getDirectoryEntryRank({true, "Workbench"}), 3);
}

TEST_F(Directories, ListingSkipsHiddenAndSideFilesCaseSensitivelyAndListsDocumentFolderAsFiles)
{
    tree.directory.getChildFile("beta").createDirectory();
    tree.directory.getChildFile("Alpha").createDirectory();
    tree.write("readme");
    tree.write("c.txt");
    tree.write("B.txt");
    tree.write(".hidden");
    tree.write(".kavel/cache.dat");
    tree.directory.getChildFile("y.bin").createDirectory();
    tree.directory.getChildFile("z.BIN").createDirectory();
    tree.write("a.BIN");
    tree.write("a.bin");
    tree.write("a.qix");
    tree.write("a.AutoSave");
    tree.write("a.autosave");
    tree.write("x/.content");
    tree.directory.getChildFile("w").createDirectory();
    tree.directory.getChildFile("w/.content").createDirectory();

    const auto entries = kavel::listDirectoryEntries(tree.directory);
    EXPECT_EQ(namesOf(entries), (juce::StringArray{"Alpha", "beta", "w", "z.BIN", "readme", "x", "a.autosave", "a.BIN",
                                                   "B.txt", "c.txt"}));
    for (const auto& entry : entries)
        EXPECT_EQ(entry.isDirectory,
                  entry.name == "Alpha" || entry.name == "beta" || entry.name == "w" || entry.name == "z.BIN")
            << entry.name;
    EXPECT_TRUE(kavel::listDirectoryEntries(tree.directory.getChildFile("missing")).empty());
}

TEST_F(Directories, FifosAndLinksToDevicesAreNeitherListedNorOpened)
{
    startDataService();
    const juce::File media = tree.directory.getChildFile("Media");
    media.createDirectory();
    tree.write("Media/clip.txt");
    ASSERT_TRUE(makeFifo(media.getChildFile("pipe.compo")));
    ASSERT_TRUE(makeFifo(media.getChildFile("stream.tst")));
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(media.getChildFile("zero.tst"), false));
    ASSERT_TRUE(juce::File("/dev/null").createSymbolicLink(media.getChildFile("null.psd"), false));
    // A link to a regular file is followed.
    ASSERT_TRUE(media.getChildFile("clip.txt").createSymbolicLink(media.getChildFile("linked.txt"), false));

    EXPECT_EQ(namesOf(kavel::listDirectoryEntries(media)), (juce::StringArray{"clip.txt", "linked.txt"}));
    for (const char* name : {"pipe.compo", "stream.tst", "zero.tst", "null.psd"})
    {
        std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(media.getChildFile(name)));
        EXPECT_EQ(file, nullptr) << name;
    }
    // No format opens them either: asking would block on the FIFO.
    const int asked = filetest::FirstTestFormat::numCanRead;
    EXPECT_EQ(kavel::getContentClassForNativeFile(media.getChildFile("stream.tst"))->getName(), "Object");
    EXPECT_EQ(kavel::getContentClassForNativeFile(media.getChildFile("zero.tst"))->getName(), "Object");
    EXPECT_EQ(filetest::FirstTestFormat::numCanRead, asked);

    juce::StringArray children;
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.populate(data().getExecutionContext());
        children = childNames(directory);
    });
    EXPECT_EQ(children, (juce::StringArray{"clip.txt", "linked.txt"}));
}

TEST_F(Directories, PopulateKeepsChildrenByNameAndNotifiesOnlyOnChange)
{
    startDataService();
    tree.write("Media/a.txt");
    tree.write("Media/b.txt");
    onDataThread([&] {
        kavel::Directory directory(tree.directory.getChildFile("Media"));
        qix::ExecutionContext& context = data().getExecutionContext();
        directory.populate(context);
        ASSERT_EQ(childNames(directory), (juce::StringArray{"a.txt", "b.txt"}));
        kavel::File* a = directory.getChild(0);
        // The first run marks nothing modified.
        EXPECT_FALSE(a->modified.getValue());
        EXPECT_FALSE(directory.getChild(1)->modified.getValue());

        const uint64_t changes = directory.files.getNumChanges();
        directory.getCache().saveIfNeeded(context, false);
        directory.populate(context);
        EXPECT_EQ(directory.files.getNumChanges(), changes);
        EXPECT_EQ(directory.getChild(0), a);
        // Marked dirty even so.
        EXPECT_TRUE(directory.getCache().isDirty());

        tree.write("Media/0.txt");
        tree.directory.getChildFile("Media/b.txt").deleteFile();
        directory.populate(context);
        ASSERT_EQ(childNames(directory), (juce::StringArray{"0.txt", "a.txt"}));
        EXPECT_GT(directory.files.getNumChanges(), changes);
        EXPECT_EQ(directory.getChild(1), a);
        EXPECT_TRUE(directory.getChild(0)->modified.getValue());
        EXPECT_FALSE(a->modified.getValue());
    });
}

TEST_F(Directories, PopulateDropsTheSecondChildOfANameAndChildrenFollowTheEditability)
{
    startDataService();
    tree.write("Media/a.txt");
    tree.write("Media/b.txt");
    onDataThread([&] {
        kavel::Directory directory(tree.directory.getChildFile("Media"));
        qix::ExecutionContext& context = data().getExecutionContext();
        kavel::File* first = new kavel::DataFile(tree.directory.getChildFile("Media/a.txt"));
        kavel::File* second = new kavel::DataFile(tree.directory.getChildFile("Media/a.txt"));
        second->enableReferenceCounting();
        second->addReference();
        directory.files.append(first, false);
        directory.files.append(second, false);
        directory.populate(context);
        EXPECT_EQ(childNames(directory), (juce::StringArray{"a.txt", "b.txt"}));
        EXPECT_EQ(directory.getChild(0), first);
        // Still alive: the test holds it.
        EXPECT_EQ(second->getReferenceCount(), 1);
        second->release(true);

        kavel::Directory locked(tree.directory.getChildFile("Media"));
        locked.editable.setValue(inactive);
        locked.populate(context);
        ASSERT_EQ(locked.getNumChildren(), 2);
        EXPECT_EQ(locked.getChild(0)->editable.getValue(), requested);
    });
}

TEST_F(Directories, WritePermissionsAndCreatingDirectories)
{
    startDataService();
    bool writable = false, missingWritable = true, programs = true;
    onDataThread([&] {
        kavel::Directory directory(tree.directory);
        writable = directory.hasWritePermissions();
        missingWritable = kavel::Directory(tree.directory.getChildFile("missing")).hasWritePermissions();
        programs = kavel::Directory(juce::File("/usr/share")).hasWritePermissions();

        kavel::Directory made(tree.directory.getChildFile("new/deeper"));
        made.createDirectory();
        made.createDirectory();
        kavel::Directory().createDirectory();
    });
    EXPECT_TRUE(writable);
    EXPECT_FALSE(missingWritable);
    EXPECT_FALSE(programs);
    EXPECT_TRUE(tree.directory.getChildFile("new/deeper").isDirectory());
    EXPECT_EQ(log->count("error Cannot create directory: " + tree.directory.getChildFile("new/deeper").getFullPathName()
                         + " already exists"),
              1);
    EXPECT_EQ(log->count("error Cannot create directory: no native file"), 1);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
