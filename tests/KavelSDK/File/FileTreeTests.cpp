#include "KavelSDK/File/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;
using filetest::TestDocument;
using filetest::TestDocumentContent;
using filetest::TestFile;
using filetest::TestFolder;
using FileTree = FileTest;

constexpr int64_t active = qix::ActivationState::active;
constexpr int64_t requested = qix::ActivationState::activationRequested;
constexpr int64_t inactive = qix::ActivationState::inactive;

// Media/sub/b.txt and Media/a.txt in the data tree; on the data thread.
struct SmallTree
{
    TestFolder* media = nullptr;
    TestFolder* sub = nullptr;
    TestFile* a = nullptr;
    TestFile* b = nullptr;
};

SmallTree buildSmallTree(kavel::DataRootDirectory& root, const filetest::TemporaryTree& tree)
{
    SmallTree t;
    tree.write("Media/a.txt");
    tree.write("Media/sub/b.txt");
    t.media = new TestFolder(tree.directory.getChildFile("Media"));
    root.mediaDirectories.files.insertSorted(t.media);
    t.sub = new TestFolder(tree.directory.getChildFile("Media/sub"));
    t.media->files.insertSorted(t.sub);
    t.a = new TestFile(tree.directory.getChildFile("Media/a.txt"));
    t.media->files.insertSorted(t.a);
    t.b = new TestFile(tree.directory.getChildFile("Media/sub/b.txt"));
    t.sub->files.insertSorted(t.b);
    return t;
}

TEST_F(FileTree, EditabilityRunsDownTheTreeBothWaysAndKeepsInactiveChildren)
{
    startDataService();
    std::vector<int64_t> off, on, heldBack;
    onDataThread([&] {
        SmallTree t = buildSmallTree(root(), tree);
        t.a->editable.setValue(inactive);
        t.media->editable.setValue(inactive);
        off = {t.sub->editable.getValue(), t.b->editable.getValue(), t.a->editable.getValue()};
        t.media->editable.setValue(active);
        on = {t.sub->editable.getValue(), t.b->editable.getValue(), t.a->editable.getValue()};
        // Switched on under a parent that is not: held back.
        t.sub->editable.setValue(inactive);
        t.b->editable.setValue(active);
        heldBack = {t.b->editable.getValue()};
    });
    EXPECT_EQ(off, (std::vector<int64_t>{requested, requested, inactive}));
    EXPECT_EQ(on, (std::vector<int64_t>{active, active, inactive}));
    EXPECT_EQ(heldBack, (std::vector<int64_t>{requested}));
}

TEST_F(FileTree, OnlyEditableCanBeEditedWhileAFileIsNotEditable)
{
    TestFile file(tree.write("a.txt"));
    EXPECT_TRUE(file.autoReload.isEditable());
    EXPECT_TRUE(file.colorLabel.isEditable());
    file.editable.setValue(inactive);
    EXPECT_TRUE(file.editable.isEditable());
    EXPECT_FALSE(file.autoReload.isEditable());
    EXPECT_FALSE(file.nativeFile.isEditable());
    EXPECT_FALSE(file.colorLabel.isEditable());
    // Read-only members never are.
    file.editable.setValue(active);
    EXPECT_FALSE(file.numUsers.isEditable());
}

TEST_F(FileTree, PathsRunFromTheMediaDirectoryAndAreEmptyOutsideTheTree)
{
    startDataService();
    juce::StringArray paths;
    onDataThread([&] {
        SmallTree t = buildSmallTree(root(), tree);
        auto* unsaved = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().unsavedDocuments.append(unsaved, true);
        paths = {t.media->getPath(), t.a->getPath(), t.b->getPath(), t.b->toString(), unsaved->getPath()};
    });
    EXPECT_EQ(paths, (juce::StringArray{"Media", "Media/a.txt", "Media/sub/b.txt", "Media/sub/b.txt", ""}));
    TestFile loose(tree.write("loose.txt"));
    EXPECT_EQ(loose.getPath(), "");
}

