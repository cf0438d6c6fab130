#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/state/NativeFolder.h>
#include <qix/state/StateFile.h>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;

// The cache's clock, moved by hand.
std::atomic<uint32_t> fakeTick{1000};
uint32_t readFakeTick()
{
    return fakeTick.load();
}

std::mutex stepsLock;
juce::StringArray savedSteps;
qix::SaveStepAction recordStep(qix::SaveStep step)
{
    const std::lock_guard<std::mutex> guard(stepsLock);
    savedSteps.add(qix::getSaveStepName(step));
    return qix::SaveStepAction::proceed;
}

class DirectoryCache : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        fakeTick = 1000;
        kavel::CompositeFileCache::setTickSource(&readFakeTick);
        {
            const std::lock_guard<std::mutex> guard(stepsLock);
            savedSteps.clear();
        }
        qix::setSaveStepHook(&recordStep);
        media = tree.directory.getChildFile("Media");
        // Made first: making it changes the folder's time.
        media.getChildFile(".kavel").createDirectory();
        cacheFile = media.getChildFile(".kavel/cache.dat");
    }
    void TearDown() override
    {
        qix::setSaveStepHook(nullptr);
        kavel::CompositeFileCache::setTickSource(nullptr);
        FileTest::TearDown();
    }

    // Keeps the folder's time where it was while files change inside it.
    void keepTime(const std::function<void()>& change)
    {
        const juce::Time time = media.getLastModificationTime();
        change();
        media.setLastModificationTime(time);
    }

    static juce::StringArray childNames(const kavel::CompositeFile& composite)
    {
        juce::StringArray names;
        for (int i = 0; i < composite.getNumChildren(); ++i)
            names.add(composite.getChild(i)->getFriendlyName());
        return names;
    }

    juce::File media;
    juce::File cacheFile;
};

TEST_F(DirectoryCache, IsWrittenFiveSecondsAfterTheLastChangeThroughATemporaryFile)
{
    startDataService();
    tree.write("Media/a.txt", "12345");
    tree.write("Media/b.txt");
    onDataThread([&] {
        kavel::Directory directory(media);
        qix::ExecutionContext& context = data().getExecutionContext();
        directory.ensureIsUpToDate();
        ASSERT_EQ(childNames(directory), (juce::StringArray{"a.txt", "b.txt"}));
        EXPECT_TRUE(directory.getCache().isDirty());

        fakeTick = 4000;
        directory.getChild(0)->colorLabel.setRGB(1.0, 0.0, 0.0);
        fakeTick = 9000;
        directory.checkAutoReload();
        EXPECT_FALSE(cacheFile.exists()) << "5000 ms after the last change is not yet more";
        fakeTick = 9001;
        directory.checkAutoReload();
        EXPECT_TRUE(cacheFile.existsAsFile());
        EXPECT_FALSE(directory.getCache().isDirty());
        (void)context;
    });
    {
        const std::lock_guard<std::mutex> guard(stepsLock);
        EXPECT_TRUE(savedSteps.contains(qix::getSaveStepName(qix::SaveStep::writeTextTemporary)));
        EXPECT_TRUE(savedSteps.contains(qix::getSaveStepName(qix::SaveStep::renameText)));
    }
    // No temporary is left beside it.
    for (const auto& entry : juce::RangedDirectoryIterator(cacheFile.getParentDirectory(), false, "temp_*"))
        ADD_FAILURE() << entry.getFile().getFullPathName();
    EXPECT_TRUE(cacheFile.loadFileAsString().contains("fileName"));
}

TEST_F(DirectoryCache, TheDelayHoldsAcrossTheWrapOfTheTick)
{
    startDataService();
    tree.write("Media/a.txt");
    bool earlyWritten = true, lateWritten = false;
    onDataThread([&] {
        kavel::Directory directory(media);
        fakeTick = 0xFFFFF000u;
        directory.populate(data().getExecutionContext());
        fakeTick = 0x00000300u;
        directory.getCache().saveIfNeeded(data().getExecutionContext(), true);
        earlyWritten = cacheFile.exists();
        fakeTick = 0x00000500u;
        directory.getCache().saveIfNeeded(data().getExecutionContext(), true);
        lateWritten = cacheFile.exists();
    });
    EXPECT_FALSE(earlyWritten);
    EXPECT_TRUE(lateWritten);
}

