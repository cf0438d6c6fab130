// The file-loading generator in its node form, on the started services: the
// data service and the rendering service each on its own thread, a test
// format reading "tgeo" files into geometries, and the generator on the
// rendering side fetching the content of its file's copy there.

#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Node/Generator/ReferencedGeometryNodeGenerator.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <qix/containers/ObjectConverter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ReferencedGeometryNodeGenerator;

// A geometry that counts the preparations asked of it.
class PreparedTestGeometry : public kavel::BufferArrayGeometry
{
public:
    std::atomic<int> numPreparations{0};
    bool isValid(graphics::GraphicsContext& context) override
    {
        ++numPreparations;
        return BufferArrayGeometry::isValid(context);
    }

    QIX_CLASS(PreparedTestGeometry, BufferArrayGeometry)
};

// "tgeo" files: as many vertices as the number the file holds.
class GeometryTestFile : public kavel::DataFile
{
    QIX_CLASS(GeometryTestFile, DataFile, .attributes = {{"extension", "\"tgeo\""}, {"fileContent", "Geometry"}})
};

class GeometryTestFormat : public kavel::FileFormatOf<kavel::Geometry>
{
public:
    juce::StringArray getExtensions() const override { return {"tgeo"}; }
    bool canRead(kavel::FileFormatInput& /*input*/) const override { return true; }
    qix::Object* read(kavel::FileFormatInput& input) const override
    {
        ++numReads;
        auto* geometry = new PreparedTestGeometry();
        const int count = input.nativeFile.loadFileAsString().getIntValue();
        for (int i = 0; i < count; ++i)
            geometry->addVertex(glm::vec3(static_cast<float>(i), 0, 0), glm::vec3(0, 0, 1), glm::vec2(0.0f));
        return geometry;
    }

    static inline std::atomic<int> numReads{0};

    QIX_CLASS(GeometryTestFormat, kavel::FileFormatOf<kavel::Geometry>)
};

class GeometryFileTestLibrary : public qix::Library
{
public:
    GeometryFileTestLibrary()
    {
        declare<PreparedTestGeometry>();
        declare<GeometryTestFile>();
        declare<GeometryTestFormat>();
    }
    ~GeometryFileTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "GeometryFileTest"; }
};

