// Baking an element into a file, on the started data service: a test baker
// whose task writes a few bytes into the bake's temporary file over three
// steps, held by an element of a composition document in a media folder.
// The bake's completion, its failures and cancels, and where baked files go.

#include "KavelSDK/File/StartedDataTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class BakeTestBaker;

// Writes "baked" into the baker's temporary file, a part a step, or fails
// at its last step when told to.
class BakeTestTask : public kavel::Task
{
public:
    juce::File into;
    juce::String failure;
    std::function<void()> atLastStep;
    int steps = 0;

    bool step(double& progressionValue, juce::String& /*text*/) override
    {
        static const char* const parts[] = {"ba", "ke", "d"};
        into.appendText(parts[steps]);
        ++steps;
        progressionValue = steps / 3.0;
        if (steps == 3 && atLastStep)
            atLastStep();
        if (steps == 3 && failure.isNotEmpty())
            status.setError(failure);
        return steps < 3;
    }

    QIX_CLASS(BakeTestTask, Task)
};

// What the baked file shows.
class BakeTestProxy : public kavel::Element
{
public:
    QIX_CLASS(BakeTestProxy, Element)
};

class BakeTestBaker : public kavel::ElementBaker
{
public:
    juce::String failure;
    std::function<void()> atLastStep;
    bool makesTask = true;

    juce::String getBakedFileExtension() const override { return "bake"; }
    kavel::Task* createBakeTask(juce::String& errorText) override
    {
        if (!makesTask)
        {
            errorText = "no task";
            return nullptr;
        }
        auto* task = new BakeTestTask();
        task->into = getTemporaryFile();
        task->failure = failure;
        task->atLastStep = atLastStep;
        return task;
    }
    kavel::Element* createProxyElement() override { return new BakeTestProxy(); }

    QIX_CLASS(BakeTestBaker, ElementBaker)
};

// The baked element, with its baker.
class BakedTestPart : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::ElementBaker> baker;

    QIX_CLASS(BakedTestPart, Element, .members = {{QIX_MEMBER(baker)}})
};

// The content of the documents: a generator holding the baked element.
class BakeHolderGenerator : public filetest::TestImageLayerGenerator
{
public:
    qix::OwnedVector<kavel::Element> parts;

    QIX_CLASS(BakeHolderGenerator, TestImageLayerGenerator, .members = {{QIX_MEMBER(parts)}})
};

class BakeTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    BakeTestLibrary()
    {
        declare<BakeTestTask>();
        declare<BakeTestProxy>();
        declare<BakeTestBaker>();
        declare<BakedTestPart>();
        declare<BakeHolderGenerator>();
    }
};

juce::String documentText(const char* partLabel)
{
    return juce::String("{content = => 'BakeHolderGenerator {label = \"Main Group\", parts = {=> 'BakedTestPart "
                        "{label = \"")
           + partLabel + "\", baker = => 'BakeTestBaker {}}}}}";
}