TEST_F(DirectoryCache, ChildrenComeBackFromTheCacheUntilTheFolderChanges)
{
    startDataService();
    tree.write("Media/a.txt", "12345");
    tree.write("Media/b.txt");
    tree.directory.getChildFile("Media/sub").createDirectory();
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        auto* a = dynamic_cast<kavel::DataFile*>(directory.findChild("a.txt"));
        ASSERT_NE(a, nullptr);
        a->populate(data().getExecutionContext());
        a->colorLabel.setRGB(1.0, 0.0, 0.0);
        directory.getCache().save(data().getExecutionContext());
    });
    ASSERT_TRUE(cacheFile.existsAsFile());
    // Defaults are left out: b.txt's entry is its name and its time.
    const juce::String text = cacheFile.loadFileAsString();
    EXPECT_TRUE(text.contains("softwareVersion"));
    EXPECT_FALSE(text.contains("autoReload"));

    // A file that turns up without the folder's time changing stays unseen.
    keepTime([&] { tree.write("Media/c.txt"); });
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        EXPECT_EQ(childNames(directory), (juce::StringArray{"sub", "a.txt", "b.txt"}));
        auto* a = dynamic_cast<kavel::DataFile*>(directory.findChild("a.txt"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->size.getValue(), 5);
        EXPECT_EQ(a->colorLabel.toFrameworkColour(), juce::Colour(juce::Colours::red));
        EXPECT_EQ(directory.findChild("sub")->getClass()->getName(), "Directory");
        // Restoring is no change to save again.
        EXPECT_FALSE(directory.getCache().isDirty());
        EXPECT_EQ(directory.lastModificationTime.getValue(), directory.getNativeLastModificationTime());
    });

    // Once the folder's time moves on, it is listed again, keeping what the
    // cache restored.
    media.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(10));
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        EXPECT_EQ(childNames(directory), (juce::StringArray{"sub", "a.txt", "b.txt", "c.txt"}));
        EXPECT_EQ(directory.findChild("a.txt")->colorLabel.toFrameworkColour(), juce::Colour(juce::Colours::red));
        EXPECT_TRUE(directory.findChild("c.txt")->modified.getValue());
    });
}

// A restore makes its children by name from one read of the folder: each
// must still get the kind, and the picture, that a look at its own path gives
// (the folder's time unchanged, whatever the entries became since the cache
// was written).
// A name that is not UTF-8 comes back from the cache exactly, with what was
// cached of it, and the cache stays UTF-8 text (which a Latin-1 name written
// as it is would break, turning every other name of the folder).
TEST_F(DirectoryCache, NamesThatAreNotUtf8ComeBackFromTheCacheExactly)
{
    startDataService();
    const std::string folder = media.getFullPathName().toStdString();
    const std::string names[] = {"caf\xe9.txt", "caf\xc3\xa9.txt", "\xff\xfe.txt"};
    for (const std::string& name : names)
        std::ofstream(folder + "/" + name) << "12345";
    const juce::String latin = qix::decodeNativeName(names[0]);
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        kavel::File* file = directory.findChild(latin);
        ASSERT_NE(file, nullptr);
        file->colorLabel.setRGB(1.0, 0.0, 0.0);
        directory.getCache().save(data().getExecutionContext());
    });
    ASSERT_TRUE(cacheFile.existsAsFile());
    const std::string text = cacheFile.loadFileAsString().toStdString();
    EXPECT_TRUE(qix::isValidUtf8(text)) << text;
    EXPECT_NE(text.find("caf\xc3\xa9.txt"), std::string::npos) << text;

    keepTime([] {});
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        juce::StringArray expected;
        for (const std::string& name : names)
            expected.add(qix::decodeNativeName(name));
        juce::StringArray restored = childNames(directory);
        expected.sort(false);
        restored.sort(false);
        EXPECT_EQ(restored, expected);
        kavel::File* file = directory.findChild(latin);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->colorLabel.toFrameworkColour(), juce::Colour(juce::Colours::red));
        EXPECT_EQ(qix::getNativePath(file->nativeFile.getValue()), folder + "/" + names[0]);
        EXPECT_FALSE(directory.getCache().isDirty());
    });
}

