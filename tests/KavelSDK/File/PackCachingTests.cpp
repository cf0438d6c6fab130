// Preparing content packs on the data service's thread: the caching task
// that checks every file below its directories, waits for the previews and
// writes the directory caches; the message that keeps a media directory's
// documents loaded and marks it cached; the predicate over cached media
// directories; and the layer generators made from files.

#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/File/ComputeCacheTask.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ComputeCacheTask;
using kavel::DataRootDirectory;
using kavel::File;
using kavel::MediaDirectory;

// A generator that shows a referenced element, its referencer shared until
// told otherwise.
class CachingTestReferencing : public filetest::TestImageLayerGenerator
{
public:
    CachingTestReferencing() { referencer.shared.setValue(true, false); }

    kavel::ElementReferencer referencer;

    QIX_CLASS(CachingTestReferencing, TestImageLayerGenerator, .members = {{QIX_MEMBER(referencer)}})
};

// "rgx" files beginning "RGX" become referencing generators.
class CachingTestReferencingFormat : public filetest::HeaderFormat<kavel::LayerGenerator, CachingTestReferencing>
{
public:
    CachingTestReferencingFormat() : HeaderFormat("RGX", {"rgx"}) {}
    QIX_CLASS(CachingTestReferencingFormat, kavel::FileFormatOf<kavel::LayerGenerator>)
};

class PackCachingTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    PackCachingTestLibrary()
    {
        declare<CachingTestReferencing>();
        declare<CachingTestReferencingFormat>();
    }
};

class PackCaching : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new PackCachingTestLibrary(); }

    // A started task over the directories, on the data thread; its start's
    // answer and error text.
    struct Started
    {
        qix::Ref<ComputeCacheTask> task;
        bool ok = false;
        juce::String error;
    };
    Started startTask(const juce::StringArray& directories)
    {
        Started started;
        onDataThread([&] {
            started.task = new ComputeCacheTask();
            started.task->directories.setStrings(directories, false);
            started.ok = started.task->start(started.error);
        });
        return started;
    }

    struct Step
    {
        bool more = false;
        double progression = -1.0;
        juce::String text;
    };
    Step step(ComputeCacheTask& task)
    {
        Step s;
        onDataThread([&] { s.more = task.step(s.progression, s.text); });
        return s;
    }

    // The number of users of the data tree's file at the data path.
    int64_t usersOf(const juce::String& path)
    {
        int64_t n = -1;
        onDataThread([&] {
            if (File* f = root().findFile(path))
                n = f->numUsers.getValue();
        });
        return n;
    }
};

TEST_F(PackCaching, StartFailsWithoutDirectoriesAndOnAMissingOne)
{
    tree.write("media/gone/x.txt");
    startWithMedia({"Media"});
    // The tree still lists the folder the disk lost.
    ASSERT_TRUE(eventually([&] { return root().findFile("Media/gone") != nullptr; }));
    ASSERT_TRUE(tree.directory.getChildFile("media/gone").deleteRecursively());
    struct Case
    {
        juce::StringArray directories;
        bool ok;
        juce::String error;
    };
    const Case cases[] = {
        {{}, false, "No specified directory"},
        // An entry that finds nothing is skipped.
        {{"Nowhere"}, true, {}},
        {{"Nowhere", "Media/gone", "Media"},
         false,
         "Directory " + tree.directory.getChildFile("media/gone").getFullPathName() + " does not exists"},
    };
    for (const Case& c : cases)
    {
        const Started started = startTask(c.directories);
        EXPECT_EQ(started.ok, c.ok) << c.directories.joinIntoString(",");
        EXPECT_EQ(started.error, c.error) << c.directories.joinIntoString(",");
    }
}