class ElementBakes : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new BakeTestLibrary(); }

    void SetUp() override
    {
        StartedDataTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The bakes' temporary files go to a folder of the test's own.
        temporaries = tree.directory.getChildFile("tmp");
        ASSERT_TRUE(temporaries.createDirectory());
        const char* previous = std::getenv("TMPDIR");
        previousTemporaries = previous != nullptr ? juce::String(previous) : juce::String();
        hadTemporaries = previous != nullptr;
        setenv("TMPDIR", temporaries.getFullPathName().toRawUTF8(), 1);
        tree.write("media/show.compo", documentText("My Scene"));
        folderDocument = tree.directory.getChildFile("media/stored.compo");
        ASSERT_TRUE(folderDocument.createDirectory());
        tree.write("media/stored.compo/.content", documentText("My Scene"));
        tree.write("media/odd.compo", documentText("../x"));
        tree.write("media/slashed.compo", documentText("a/b"));
        // A name no folder takes: longer than a file name can be.
        tree.write("media/long.compo", documentText(juce::String::repeatedString("x", 300).toRawUTF8()));
        baked = tree.directory.getChildFile("baked");
    }

    void TearDown() override
    {
        StartedDataTest::TearDown();
        if (hadTemporaries)
            setenv("TMPDIR", previousTemporaries.toRawUTF8(), 1);
        else
            unsetenv("TMPDIR");
    }

    // Starts with the media folder, and the baked-files folder when asked.
    void start(bool withBakedFolder)
    {
        if (withBakedFolder)
            ASSERT_TRUE(baked.createDirectory());
        const juce::File bakedFolder = baked;
        startWith([this, withBakedFolder, bakedFolder](kavel::DataServiceConfiguration& c) {
            c.addMediaDirectory("Media", folder("media"), false);
            if (withBakedFolder)
                c.mediaDirectoriesConfiguration.bakedFilesDirectory.path.setValue(bakedFolder.getFullPathName(), false);
        });
    }

    // The baker of the document's part, its content loaded; on the data thread.
    BakeTestBaker* bakerOf(const juce::String& documentPath)
    {
        kavel::FileReference reference;
        reference.setPath(documentPath);
        auto* document = dynamic_cast<kavel::Document*>(reference.getTarget(false));
        reference.clear();
        if (document == nullptr || !document->loadContent())
            return nullptr;
        auto* holder = qix::Object::castTo<BakeHolderGenerator>(document->getContent());
        auto* part = holder != nullptr && holder->parts.size() == 1
                         ? qix::Object::castTo<BakedTestPart>(holder->parts.getElement(0))
                         : nullptr;
        return part != nullptr ? qix::Object::castTo<BakeTestBaker>(part->baker.get()) : nullptr;
    }

    // Starts the baker's bake and hands its task to the data root's tasks.
    kavel::Task* bake(BakeTestBaker& baker)
    {
        juce::String errorText;
        kavel::Task* task = baker.startBaking(errorText);
        if (task != nullptr)
            root().tasks.tasks.append(task, true);
        return task;
    }

    // Runs the check on the data thread until it holds, a bounded number of times.
    bool eventuallyOnData(const std::function<bool()>& check) { return eventually(check); }

    int countLines(const juce::String& start)
    {
        int n = 0;
        for (const auto& line : log->get())
            n += line.startsWith(start) ? 1 : 0;
        return n;
    }

    juce::File temporaries;
    juce::File folderDocument;
    juce::File baked;
    juce::String previousTemporaries;
    bool hadTemporaries = false;
};

TEST_F(ElementBakes, ABakeWritesItsTemporaryFileAndMovesItToTheBakedFile)
{
    start(true);
    BakeTestBaker* baker = nullptr;
    kavel::Task* task = nullptr;
    juce::File temporary;
    onDataThread([&] {
        baker = bakerOf("Media/show.compo");
        ASSERT_NE(baker, nullptr) << lines();
        baker->useProxy.setValue(true, false);
        baker->expired.setValue(true, false);
        task = bake(*baker);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->getName(), "Baking of My Scene into " + baker->getClass()->getFriendlyName());
        temporary = baker->getTemporaryFile();
        EXPECT_TRUE(temporary.existsAsFile());
        EXPECT_EQ(temporary.getParentDirectory(), temporaries);
        EXPECT_EQ(temporary.getFileExtension(), ".bake");
    });
    ASSERT_FALSE(HasFatalFailure());
    const juce::File expected = baked.getChildFile("My_Scene_Main_Group.bake");
    EXPECT_TRUE(eventuallyOnData([&] { return baker->getBakeTask() == nullptr; })) << lines();
    onDataThread([&] {
        EXPECT_TRUE(baker->bakeStatus.isSuccess()) << baker->bakeStatus.getMessage();
        EXPECT_EQ(baker->lastBakedFile.path.getValue(), expected.getFullPathName());
        EXPECT_FALSE(baker->expired.getValue());
        EXPECT_TRUE(baker->useProxy.getValue());
        EXPECT_TRUE(baker->getTemporaryFile() == juce::File());
        EXPECT_EQ(task->relatedFile.getValue(), expected);
        EXPECT_NE(baker->lastBakedFile.getTarget(true), nullptr) << "the baked file is listed";
    });
    EXPECT_EQ(expected.loadFileAsString(), "baked");
    EXPECT_FALSE(temporary.exists());
    EXPECT_EQ(countLines("error "), 0) << lines();
}