TEST_F(DirectoryCache, RestoredChildrenGetTheKindAndPictureTheirOwnPathsGive)
{
    startDataService();
    const juce::File plain = tree.write("Media/plain.txt");
    tree.write("Media/pictured.png");
    const juce::Image image(juce::Image::RGB, 32, 18, true);
    {
        juce::FileOutputStream stream(media.getChildFile(".kavel/pictured.png.jpg"));
        ASSERT_TRUE(juce::JPEGImageFormat().writeImageToStream(image, stream));
    }
    const char* const names[] = {"plain.txt", "pictured.png", "folder.txt",   "doc.compo",  "gone.png",
                                 "pipe.dat",  "link.wav",     "dangling.mov", "linked.dir", "noextension"};
    const qix::StatePtr root = new qix::State();
    const qix::StatePtr entries = new qix::State();
    for (const char* name : names)
    {
        const qix::StatePtr entry = new qix::State();
        entry->addVariable("fileName", new qix::State(name));
        entries->addUnnamedVariable(entry);
    }
    root->addVariable("files", entries);
    keepTime([&] {
        media.getChildFile("folder.txt").createDirectory();
        media.getChildFile("doc.compo").createDirectory();
        media.getChildFile("doc.compo/.content").replaceWithText("x");
        ASSERT_EQ(::mkfifo(media.getChildFile("pipe.dat").getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_EQ(::symlink(plain.getFullPathName().toRawUTF8(),
                            media.getChildFile("link.wav").getFullPathName().toRawUTF8()),
                  0);
        ASSERT_EQ(::symlink("nowhere", media.getChildFile("dangling.mov").getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ(::symlink(media.getChildFile("folder.txt").getFullPathName().toRawUTF8(),
                            media.getChildFile("linked.dir").getFullPathName().toRawUTF8()),
                  0);
        tree.write("Media/noextension");
        root->addVariable("lastModificationTime",
                          new qix::State(static_cast<int64_t>(media.getLastModificationTime().toMilliseconds())));
        ASSERT_TRUE(root->saveToFile(data().getExecutionContext(), cacheFile));
    });
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        for (const char* name : names)
        {
            const std::unique_ptr<kavel::File> looked(kavel::createFileForNativeFile(media.getChildFile(name)));
            kavel::File* restored = directory.findChild(name);
            ASSERT_EQ(restored != nullptr, looked != nullptr) << name;
            if (restored == nullptr)
                continue;
            EXPECT_EQ(restored->getClass()->getName(), looked->getClass()->getName()) << name;
            EXPECT_EQ(restored->nativeFile.getValue(), media.getChildFile(name)) << name;
            EXPECT_EQ(!restored->preview.isEmpty(), restored->hasPreviewImageFile()) << name;
        }
        ASSERT_NE(directory.findChild("pictured.png"), nullptr);
        EXPECT_FALSE(directory.findChild("pictured.png")->preview.isEmpty());
        // Nothing listed the folder: its time was the cache's.
        EXPECT_EQ(directory.lastModificationTime.getValue(), directory.getNativeLastModificationTime());
    });
}

TEST_F(DirectoryCache, AnEmptyFolderRestoresEmptyWithItsTime)
{
    startDataService();
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        directory.getCache().save(data().getExecutionContext());
    });
    keepTime([&] { tree.write("Media/late.txt"); });
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        EXPECT_EQ(directory.getNumChildren(), 0);
        EXPECT_NE(directory.lastModificationTime.getValue(), 0);
    });
}

TEST_F(DirectoryCache, StoredNamesThatLeadOutOfTheFolderAreIgnored)
{
    startDataService();
    tree.write("Media/ok.txt");
    tree.write("outside.txt");
    const qix::StatePtr root = new qix::State();
    root->addVariable("lastModificationTime",
                      new qix::State(static_cast<int64_t>(media.getLastModificationTime().toMilliseconds())));
    const qix::StatePtr entries = new qix::State();
    auto addEntry = [&](qix::State* name) {
        const qix::StatePtr entry = new qix::State();
        entry->addVariable("fileName", name);
        entries->addUnnamedVariable(entry);
    };
    for (const char* name : {"../outside.txt", "sub/../ok.txt", "..", ".", "a\\b", "", "ok.txt", "ok.txt"})
        addEntry(new qix::State(name));
    addEntry(new qix::State(3));
    root->addVariable("files", entries);
    keepTime([&] { ASSERT_TRUE(root->saveToFile(data().getExecutionContext(), cacheFile)); });
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        EXPECT_EQ(childNames(directory), (juce::StringArray{"ok.txt"}));
        EXPECT_EQ(directory.findChild("ok.txt")->nativeFile.getValue(), media.getChildFile("ok.txt"));
    });
    EXPECT_EQ(log->count("error The file name \"a\\b\" holds a path separator"), 0);
}