TEST_F(FileTree, NamesAndExtensions)
{
    const struct
    {
        const char* path;
        const char* name;
        const char* withoutExtension;
        const char* extension;
    } cases[] = {{"clips/intro.final.mov", "intro.final.mov", "intro.final", "mov"},
                 {"clips/readme", "readme", "readme", ""},
                 {"clips.v2/readme", "readme", "readme", ""}};
    for (const auto& c : cases)
    {
        TestFile file(tree.directory.getChildFile(c.path));
        EXPECT_EQ(file.getFriendlyName(), c.name);
        EXPECT_EQ(file.getNameWithoutExtension(), c.withoutExtension) << c.path;
        EXPECT_EQ(file.getExtension(), c.extension) << c.path;
    }
}

TEST_F(FileTree, AChildNameMustBeOnePathComponent)
{
    TestFolder folder(tree.directory);
    const struct
    {
        const char* name;
        const char* error;
    } cases[] = {{"b.txt", ""},
                 {"..", "\"..\" is not a file name"},
                 {".", "\".\" is not a file name"},
                 {"", "A file name cannot be empty"},
                 {"  ", "A file name cannot be empty"},
                 {"a/b", "The file name \"a/b\" holds a path separator"},
                 {"../../etc/passwd", "The file name \"../../etc/passwd\" holds a path separator"},
                 {"a\\b", "The file name \"a\\b\" holds a path separator"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(kavel::getFileNameError(c.name), c.error) << c.name;
        const juce::File child = folder.getNativeChildFile(c.name);
        if (juce::String(c.error).isEmpty())
            EXPECT_EQ(child, tree.directory.getChildFile(c.name));
        else
            EXPECT_EQ(child.getFullPathName(), "") << c.name;
    }
    // A directory that is not on disk has no children.
    TestFolder missing(tree.directory.getChildFile("missing"));
    EXPECT_EQ(missing.getNativeChildFile("b.txt").getFullPathName(), "");
}

TEST_F(FileTree, ChangingTheNativeFileForgetsTheRecordedTime)
{
    startDataService();
    int64_t before = 0, after = -1;
    onDataThread([&] {
        TestFile* file = addMediaFile("a.txt");
        file->ensureIsUpToDate();
        before = file->lastModificationTime.getValue();
        file->nativeFile.setValue(tree.write("b.txt"));
        after = file->lastModificationTime.getValue();
    });
    EXPECT_NE(before, 0);
    EXPECT_EQ(after, 0);
}

TEST_F(FileTree, ChildrenAreFoundByNameAndByPath)
{
    startDataService();
    std::vector<kavel::File*> found;
    SmallTree t;
    onDataThread([&] {
        t = buildSmallTree(root(), tree);
        found = {t.media->findChild("a.txt"),
                 t.media->findChild("A.txt"),
                 kavel::File::findChildByPath(t.media, "sub/b.txt"),
                 kavel::File::findChildByPath(t.media, "\\sub\\\\ /b.txt"),
                 kavel::File::findChildByPath(t.media, ""),
                 kavel::File::findChildByPath(t.media, "sub/../a.txt"),
                 kavel::File::findChildByPath(t.media, "sub/c.txt"),
                 t.media->findFileByNativeFile(tree.directory.getChildFile("Media/sub/b.txt")),
                 t.media->findFileByNativeFile(tree.directory.getChildFile("MEDIA/SUB/B.TXT")),
                 t.media->findFileByNativeFile(tree.directory.getChildFile("Other/b.txt"))};
    });
    const std::vector<kavel::File*> expected = {t.a,     nullptr, t.b, t.b,     t.media,
                                                nullptr, nullptr, t.b, nullptr, nullptr};
    EXPECT_EQ(found, expected);
}

// A free name keeps the name when it can, else counts on from the number the
// name ends with (as wide as it was), else adds " 2", " 3"...
TEST_F(FileTree, AFreeChildNameCountsOnFromTheNumberTheNameEndsWith)
{
    const struct
    {
        std::vector<const char*> taken;
        const char* name;
        const char* extension;
        const char* expected;
    } cases[] = {
        {{}, "clip.mov", "mov", "clip.mov"},
        {{"clip.mov"}, "clip.mov", "mov", "clip 2.mov"},
        {{"clip.mov", "clip 2.mov", "clip 3.mov"}, "clip", "mov", "clip 4.mov"},
        {{"a.png"}, "a", "png", "a 2.png"},
        {{"take09.png", "take10.png"}, "take09", "png", "take11.png"},
        {{"take9.png", "take10.png"}, "take9.png", "png", "take11.png"},
        {{"007.png"}, "007", "png", "008.png"},
        {{"shot099.png"}, "shot099", "png", "shot100.png"},
        {{"notes"}, "notes", "", "notes 2"},
        {{"v1.2"}, "v1", "2", "v2.2"},
    };
    for (const auto& c : cases)
    {
        TestFolder folder(tree.directory.getChildFile("Free"));
        for (const char* name : c.taken)
            folder.files.insertSorted(new TestFile(tree.directory.getChildFile("Free").getChildFile(name)));
        EXPECT_EQ(folder.findFreeChildName(c.name, c.extension), c.expected) << c.name;
    }
    EXPECT_EQ(kavel::makeNumberedFileName("clip", "mov", -1), "clip.mov");
    EXPECT_EQ(kavel::makeNumberedFileName("clip", "mov", 0), "clip 0.mov");
    EXPECT_EQ(kavel::makeNumberedFileName("clip", "", 3), "clip 3");
}

TEST_F(FileTree, FileVectorsKeepFriendlyNamesInCharacterCodeOrder)
{
    const struct
    {
        const char* inserted;
        const char* order;
    } cases[] = {{"b", "A a b c"}, {"B", "A B a c"}, {"a", "A a a c"}, {"d", "A a c d"}, {"0", "0 A a c"}};
    for (const auto& c : cases)
    {
        kavel::FileVector files;
        for (const char* name : {"A", "a", "c"})
            files.append(new TestFile(tree.directory.getChildFile(name)), false);
        files.insertSorted(new TestFile(tree.directory.getChildFile(c.inserted)));
        juce::StringArray names;
        for (int i = 0; i < files.size(); ++i)
            names.add(files.getElement(i)->getFriendlyName());
        EXPECT_EQ(names.joinIntoString(" "), c.order) << c.inserted;
    }
}

TEST_F(FileTree, FileVectorsMoveFilesToTheirPlaceAndFindAndRemoveThemByName)
{
    kavel::FileVector here, there;
    for (const char* name : {"b", "d", "f"})
        here.append(new TestFile(tree.directory.getChildFile(name)), false);
    for (const char* name : {"a", "c"})
        there.append(new TestFile(tree.directory.getChildFile(name)), false);
    auto namesOf = [](const kavel::FileVector& v) {
        juce::StringArray names;
        for (int i = 0; i < v.size(); ++i)
            names.add(v.getElement(i)->getFriendlyName());
        return names.joinIntoString(" ");
    };

    kavel::File* d = here.findByName("d");
    ASSERT_NE(d, nullptr);
    here.moveSorted(d, there);
    EXPECT_EQ(namesOf(here), "b f");
    EXPECT_EQ(namesOf(there), "a c d");
    EXPECT_EQ(d->getOwner(), &there);

    // Renamed in place, it moves to its new place in the same vector.
    kavel::File* a = there.findByName("a");
    a->nativeFile.setValue(tree.directory.getChildFile("z"));
    there.moveSorted(a, there);
    EXPECT_EQ(namesOf(there), "c d z");

    there.removeByName("d");
    EXPECT_EQ(namesOf(there), "c z");
    EXPECT_EQ(there.findByName("D"), nullptr);
}

// --- keeping up with the disk ------------------------------------------------------------------------------

TEST_F(FileTree, TheFirstCheckRecordsTheTimeAndALaterNewerTimeMarksTheFileModified)
{
    startDataService();
    bool modifiedAtFirst = true, modifiedLater = false;
    int64_t first = 0, later = 0, cached = 0;
    juce::StringArray events;
    onDataThread([&] {
        TestFile* file = addMediaFile("a.txt");
        file->events.clear();
        file->ensureIsUpToDate();
        first = file->lastModificationTime.getValue();
        modifiedAtFirst = file->modified.getValue();
        cached = file->lastCachedTime.getValue();
        file->nativeFile.getValue().setLastModificationTime(juce::Time(first + 60000));
        // The native file went back in time: nothing changes.
        file->ensureIsUpToDate();
        later = file->lastModificationTime.getValue();
        modifiedLater = file->modified.getValue();
        events = file->events;
    });
    EXPECT_NE(first, 0);
    EXPECT_FALSE(modifiedAtFirst);
    EXPECT_NE(cached, 0);
    EXPECT_EQ(later, first + 60000);
    EXPECT_TRUE(modifiedLater);
    EXPECT_EQ(events.joinIntoString(", "), "check, populate, check, populate");
    const juce::StringArray lines = log->get();
    int scopes = 0;
    for (const auto& line : lines)
        scopes += line.startsWith("scope Updating ")
                  && line.endsWith(" " + tree.directory.getChildFile("a.txt").getFullPathName());
    EXPECT_EQ(scopes, 2) << lines.joinIntoString("\n");
    bool hasTimes = false;
    for (const auto& line : lines)
        hasTimes = hasTimes || (line.startsWith("information Previous time: ") && line.contains(", new time: "));
    EXPECT_TRUE(hasTimes) << lines.joinIntoString("\n");
}

TEST_F(FileTree, TimesInTheUpdateLogReadAsDayMonthYearAndClock)
{
    startDataService();
    onDataThread([&] {
        TestFile* file = addMediaFile("a.txt");
        file->nativeFile.getValue().setLastModificationTime(juce::Time(2026, 11, 3, 7, 5, 9, 0, true));
        file->ensureIsUpToDate();
    });
    int found = 0;
    for (const auto& line : log->get())
        found += line.startsWith("information Previous time: ") && line.endsWith(", new time: 3 Dec 2026 7:05:09");
    EXPECT_EQ(found, 1) << log->get().joinIntoString("\n");
}

TEST_F(FileTree, WhileChecksAreSuspendedNothingIsChecked)
{
    startDataService();
    int64_t recorded = -1;
    onDataThread([&] {
        TestFile* file = addMediaFile("a.txt");
        data().setUpToDateChecksSuspended(true);
        file->ensureIsUpToDate();
        data().setUpToDateChecksSuspended(false);
        recorded = file->lastModificationTime.getValue();
    });
    EXPECT_EQ(recorded, 0);
}

TEST_F(FileTree, TwoChecksWithinASecondCheckOnce)
{
    startDataService();
    int checks = 0;
    onDataThread([&] {
        TestFile* file = addMediaFile("a.txt");
        file->events.clear();
        file->checkIsUpToDate();
        file->checkIsUpToDate();
        checks = static_cast<int>(std::count(file->events.begin(), file->events.end(), juce::String("check")));
    });
    EXPECT_EQ(checks, 1);
}

TEST_F(FileTree, TheRequestIntervalIsMeasuredAcrossTheClocksWrap)
{
    const struct
    {
        uint32_t last;
        uint32_t now;
        bool within;
    } cases[] = {{0, 5, false},
                 {1000, 1000, true},
                 {1000, 1999, true},
                 {1000, 2000, false},
                 {0xFFFFFF00u, 0x000002E7u, true},
                 {0xFFFFFF00u, 0x000002E8u, false},
                 // A clock read before the last request is far from it.
                 {5000, 4999, false}};
    for (const auto& c : cases)
        EXPECT_EQ(kavel::File::isWithinUpToDateRequestInterval(c.last, c.now), c.within) << c.last << " " << c.now;
}

TEST_F(FileTree, QueuedFilesAreServedOneAStepNewestFirst)
{
    startDataService();
    juce::StringArray served;
    onDataThread([&] {
        TestFile* a = addMediaFile("a.txt");
        TestFile* b = addMediaFile("b.txt");
        TestFile* c = addMediaFile("c.txt");
        for (TestFile* f : {a, b, c})
            f->events.clear();
        data().queueFileUpdate(a);
        data().queueFileUpdate(b);
        data().queueFileUpdate(c);
        auto serveOne = [&] {
            EXPECT_TRUE(data().servePendingUpToDateFile());
            for (TestFile* f : {a, b, c})
                if (f->events.contains("check"))
                {
                    served.add(f->getFriendlyName());
                    f->events.clear();
                }
        };
        serveOne();
        // Asked again before it is served, a moves to the end.
        data().queueFileUpdate(a);
        serveOne();
        serveOne();
        EXPECT_FALSE(data().servePendingUpToDateFile());
    });
    EXPECT_EQ(served.joinIntoString(" "), "c.txt a.txt b.txt");
}

TEST_F(FileTree, AnUpToDateRequestFromAnotherThreadIsQueuedAndServed)
{
    startDataService();
    TestFile* file = nullptr;
    onDataThread([&] { file = addMediaFile("a.txt"); });
    kavel::EnsureIsUpToDateFileMessage message;
    onDataThread([&] {
        kavel::pointAt(message.file, file);
        file->events.clear();
    });
    qix::processMessage(data(), message, nullptr);
    EXPECT_TRUE(servicetest::eventually([&] {
        bool checked = false;
        onDataThread([&] { checked = file->events.contains("check"); });
        return checked;
    }));
}

TEST_F(FileTree, ReloadUnloadsAndReloadsForItsUsersAndDropsThePicture)
{
    startDataService();
    juce::StringArray events, childEvents;
    bool pictureLeft = true;
    onDataThread([&] {
        SmallTree t = buildSmallTree(root(), tree);
        t.sub->addUser(nullptr);
        const juce::File picture = t.sub->getPreviewImageFile();
        picture.replaceWithText("old picture");
        t.sub->events.clear();
        t.b->events.clear();
        t.sub->reload(true);
        events = t.sub->events;
        childEvents = t.b->events;
        pictureLeft = picture.exists();
    });
    EXPECT_EQ(events.joinIntoString(", "), "unload, load, check, populate");
    EXPECT_EQ(childEvents.joinIntoString(", "), "unload, check, populate");
    EXPECT_FALSE(pictureLeft);
}

TEST_F(FileTree, SwitchingAutoReloadOnReloadsAndAChangedFileReloadsOnItsWatch)
{
    startDataService();
    juce::StringArray switched, unchanged, watched;
    onDataThread([&] {
        TestFile* same = addMediaFile("a.txt");
        TestFile* changed = addMediaFile("b.txt");
        for (TestFile* file : {same, changed})
            file->ensureIsUpToDate();
        same->events.clear();
        same->autoReload.setValue(true);
        switched = same->events;
        changed->autoReload.setValue(true);

        same->events.clear();
        same->checkAutoReload();
        unchanged = same->events;

        changed->nativeFile.getValue().setLastModificationTime(
            juce::Time(changed->lastModificationTime.getValue() + 5000));
        changed->events.clear();
        changed->checkAutoReload();
        watched = changed->events;
    });
    EXPECT_EQ(switched.joinIntoString(", "), "unload, check, populate");
    EXPECT_EQ(unchanged.joinIntoString(", "), "check");
    EXPECT_EQ(watched.joinIntoString(", "), "check, populate, unload, check, populate");
    EXPECT_EQ(log->count("scope Auto-reload b.txt"), 1) << log->get().joinIntoString("\n");
    EXPECT_EQ(log->count("scope Auto-reload a.txt"), 0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
