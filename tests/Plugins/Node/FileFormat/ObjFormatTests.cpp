// The OBJ file format, its registry row, and an OBJ file of a media folder
// read on the started data service.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/FileFormat/ObjTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/View.h>
#include <qix/state/History.h>
#include <qix/state/ObjectSpace.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ObjFormat : public nodeplugintest::NodePluginTest
{
protected:
    void SetUp() override
    {
        NodePluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-obj-format-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        NodePluginTest::TearDown();
        folder.deleteRecursively();
    }

    juce::File write(const juce::String& name, const juce::String& text) const
    {
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(text, false, false, "\n"));
        return file;
    }

    juce::File folder;
};

const char cube[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                    "o front\nf 1 2 3 4\no back\nf 5 6 7\n";

const sdktest::CatalogueRow fileFormatRows[] = {{"SvgContent", "Object"},
                                                {"SvgFileFormat", "FileFormat(SvgContent)"},
                                                {"CubeMapColor2dBuffers", "Object"},
                                                {"CubeMapFileFormat", "FileFormat(CubeMapColor2dBuffers)"},
                                                {"ObjFileFormat", "FileFormat(Scene3dGraph)"},
                                                {"PC2FileContent", "Object"},
                                                {"PC2File", "DataFile"},
                                                {"PC2FileFormat", "FileFormat(PC2FileContent)"}};

TEST_F(ObjFormat, TheRegistryDeclaresTheFormatAndNothingResolvesAfterTearDown)
{
    qix::Library* formats = nodeplugintest::nodeModule("FileFormat");
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats->getName(), "FileFormat");
    sdktest::expectCatalogueRows(*formats, fileFormatRows);

    const juce::File native = write("scene.obj", cube);
    kavel::Scene3dFile scene;
    scene.nativeFile.setValue(native, false);
    const kavel::FileFormat* found = kavel::findScene3dFileFormat(scene);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getClassName(), "ObjFileFormat");

    plugintest::removePlugin(qix::TopLevelLibrary::getInstance(), nodeplugintest::nodePluginName);
    for (const sdktest::CatalogueRow& row : fileFormatRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::findScene3dFileFormat(scene), nullptr) << "without the plug-in";
}

TEST_F(ObjFormat, TheFormatBindsAnUnreadGraphToAScene3dFile)
{
    const auto format = nodeplugintest::makeByName<kavel::FileFormat>("ObjFileFormat");
    ASSERT_NE(format.get(), nullptr);
    EXPECT_EQ(format->getExtensions(), juce::StringArray({"obj"}));
    EXPECT_EQ(format->toString(), "Import 3D Layer");
    EXPECT_EQ(format->getFileContentClass(), qix::findClass("Scene3dGraph"));

    const juce::File native = write("Scene.OBJ", cube);
    const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
    ASSERT_NE(dynamic_cast<kavel::Scene3dFile*>(file.get()), nullptr);
    EXPECT_TRUE(format->canConvertFile(*file)) << "the extension in any case";
    qix::ExecutionContext context;
    {
        kavel::FileFormatInput input(*file, &context);
        EXPECT_TRUE(format->canRead(input));
        const std::unique_ptr<qix::Object> read(format->read(input));
        auto* graph = dynamic_cast<kavel::ObjScene3dGraph*>(read.get());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->getFile(), file.get());
        EXPECT_FALSE(graph->isLoaded()) << "nothing is read yet";
        EXPECT_TRUE(graph->getShapes().empty());
        EXPECT_EQ(graph->getNativeFile(), native);
    }

    // A plain data file gets a graph bound to nothing.
    kavel::DataFile plain(native);
    {
        kavel::FileFormatInput input(plain, &context);
        const std::unique_ptr<qix::Object> read(format->read(input));
        auto* graph = dynamic_cast<kavel::ObjScene3dGraph*>(read.get());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->getFile(), nullptr);
    }

    // A missing file cannot be read.
    const std::unique_ptr<kavel::File> gone(kavel::createFileForNativeFile(folder.getChildFile("gone.obj")));
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(format->canConvertFile(*gone));
    kavel::FileFormatInput goneInput(*gone, &context);
    EXPECT_FALSE(format->canRead(goneInput));
}

// A program whose data service serves one media folder.
class MediaFolderProgram : public sdktest::SdkTestProgram
{
public:
    explicit MediaFolderProgram(const juce::File& media) : folder(media) {}

    // Only the data service: nothing is rendered.
    void createDataService()
    {
        dataService.set(makeDataService(), true);
        dataService.get()->setFlag(qix::Object::Prototype);
    }