// A cached entry lies in its folder under its stored name, whatever else the
// entry says of its native file (by name, or by an unnamed entry in the
// native file's place).
TEST_F(DirectoryCache, StoredEntriesCannotMoveAChildsNativeFile)
{
    startDataService();
    tree.write("Media/a.txt");
    tree.write("Media/b.txt");
    tree.write("outside.txt");
    const qix::StatePtr root = new qix::State();
    root->addVariable("lastModificationTime",
                      new qix::State(static_cast<int64_t>(media.getLastModificationTime().toMilliseconds())));
    const qix::StatePtr entries = new qix::State();
    {
        const qix::StatePtr entry = new qix::State();
        entry->addVariable("fileName", new qix::State("a.txt"));
        entry->addVariable("nativeFile", new qix::State(tree.directory.getChildFile("outside.txt").getFullPathName()));
        entries->addUnnamedVariable(entry);
    }
    {
        const qix::StatePtr entry = new qix::State();
        entry->addVariable("fileName", new qix::State("b.txt"));
        entry->addUnnamedVariable(new qix::State("outside.txt"));
        entries->addUnnamedVariable(entry);
    }
    root->addVariable("files", entries);
    keepTime([&] { ASSERT_TRUE(root->saveToFile(data().getExecutionContext(), cacheFile)); });
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.ensureIsUpToDate();
        ASSERT_EQ(childNames(directory), (juce::StringArray{"a.txt", "b.txt"}));
        EXPECT_EQ(directory.findChild("a.txt")->nativeFile.getValue(), media.getChildFile("a.txt"));
        EXPECT_EQ(directory.findChild("b.txt")->nativeFile.getValue(), media.getChildFile("b.txt"));
    });
}

TEST_F(DirectoryCache, ACacheThatCannotBeReadOrHasTheWrongShapeMakesTheFolderListed)
{
    startDataService();
    tree.write("Media/a.txt");
    for (const char* text : {"{files=", "3", "{files=7}", "\x01\x02garbage"})
    {
        keepTime([&] { cacheFile.replaceWithText(text); });
        juce::StringArray names;
        onDataThread([&] {
            kavel::Directory directory(media);
            directory.ensureIsUpToDate();
            names = childNames(directory);
        });
        EXPECT_EQ(names, (juce::StringArray{"a.txt"})) << text;
    }
}

TEST_F(DirectoryCache, NoCacheIsWrittenForAFolderThatIsNotEditableOrForAPlainFile)
{
    startDataService();
    tree.write("Media/a.txt");
    bool plainHasCache = true;
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.editable.setValue(qix::ActivationState::inactive);
        directory.ensureIsUpToDate();
        directory.getCache().saveIfNeeded(data().getExecutionContext(), false);

        kavel::Directory plain(media.getChildFile("a.txt"));
        plainHasCache = plain.getCache().getCacheFile() != juce::File();
        plain.getCache().markDirty();
        plain.getCache().saveIfNeeded(data().getExecutionContext(), false);
        EXPECT_FALSE(plain.getCache().isDirty());
    });
    EXPECT_FALSE(cacheFile.exists());
    EXPECT_FALSE(plainHasCache);
}

TEST_F(DirectoryCache, ClearingRemovesTheCacheAndItsSideFile)
{
    startDataService();
    cacheFile.replaceWithText("{}");
    cacheFile.getSiblingFile("cache.dat.bin").replaceWithText("side");
    onDataThread([&] {
        kavel::Directory directory(media);
        directory.clearCache();
    });
    EXPECT_FALSE(cacheFile.exists());
    EXPECT_FALSE(cacheFile.getSiblingFile("cache.dat.bin").exists());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
