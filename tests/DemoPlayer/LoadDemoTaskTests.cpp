// The load task on a data service of its own thread, under the player's own
// data configuration over a temporary media folder, with the registries the
// player loads; and its visitor over trees of test elements.

#include "qix/ProgramTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <DemoPlayer/KavelDemoPlayerProgram.h>
#include <DemoPlayer/ListAllFilesToLoadVisitor.h>
#include <DemoPlayer/LoadDemoTask.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Class.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// An element that may name a file, with elements below it.
class FileUsingElement : public kavel::Element
{
public:
    kavel::FileReference file;
    qix::OwnedVector<kavel::Element> children;

    QIX_CLASS(FileUsingElement, Element, .members = {{QIX_MEMBER(file)}, {QIX_MEMBER(children)}})
};

class LoadDemoTestLibrary : public qix::Library
{
public:
    LoadDemoTestLibrary() { declare<FileUsingElement>(); }
    juce::String getName() const override { return "LoadDemoTaskTest"; }
};

// The player over a media folder of the test's.
class MediaFolderPlayer : public kavel::KavelDemoPlayerProgram
{
public:
    juce::File folder;
    juce::File getUserDataDirectory() const override { return folder; }
};

// The player's registries and the test classes, and a media folder named
// uniquely, which the player's data configuration serves.
class PlayerRegistries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        program = std::make_unique<MediaFolderPlayer>();
        program->loadLibraries(top());
        top().addSubLibrary(new LoadDemoTestLibrary());
        folder = home.directory.getChildFile("Demo Media " + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        program->folder = folder;
    }

    void TearDown() override
    {
        if (program->dataService.get() != nullptr)
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        top().releasePrototypes();
        top().removeSubLibrary("LoadDemoTaskTest");
        program->unloadLibraries(top());
        program.reset();
        qix::shutdownCoreLibraries();
    }

    static qix::TopLevelLibrary& top() { return qix::TopLevelLibrary::getInstance(); }

    static FileUsingElement* element(kavel::File* file, std::vector<FileUsingElement*> children = {},
                                     bool active = true)
    {
        auto* made = new FileUsingElement();
        if (file != nullptr)
            made->file.file.set(file, false);
        for (FileUsingElement* child : children)
            made->children.append(child, false);
        if (!active)
            made->activation.setValue(qix::ActivationState::inactive);
        return made;
    }

    runtime_test::TemporaryDataHome home;
    std::unique_ptr<MediaFolderPlayer> program;
    juce::File folder;
};

std::set<const kavel::File*> asSet(const std::vector<kavel::File*>& files)
{
    return {files.begin(), files.end()};
}

// Each file once, whether active elements name it, inactive ones, or several.
TEST_F(PlayerRegistries, TheVisitorListsEveryFileOnceInactiveElementsIncluded)
{
    std::vector<qix::Ref<kavel::File>> files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        files.emplace_back(new kavel::File(folder.getChildFile(name)));
    kavel::File* a = files[0].get();
    kavel::File* b = files[1].get();
    kavel::File* c = files[2].get();
    kavel::File* d = files[3].get();

    struct Case
    {
        const char* name;
        std::function<FileUsingElement*()> tree;
        std::set<const kavel::File*> expected;
        size_t numListed;
    };
    const Case cases[] = {
        {"nothing named", [] { return element(nullptr, {element(nullptr)}); }, {}, 0},
        {"one file named by three elements",
         [&] {
             return element(a, {element(a), element(nullptr, {element(a)})});
         },
         {a},
         1},
        {"a file named only below an inactive element",
         [&] {
             return element(nullptr, {element(a), element(b, {element(c)}, false)});
         },
         {a, b, c},
         3},
        {"four files and repeats",
         [&] {
             return element(d, {element(c), element(b), element(a), element(d)});
         },
         {a, b, c, d},
         4},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const qix::Ref<FileUsingElement> root(test.tree());
        kavel::ListAllFilesToLoadVisitor visitor;
        EXPECT_TRUE(visitor.visitsInactiveElements());
        root->accept(visitor);
        EXPECT_EQ(visitor.getFiles().size(), test.numListed);
        EXPECT_EQ(asSet(visitor.getFiles()), test.expected);
    }
}

// The data service started on its thread with the player's data
// configuration; tasks are queued on its root as the player's mirrored task
// arrives there.
class LoadDemoTaskOnData : public PlayerRegistries
{
protected:
    void startData()
    {
        program->createServices(false, false);
        ASSERT_TRUE(program->startDataService({}, {}));
    }

    kavel::DataService& data() { return *dynamic_cast<kavel::DataService*>(program->dataService.get()); }
    void onData(const std::function<void()>& call) { data().runOnServiceThread(call); }