// A baked file the data tree never lists within the wait: the time-out is a
// warning in the context and an error in the baker's status, and the proxy
// is switched off quietly (no undo step).
TEST_F(ElementBakes, ABakedFileThatNeverAppearsTimesOutAndSwitchesTheProxyOff)
{
    start(false);
    // Beside the document in the media folder, listed as the task ends: the
    // folder is not listed again before the first look, and the data
    // service's own watch waits for a clock held still.
    const juce::File expected = tree.directory.getChildFile("media/My_Scene_Main_Group.bake");
    const juce::File aside = tree.directory.getChildFile("aside");
    BakeTestBaker* baker = nullptr;
    kavel::Document* document = nullptr;
    onDataThread([&] {
        baker = bakerOf("Media/show.compo");
        ASSERT_NE(baker, nullptr) << lines();
        document = kavel::findDocument(baker);
        ASSERT_NE(document, nullptr);
        baker->useProxy.setValue(true, false);
        baker->expired.setValue(true, false);
        clocked().held = clocked().getRealMilliseconds();
        baker->atLastStep = [] {
            kavel::FileReference media;
            media.setPath("Media");
            if (kavel::File* folder = media.getTarget(false))
                folder->checkIsUpToDate();
            media.clear();
        };
        // Whatever the bake moves into place is taken away at once.
        clocked().afterEachStep = [expected, aside] {
            if (expected.existsAsFile())
                expected.moveFileTo(aside);
        };
        ASSERT_NE(bake(*baker), nullptr);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventuallyOnData([&] { return baker->getBakeTask() == nullptr; })) << lines();
    const juce::String message = "Mirroring timeout of the baked file (" + expected.getFullPathName()
                                 + ").\nKavel Data Service or your hard drive may be busy.\nTry to manually check "
                                   "\"use proxy\" by right-clicking on the element.";
    onDataThread([&] {
        clocked().afterEachStep = nullptr;
        EXPECT_TRUE(baker->bakeStatus.isError());
        EXPECT_EQ(baker->bakeStatus.getMessage(), message);
        EXPECT_FALSE(baker->useProxy.getValue());
        EXPECT_TRUE(baker->expired.getValue()) << "only a bake shown through the proxy is fresh";
        EXPECT_EQ(baker->lastBakedFile.path.getValue(), expected.getFullPathName());
        EXPECT_FALSE(document->hasUnsavedChanges.getValue()) << "no undo step";
    });
    EXPECT_EQ(countLines("warning " + message), 1) << lines();
    EXPECT_EQ(countLines("error Time-out while waiting for My Scene"), 1) << lines();
    EXPECT_EQ(aside.loadFileAsString(), "baked");
}

TEST_F(ElementBakes, AFailingTaskReportsItsMessageOnceAndLeavesNoTemporaryFile)
{
    start(true);
    BakeTestBaker* baker = nullptr;
    juce::File temporary;
    onDataThread([&] {
        baker = bakerOf("Media/show.compo");
        ASSERT_NE(baker, nullptr) << lines();
        baker->failure = "the bake broke";
        ASSERT_NE(bake(*baker), nullptr);
        temporary = baker->getTemporaryFile();
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventuallyOnData([&] { return baker->getBakeTask() == nullptr; })) << lines();
    onDataThread([&] {
        EXPECT_TRUE(baker->bakeStatus.isError());
        EXPECT_EQ(baker->bakeStatus.getMessage(), "the bake broke");
        EXPECT_TRUE(baker->lastBakedFile.path.getValue().isEmpty());
    });
    EXPECT_EQ(countLines("error the bake broke"), 1) << lines();
    EXPECT_FALSE(temporary.exists());
    EXPECT_FALSE(baked.getChildFile("My_Scene_Main_Group.bake").exists());
}

TEST_F(ElementBakes, StoppingOrDetachingCancelsTheBakeQuietlyAndKeepsTheLastBakedFile)
{
    start(true);
    for (const bool detach : {false, true})
    {
        SCOPED_TRACE(detach ? "detached" : "stopped");
        onDataThread([&] {
            BakeTestBaker* baker = bakerOf("Media/show.compo");
            ASSERT_NE(baker, nullptr) << lines();
            baker->lastBakedFile.path.setValue("earlier.bake", false);
            // Held still, so that it does not end before it is stopped.
            juce::String errorText;
            kavel::Task* task = baker->startBaking(errorText);
            ASSERT_NE(task, nullptr);
            const qix::Ref<kavel::Task> held(task);
            const juce::File temporary = baker->getTemporaryFile();
            ASSERT_TRUE(temporary.existsAsFile());
            if (detach)
            {
                auto* part = qix::Object::castTo<BakedTestPart>(baker->getBakedElement());
                ASSERT_NE(part, nullptr);
                // The baker goes, and detaches as it goes.
                part->baker.set(nullptr, true);
                EXPECT_EQ(task->state.getValue(), kavel::TaskState::canceled);
                EXPECT_FALSE(temporary.exists());
                return;
            }
            baker->stopBaking();
            EXPECT_EQ(task->state.getValue(), kavel::TaskState::canceled);
            EXPECT_EQ(baker->getBakeTask(), nullptr);
            EXPECT_FALSE(temporary.exists());
            EXPECT_EQ(baker->lastBakedFile.path.getValue(), "earlier.bake");
            EXPECT_TRUE(baker->bakeStatus.isSuccess());
        });
    }
    EXPECT_EQ(countLines("error "), 0) << lines();
    EXPECT_EQ(countLines("warning "), 0) << lines();
}

TEST_F(ElementBakes, ABakerWithoutTaskLeavesNoTemporaryFile)
{
    start(true);
    onDataThread([&] {
        BakeTestBaker* baker = bakerOf("Media/show.compo");
        ASSERT_NE(baker, nullptr) << lines();
        baker->makesTask = false;
        juce::String errorText;
        EXPECT_EQ(baker->startBaking(errorText), nullptr);
        EXPECT_EQ(errorText, "no task");
        EXPECT_TRUE(baker->getTemporaryFile() == juce::File());
    });
    EXPECT_EQ(temporaries.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

// Where a bake goes: its element's name and its holder's, spaces, path
// separators and leading dots made "_"; in the configured folder, else the
// document's folder, or inside a document stored as a folder; an existing
// file takes the first free bracketed sibling.
TEST_F(ElementBakes, BakedFilesAreNamedAfterTheElementAndItsHolderInOneFolder)
{
    struct Case
    {
        const char* name;
        bool configured;
        const char* document;
        const char* existing; // relative to the tree, or none
        const char* expected; // relative to the tree
    };
    const Case cases[] = {
        {"in the configured folder", true, "Media/show.compo", nullptr, "baked/My_Scene_Main_Group.bake"},
        {"beside an existing one", true, "Media/show.compo", "baked/My_Scene_Main_Group.bake",
         "baked/My_Scene_Main_Group(2).bake"},
        {"a document stored as a folder", true, "Media/stored.compo", nullptr,
         "media/stored.compo/My_Scene_Main_Group.bake"},
        {"a name going up", true, "Media/odd.compo", nullptr, "baked/___x_Main_Group.bake"},
        {"a name with a separator", true, "Media/slashed.compo", nullptr, "baked/a_b_Main_Group.bake"},
        {"no configured folder", false, "Media/show.compo", nullptr, "media/My_Scene_Main_Group.bake"},
    };
    for (const bool configured : {true, false})
    {
        if (!configured)
        {
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
            program.reset();
            program = std::make_unique<filetest::ConfiguredDataProgram>(tree.directory);
        }
        start(configured);
        for (const Case& c : cases)
        {
            if (c.configured != configured)
                continue;
            SCOPED_TRACE(c.name);
            if (c.existing != nullptr)
                tree.write(c.existing, "old");
            onDataThread([&] {
                BakeTestBaker* baker = bakerOf(c.document);
                ASSERT_NE(baker, nullptr) << lines();
                EXPECT_EQ(baker->computeBakedFile(true), tree.directory.getChildFile(c.expected));
                if (c.existing != nullptr)
                    EXPECT_EQ(baker->computeBakedFile(false), tree.directory.getChildFile(c.existing));
            });
        }
    }
}

// A move that fails (no file can have the name) keeps the temporary file
// and what was baked before; a
// bake into a document stored as a folder replaces its old file once the
// new one is in place.
TEST_F(ElementBakes, AFailedMoveKeepsEverythingAndASuccessfulOneReplacesTheOldFile)
{
    start(false);
    const juce::File old = folderDocument.getChildFile("My_Scene_Main_Group.bake");
    tree.write("media/stored.compo/My_Scene_Main_Group.bake", "old");
    tree.write("media/My_Scene_Main_Group.bake", "old");
    BakeTestBaker* stored = nullptr;
    BakeTestBaker* plain = nullptr;
    juce::File temporary;
    onDataThread([&] {
        plain = bakerOf("Media/long.compo");
        ASSERT_NE(plain, nullptr) << lines();
        plain->lastBakedFile.path.setValue(
            tree.directory.getChildFile("media/My_Scene_Main_Group.bake").getFullPathName(), false);
    });
    ASSERT_FALSE(HasFatalFailure());
    onDataThread([&] {
        ASSERT_NE(bake(*plain), nullptr);
        temporary = plain->getTemporaryFile();
    });
    EXPECT_TRUE(eventuallyOnData([&] { return plain->getBakeTask() == nullptr; })) << lines();
    onDataThread([&] {
        EXPECT_TRUE(plain->bakeStatus.isError());
        EXPECT_TRUE(plain->bakeStatus.getMessage().startsWith("Failed to move the temporary file ("
                                                              + temporary.getFullPathName() + ") to "))
            << plain->bakeStatus.getMessage();
        EXPECT_TRUE(plain->bakeStatus.getMessage().endsWith(" (Right access, drive full problem ?)"));
        EXPECT_EQ(plain->lastBakedFile.path.getValue(),
                  tree.directory.getChildFile("media/My_Scene_Main_Group.bake").getFullPathName());
    });
    EXPECT_TRUE(temporary.existsAsFile()) << "kept where it is";
    EXPECT_EQ(tree.directory.getChildFile("media/My_Scene_Main_Group.bake").loadFileAsString(), "old");
    temporary.deleteFile();

    onDataThread([&] {
        stored = bakerOf("Media/stored.compo");
        ASSERT_NE(stored, nullptr) << lines();
        stored->lastBakedFile.path.setValue(old.getFullPathName(), false);
        ASSERT_NE(bake(*stored), nullptr);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventuallyOnData([&] { return stored->getBakeTask() == nullptr; })) << lines();
    const juce::File fresh = folderDocument.getChildFile("My_Scene_Main_Group(2).bake");
    onDataThread([&] {
        EXPECT_TRUE(stored->bakeStatus.isSuccess()) << stored->bakeStatus.getMessage();
        EXPECT_EQ(stored->lastBakedFile.path.getValue(), fresh.getFullPathName());
    });
    EXPECT_EQ(fresh.loadFileAsString(), "baked");
    EXPECT_FALSE(old.exists()) << "replaced once the new one was in place";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