class GeometryFile : public nodeplugintest::NodePluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new GeometryFileTestLibrary(); }

    void SetUp() override
    {
        NodePluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-geometry-file-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        GeometryTestFormat::numReads = 0;
    }

    void TearDown() override
    {
        if (started)
        {
            onRenderingThread([this] { generator = nullptr; });
            program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        }
        folder.deleteRecursively();
        NodePluginTest::TearDown();
    }

    void start()
    {
        program->renderingWithWindows = true;
        program->fullRenderingStart = true;
        program->adjustEngineConfiguration = [](kavel::EngineConfiguration& configuration) {
            configuration.general.enableAutomaticPreviews.setValue(false, true);
        };
        program->createServices(false, false);
        ASSERT_TRUE(program->startDataService({}, {}));
        ASSERT_TRUE(program->startRenderingService(true));
        started = true;
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
    void onDataThread(const std::function<void()>& call) { program->dataService.get()->runOnServiceThread(call); }
    void onRenderingThread(const std::function<void()>& call) { rendering().runOnServiceThread(call); }
    kavel::DataRootDirectory& dataRoot()
    {
        return static_cast<kavel::DataRootDirectory&>(
            *static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
    }
    // On the rendering thread: the copy of the named file there, or none.
    kavel::File* copiedFile(const juce::String& name)
    {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        return root != nullptr ? root->mediaDirectories.findChild(name) : nullptr;
    }

    // Writes the file, adds it to the data tree and waits for its copy on
    // the rendering side.
    kavel::DataFile* addFile(const juce::String& name, int numVertices)
    {
        const juce::File native = folder.getChildFile(name);
        EXPECT_TRUE(native.replaceWithText(juce::String(numVertices)));
        kavel::DataFile* added = nullptr;
        onDataThread([&] {
            added = dynamic_cast<kavel::DataFile*>(kavel::createFileForNativeFile(native));
            if (added != nullptr)
                dataRoot().mediaDirectories.files.insertSorted(added);
        });
        EXPECT_NE(added, nullptr);
        EXPECT_TRUE(servicetest::eventually([&] {
            bool copied = false;
            onRenderingThread([&] { copied = copiedFile(name) != nullptr; });
            return copied;
        }));
        return added;
    }

    uint32_t shownVertices()
    {
        kavel::DummyGraphicsRenderer renderer;
        auto* geometry = dynamic_cast<kavel::BufferArrayGeometry*>(generator->createGeometry(renderer));
        return geometry != nullptr ? geometry->getNumVertices() : 0u;
    }

    void step(bool synchronous)
    {
        kavel::FrameInformation frame;
        frame.synchronous.setValue(synchronous, false);
        generator->update(frame);
    }

    juce::File folder;
    bool started = false;
    qix::Ref<ReferencedGeometryNodeGenerator> generator;
};

// Counts the content hooks of a generator.
class CountingTestGenerator : public ReferencedGeometryNodeGenerator
{
public:
    int numContentChanges = 0;
    void onContentChanged() override
    {
        ++numContentChanges;
        ReferencedGeometryNodeGenerator::onContentChanged();
    }
};

// Preloading fetches; each update retries while the content is not loaded;
// a synchronous frame loads it on the spot; clearing the path empties the
// content and stops the retries.
TEST_F(GeometryFile, TheContentIsFetchedRetriedLoadedOnTheSpotAndDroppedWithThePath)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    kavel::DataFile* dataSide = addFile("a.tgeo", 3);
    ASSERT_NE(dataSide, nullptr);
    CountingTestGenerator* counting = nullptr;
    onRenderingThread([&] {
        counting = new CountingTestGenerator();
        generator = counting;
        generator->file.setPath("a.tgeo");
        generator->preload(nullptr);
        ASSERT_TRUE(generator->isLoaded());
        EXPECT_EQ(generator->file.getTarget(true), copiedFile("a.tgeo"));
        EXPECT_EQ(generator->loadedContent.get(), nullptr) << "nothing is loaded yet";
        EXPECT_TRUE(generator->contentDirty);
        for (int k = 0; k < 3; ++k)
        {
            step(false);
            EXPECT_TRUE(generator->contentDirty) << "retried at each update";
        }
        EXPECT_EQ(counting->numContentChanges, 0) << "no content taken again is no change";
    });
    // Loaded by the data side: the next update takes it, prepared.
    onDataThread([&] { EXPECT_TRUE(dataSide->loadContent()); });
    onRenderingThread([&] {
        step(false);
        EXPECT_FALSE(generator->contentDirty);
        EXPECT_EQ(counting->numContentChanges, 1);
        EXPECT_EQ(shownVertices(), 3u);
        auto* geometry = dynamic_cast<PreparedTestGeometry*>(generator->loadedContent.get());
        ASSERT_NE(geometry, nullptr);
        EXPECT_GE(geometry->numPreparations.load(), 1);

        generator->file.clear();
        step(false);
        EXPECT_EQ(generator->loadedContent.get(), nullptr);
        EXPECT_FALSE(generator->contentDirty) << "an empty path with no content stops the retries";
    });

    // A file nothing loaded yet: a synchronous frame loads it at once.
    addFile("b.tgeo", 5);
    onRenderingThread([&] {
        generator->file.setPath("b.tgeo");
        ASSERT_NE(generator->file.getTarget(true), nullptr);
        step(true);
        EXPECT_EQ(shownVertices(), 5u);
        EXPECT_FALSE(generator->contentDirty);
        generator->unload(true);
        EXPECT_EQ(generator->loadedContent.get(), nullptr);
        EXPECT_EQ(generator->observedFile.get(), nullptr);
        EXPECT_TRUE(generator->contentDirty);
    });
}

// A file changed on disk is fetched again, and the hook runs also when the
// same content object comes back.
TEST_F(GeometryFile, AModifiedFileIsFetchedAgainAndTheHookRunsForTheSameContent)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    addFile("a.tgeo", 3);
    onRenderingThread([&] {
        auto* counting = new CountingTestGenerator();
        generator = counting;
        generator->file.setPath("a.tgeo");
        generator->preload(nullptr);
        step(true);
        ASSERT_NE(generator->loadedContent.get(), nullptr);
        EXPECT_EQ(generator->observedFile.get(), copiedFile("a.tgeo"));
        const int before = counting->numContentChanges;
        kavel::Geometry* first = generator->loadedContent.get();

        copiedFile("a.tgeo")->lastModificationTime.setValue(juce::Time::currentTimeMillis() + 1000, true);
        EXPECT_TRUE(generator->contentDirty);
        step(false);
        EXPECT_EQ(generator->loadedContent.get(), first);
        EXPECT_EQ(counting->numContentChanges, before + 1);
        EXPECT_FALSE(generator->contentDirty);
    });
}