TEST_F(PackCaching, TenFilesAreCheckedOnePerStepThenTheTaskIsDone)
{
    for (int i = 0; i < 10; ++i)
        tree.write("media/file" + juce::String(i) + ".txt");
    startWithMedia({"Media"});
    const Started started = startTask({"Media"});
    ASSERT_TRUE(started.ok) << started.error;
    EXPECT_EQ(started.task->getCollectedFiles().size(), 10);
    for (int i = 1; i <= 9; ++i)
    {
        const Step s = step(*started.task);
        EXPECT_TRUE(s.more);
        EXPECT_EQ(s.text, juce::String(i) + "/10 Files");
        EXPECT_DOUBLE_EQ(s.progression, i / 10.0);
    }
    const Step last = step(*started.task);
    EXPECT_FALSE(last.more);
    EXPECT_EQ(last.text, "Done");
    EXPECT_DOUBLE_EQ(last.progression, 1.0);
}

TEST_F(PackCaching, TheQueueOfPreviewsHoldsTheTaskWithItsShareDone)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        tree.write(juce::String("media/") + name);
    startWithMedia({"Media", "Queued"});
    for (int i = 0; i < 5; ++i)
        tree.write("queued/q" + juce::String(i) + ".txt");
    const Started started = startTask({"Media"});
    ASSERT_TRUE(started.ok) << started.error;
    for (int i = 0; i < 3; ++i)
        step(*started.task);
    struct Case
    {
        int queued;
        double progression;
    };
    for (const Case& c : {Case{3, 0.25}, Case{5, 0.0}})
    {
        onDataThread([&] {
            root().filesToPreview.clear(false);
            for (int i = 0; i < c.queued; ++i)
                if (File* f = root().findFile("Queued/q" + juce::String(i) + ".txt"))
                    root().filesToPreview.add(f, false, true);
        });
        const Step s = step(*started.task);
        EXPECT_TRUE(s.more);
        EXPECT_EQ(s.text, "Making previews...");
        EXPECT_DOUBLE_EQ(s.progression, c.progression) << c.queued << " queued";
    }
    // Previewed files leave the queue, and the task is done.
    onDataThread([&] {
        root().filesToPreview.update();
        for (int i = 0; i < root().filesToPreview.size(); ++i)
            root().previewedFiles.add(root().filesToPreview.getElement(i), false, true);
    });
    const Step s = step(*started.task);
    EXPECT_FALSE(s.more);
    EXPECT_EQ(s.text, "Done");
}

TEST_F(PackCaching, TheLastStepSavesTheCachesOfTheDirectoriesBelowThoseGiven)
{
    tree.write("media/one/a.txt");
    tree.write("media/one/deeper/b.txt");
    tree.write("media/two/c.txt");
    startWithMedia({"Media"});
    const juce::String cache = ".kavel/cache.dat";
    const Started started = startTask({"Media"});
    ASSERT_TRUE(started.ok) << started.error;
    for (const char* below : {"one", "one/deeper", "two"})
        EXPECT_FALSE(tree.directory.getChildFile("media").getChildFile(below).getChildFile(cache).exists()) << below;
    Step s;
    for (int i = 0; i < 20 && (i == 0 || s.more); ++i)
        s = step(*started.task);
    ASSERT_FALSE(s.more);
    for (const char* below : {"one", "one/deeper", "two"})
        EXPECT_TRUE(tree.directory.getChildFile("media").getChildFile(below).getChildFile(cache).existsAsFile())
            << below;
}

TEST_F(PackCaching, ATaskForAMediaDirectoryIsNamedAfterItsLabelAndWalksIt)
{
    startWithMedia({"Media"});
    onDataThread([&] {
        auto* media = dynamic_cast<MediaDirectory*>(root().findFile("Media"));
        ASSERT_NE(media, nullptr);
        const qix::Ref<ComputeCacheTask> task(new ComputeCacheTask(*media));
        EXPECT_EQ(task->getName(), "Cache " + media->directoryLabel.getValue());
        EXPECT_EQ(task->directories.getStringArray(), juce::StringArray("Media"));
    });
}