    // A load task over the folder and the two file names, appended to the
    // root's tasks; the task lives on the data side and is read there only.
    kavel::LoadDemoTask* queueTask(const juce::File& mediaFolder, const juce::String& loadingName = "loading.compo",
                                   const juce::String& demoName = "demo.compo")
    {
        kavel::LoadDemoTask* task = nullptr;
        onData([&] {
            qix::Class* taskClass = qix::findClass("LoadDemoTask");
            ASSERT_NE(taskClass, nullptr);
            task = dynamic_cast<kavel::LoadDemoTask*>(taskClass->createObject());
            ASSERT_NE(task, nullptr);
            task->mediaDirectory.setValue(mediaFolder, true);
            task->loadingCompoFile.setValue(mediaFolder.getChildFile(loadingName), true);
            task->demoCompoFile.setValue(mediaFolder.getChildFile(demoName), true);
            data().getDataRoot()->tasks.tasks.append(task, true);
        });
        return task;
    }

    bool waitUntilTerminated(kavel::LoadDemoTask* task)
    {
        return servicetest::eventually([&] {
            bool terminated = false;
            onData([&] { terminated = task->state.getValue() == kavel::TaskState::terminated; });
            return terminated;
        });
    }

    // A document file whose content is a layer generator that is not a composition.
    void writeShaderDocument(const juce::String& name)
    {
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText(
            "{softwareVersion = {majorVersion = 3, minorVersion = 1, buildRevision = 7}, content = => "
            "'ShaderLayerGenerator {}, uiState = => {}}"));
    }
};

// Start cannot go on without the media directory or a composition to play:
// the task ends with an error and no message.
TEST_F(LoadDemoTaskOnData, EndsWithAnEmptyErrorWithoutMediaDirectoryDemoDocumentOrComposition)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        bool otherFolder;
        const char* demoName;
    };
    const Case cases[] = {
        {"no media directory of the folder's name", [] {}, true, "demo.compo"},
        {"no demo document", [this] { writeShaderDocument("loading.compo"); }, false, "demo.compo"},
        {"a demo that is not a composition", [this] { writeShaderDocument("demo.compo"); }, false, "demo.compo"},
        {"a demo file that is not a document", [this] { folder.getChildFile("demo.txt").replaceWithText("demo"); },
         false, "demo.txt"},
    };
    startData();
    int index = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        test.prepare();
        const juce::File other = home.directory.getChildFile("Elsewhere " + juce::String(index++));
        ASSERT_TRUE(other.createDirectory());
        kavel::LoadDemoTask* task = queueTask(test.otherFolder ? other : folder, "loading.compo", test.demoName);
        ASSERT_TRUE(waitUntilTerminated(task));
        onData([&] {
            EXPECT_TRUE(task->status.isError());
            EXPECT_EQ(task->status.getMessage(), "");
        });
    }
}

// A reference that holds only a path is resolved through the data tree; a
// path that names nothing adds no file.
TEST_F(LoadDemoTaskOnData, TheVisitorResolvesPathsThroughTheDataTree)
{
    ASSERT_TRUE(folder.getChildFile("a.png").replaceWithText("never decoded"));
    startData();
    onData([&] {
        FileUsingElement* named = element(nullptr);
        FileUsingElement* missing = element(nullptr);
        const qix::Ref<FileUsingElement> root(element(nullptr, {named, missing}));
        // Data paths: the media directory's name, then the path inside it.
        named->file.path.setValue(folder.getFileName() + "/a.png", false);
        missing->file.path.setValue(folder.getFileName() + "/missing.png", false);
        kavel::ListAllFilesToLoadVisitor visitor;
        root->accept(visitor);
        ASSERT_EQ(visitor.getFiles().size(), 1u);
        EXPECT_EQ(visitor.getFiles()[0]->nativeFile.getValue(), folder.getChildFile("a.png"));
        EXPECT_EQ(named->file.file.get(), visitor.getFiles()[0]);
    });
}

// The demo document is loaded by start even when it turns out not to be a
// composition, and so is the loading document.
TEST_F(LoadDemoTaskOnData, StartLoadsBothDocumentsItFinds)
{
    writeShaderDocument("loading.compo");
    writeShaderDocument("demo.compo");
    startData();
    kavel::LoadDemoTask* task = queueTask(folder);
    ASSERT_TRUE(waitUntilTerminated(task));
    onData([&] {
        auto* media = dynamic_cast<kavel::MediaDirectory*>(data().getDataRoot()->findFile(folder.getFileName()));
        ASSERT_NE(media, nullptr);
        for (const char* name : {"loading.compo", "demo.compo"})
        {
            SCOPED_TRACE(name);
            auto* document = dynamic_cast<kavel::Document*>(media->findChild(name));
            ASSERT_NE(document, nullptr);
            EXPECT_EQ(document->numUsers.getValue(), 1);
            EXPECT_TRUE(document->isContentLoaded());
        }
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