    bool loadDataConfiguration(qix::ExecutionContext&, qix::Object& object, const juce::StringArray&,
                               const juce::File&) override
    {
        if (auto* configuration = dynamic_cast<kavel::DataServiceConfiguration*>(&object))
            configuration->addMediaDirectory("Models", folder, false);

        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File folder;
};

// The errors and warnings told to the data service's context.
class ReportList : public qix::ExecutionContextView
{
public:
    explicit ReportList(std::shared_ptr<juce::StringArray> target) : lines(std::move(target)) {}
    void error(const juce::String& text) override { lines->add("error " + text); }
    void warning(const juce::String& text) override { lines->add("warning " + text); }

private:
    std::shared_ptr<juce::StringArray> lines;
};

// Counts the changes of the file it watches.
class ChangeCount : public qix::View
{
public:
    void objectChanged(qix::Object*, qix::Object*) override { ++numChanges; }

    int numChanges = 0;
};

TEST_F(ObjFormat, AnObjFileOfAMediaFolderIsCountedOnTheDataService)
{
    const juce::File native = write("cube.obj", cube);
    // One program at a time: the process knows its services through it.
    program.reset();
    auto made = std::make_unique<MediaFolderProgram>(folder);
    made->createDataService();
    program = std::move(made);
    qix::Service* service = program->dataService.get();
    auto reports = std::make_shared<juce::StringArray>();
    service->getExecutionContext().addView(new ReportList(reports));
    qix::getCurrentExecutionContext().addView(new ReportList(reports));
    ASSERT_TRUE(program->startDataService({}, {}));

    kavel::Scene3dFile* scene = nullptr;
    const auto findScene = [&] {
        service->runOnServiceThread([&] {
            auto* root = dynamic_cast<kavel::DataRootDirectory*>(
                static_cast<kavel::DataService*>(service)->dataSpace.getRootObject());
            if (root == nullptr)
                return;
            // Listed as it is looked into.
            scene = dynamic_cast<kavel::Scene3dFile*>(root->findFile("Models/cube.obj"));
            EXPECT_TRUE(scene == nullptr || root->findFileByNativeFile(native) == scene);
        });
        return scene != nullptr;
    };
    const bool appeared = servicetest::eventually(findScene);
    ASSERT_TRUE(appeared) << "the file of the media folder " << reports->joinIntoString("\n");

    bool loaded = false, walked = false;
    juce::String message, information, graphClass;
    int historyBefore = -1, historyAfter = -1;
    ChangeCount watch;
    service->runOnServiceThread([&] {
        ASSERT_TRUE(scene->loadContent()) << "converted through the format";
        scene->withContent([&](qix::Object* content) {
            auto* graph = dynamic_cast<kavel::ObjScene3dGraph*>(content);
            ASSERT_NE(graph, nullptr);
            graphClass = "ObjScene3dGraph";
            EXPECT_EQ(graph->getFile(), scene);
            qix::History* history = scene->getSpace() != nullptr ? scene->getSpace()->getHistory(scene) : nullptr;
            historyBefore = history != nullptr ? history->getNumTransactions() : 0;
            loaded = graph->load(message, nullptr);
            kavel::MetaDataExtractorScene3dGraphVisitor counter(scene);
            watch.observe(scene);
            walked = loaded && counter.visit(*graph, message);
            graph->unload();
            historyAfter = history != nullptr ? history->getNumTransactions() : 0;
        });
        qix::AttributedString text;
        scene->getInformation(text);
        information = text.getValue().getText();
    });
    ASSERT_EQ(graphClass, "ObjScene3dGraph");
    EXPECT_TRUE(loaded) << message;
    EXPECT_TRUE(walked) << message;
    service->runOnServiceThread([&] {
        EXPECT_EQ(scene->meshes.getValue(), 2);
        EXPECT_EQ(scene->vertices.getValue(), 9) << "6 corners of the quad's triangles and 3 of the triangle";
        EXPECT_EQ(scene->triangles.getValue(), 3);
        EXPECT_EQ(scene->lights.getValue(), 0);
        EXPECT_EQ(scene->cameras.getValue(), 0);
        watch.unobserve(scene);
    });
    EXPECT_GT(watch.numChanges, 0) << "the counts were told";
    EXPECT_EQ(historyAfter, historyBefore) << "no undo step";
    EXPECT_TRUE(information.contains("Meshes: 2")) << information;
    EXPECT_TRUE(information.contains("Vertices: 9")) << information;
    EXPECT_TRUE(information.contains("Triangles: 3")) << information;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