TEST_F(PackCaching, CachingAMediaDirectoryKeepsItsDocumentsLoadedAndMarksIt)
{
    tree.write("media/First.compo", filetest::compositionText());
    tree.write("media/Second.compo", filetest::compositionText());
    tree.write("media/Sub/Inner.compo", filetest::compositionText());
    startWithMedia({"Media", "Other"});
    const kavel::BedrocksCached both(juce::StringArray{"Media", "Other"});
    const kavel::BedrocksCached media(juce::StringArray{"Media"});
    const kavel::BedrocksCached none(juce::StringArray{});
    const kavel::BedrocksCached missing(juce::StringArray{"Nowhere"});
    onDataThread([&] {
        EXPECT_FALSE(media.test(&root()));
        EXPECT_TRUE(none.test(&root()));
        kavel::CacheMediaDirectoryMessage("Media").apply(data().getExecutionContext());
        // Naming no media directory does nothing.
        kavel::CacheMediaDirectoryMessage("Media/Sub").apply(data().getExecutionContext());
    });
    EXPECT_TRUE(eventually([&] {
        File* first = root().findFile("Media/First.compo");
        File* second = root().findFile("Media/Second.compo");
        return first != nullptr && second != nullptr && first->isContentLoaded() && second->isContentLoaded();
    }));
    EXPECT_EQ(usersOf("Media/First.compo"), 1);
    EXPECT_EQ(usersOf("Media/Second.compo"), 1);
    EXPECT_EQ(usersOf("Media/Sub"), 0);
    EXPECT_EQ(usersOf("Media/Sub/Inner.compo"), 0);
    onDataThread([&] {
        auto* directory = dynamic_cast<MediaDirectory*>(root().findFile("Media"));
        ASSERT_NE(directory, nullptr);
        EXPECT_TRUE(directory->cached.getValue());
        EXPECT_TRUE(media.test(&root()));
        EXPECT_FALSE(both.test(&root()));
        EXPECT_FALSE(missing.test(&root()));
        EXPECT_TRUE(none.test(&root()));
        for (const char* name : {"Media/First.compo", "Media/Second.compo"})
            root().findFile(name)->removeUser(nullptr);
    });
}

TEST_F(PackCaching, AFileBecomesTheLayerGeneratorItsConverterMakesWithItsReferencerUnshared)
{
    tree.write("media/picture.lgx", "LGX");
    tree.write("media/referencing.rgx", "RGX");
    tree.write("media/plain.txt", "text");
    startWithMedia({"Media"});
    // Outside any data tree, on a thread without one: none.
    {
        const qix::Ref<File> outside(kavel::createFileForNativeFile(tree.directory.getChildFile("media/picture.lgx")));
        ASSERT_NE(outside.get(), nullptr);
        qix::Object owner;
        EXPECT_EQ(outside->createLayerGenerator(false, &owner), nullptr);
    }
    onDataThread([&] {
        qix::Object owner;
        File* picture = root().findFile("Media/picture.lgx");
        ASSERT_NE(picture, nullptr);
        const qix::Ref<kavel::LayerGenerator> made(picture->createLayerGenerator(false, &owner));
        ASSERT_NE(made.get(), nullptr);
        EXPECT_NE(dynamic_cast<filetest::TestImageLayerGenerator*>(made.get()), nullptr);
        EXPECT_EQ(made->getOwner(), &owner);

        File* referencing = root().findFile("Media/referencing.rgx");
        ASSERT_NE(referencing, nullptr);
        const qix::Ref<kavel::LayerGenerator> withReferencer(referencing->createLayerGenerator(true, &owner));
        auto* typed = dynamic_cast<CachingTestReferencing*>(withReferencer.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_FALSE(typed->referencer.shared.getValue());
        EXPECT_EQ(typed->getOwner(), &owner);

        File* plain = root().findFile("Media/plain.txt");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->createLayerGenerator(false, &owner), nullptr);
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