// The reference's file pointer changed on the data thread moves the file's
// user registration only; on the rendering thread it marks the content and
// watches the new file.
TEST_F(GeometryFile, TheFileChangeMovesTheUserOnTheDataSideAndIsWatchedOnTheRenderingSide)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    kavel::DataFile* dataSide = addFile("a.tgeo", 3);
    ASSERT_NE(dataSide, nullptr);
    onDataThread([&] {
        qix::Ref<ReferencedGeometryNodeGenerator> onData(new ReferencedGeometryNodeGenerator());
        onData->contentDirty = false;
        onData->file.setPath("a.tgeo");
        onData->file.file.set(dataSide, true);
        EXPECT_EQ(dataSide->numUsers.getValue(), 1);
        EXPECT_FALSE(onData->contentDirty);
        EXPECT_EQ(onData->observedFile.get(), nullptr);
        onData->file.file.set(nullptr, true);
        EXPECT_EQ(dataSide->numUsers.getValue(), 0);
    });
    onRenderingThread([&] {
        generator = new ReferencedGeometryNodeGenerator();
        generator->contentDirty = false;
        generator->file.setPath("a.tgeo");
        generator->file.file.set(copiedFile("a.tgeo"), true);
        EXPECT_TRUE(generator->contentDirty);
        EXPECT_EQ(generator->observedFile.get(), copiedFile("a.tgeo"));
    });
    onDataThread([&] { EXPECT_EQ(dataSide->numUsers.getValue(), 0); });
}

// The validity and the name of a generator, active or not, on the rendering
// side.
TEST_F(GeometryFile, ThePathIsCheckedOnlyWhenActiveAndNamesTheGenerator)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    onRenderingThread([&] {
        generator = new ReferencedGeometryNodeGenerator();
        qix::SuccessStatus status;
        EXPECT_FALSE(generator->checkValidity(status));
        EXPECT_EQ(status.getMessage(), "No selected file");
        const juce::String unnamed = generator->NodeGenerator::getDefaultFriendlyName();
        EXPECT_EQ(generator->getDefaultFriendlyName(), unnamed);
        generator->file.setPath("a/b.x");
        EXPECT_TRUE(generator->checkValidity(status)) << "inactive: " << status.getMessage();
        EXPECT_EQ(generator->getDefaultFriendlyName(), "b.x");
        generator->file.setPath("a\\b.x");
        EXPECT_EQ(generator->getDefaultFriendlyName(), "b.x");
        generator->file.setPath("a/b.x");
        generator->preloadAndActivate(nullptr, false);
        ASSERT_TRUE(generator->isActive());
        EXPECT_FALSE(generator->checkValidity(status));
        EXPECT_TRUE(status.isError());
        EXPECT_EQ(status.getMessage(), "Could not find file a/b.x");
        generator->deactivateAndUnload();
    });
}

// "Reference Geometry" is offered for the files a format turns into a
// geometry, and points the new generator at the file.
TEST_F(GeometryFile, TheConverterIsOfferedForGeometryFilesAndReferencesTheFile)
{
    auto& converters = qix::ObjectConverters::getInstance();
    auto* converter = converters.findConverterOfClass(qix::findClass("FileToReferencedGeometryNodeGenerator"));
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->toString(), "Reference Geometry");
    ASSERT_TRUE(folder.getChildFile("a.tgeo").replaceWithText("3"));
    ASSERT_TRUE(folder.getChildFile("b.obj").replaceWithText("v 0 0 0\n"));
    qix::Ref<kavel::File> geometryFile(kavel::createFileForNativeFile(folder.getChildFile("a.tgeo")));
    qix::Ref<kavel::File> sceneFile(kavel::createFileForNativeFile(folder.getChildFile("b.obj")));
    ASSERT_NE(geometryFile.get(), nullptr);
    ASSERT_NE(sceneFile.get(), nullptr);
    EXPECT_TRUE(converter->canConvert(*geometryFile));
    EXPECT_FALSE(converter->canConvert(*sceneFile)) << "no format of the system makes geometries";

    qix::OwnedPointer<ReferencedGeometryNodeGenerator> target;
    ASSERT_TRUE(converter->convert(qix::getCurrentExecutionContext(), *geometryFile, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target->file.getTarget(false), geometryFile.get());
    // Outside a data tree the path is the file's own.
    EXPECT_EQ(target->file.path.getValue(), geometryFile->getPath());
    target->file.file.set(nullptr, false);
    target.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
