// The load task on a data service of its own thread, under the player's own
// data configuration over a temporary media folder, with the registries the
// player loads; its visitor over trees of test elements; and the player's own
// files (assets/), as their generator writes them and as the player opens them.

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
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <Plugins/Layer/FileFormat/LutFileFormats.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/View.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Real.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

// The player's own files, committed in assets/, and the program that writes them.
const juce::File committedAssets(KAVEL_DEMO_ASSETS_DIRECTORY);
const char* const assetNames[] = {"loading.compo", "demo.compo", "a.png", "b.png"};

// The values a percentage takes, as its observers are told them.
class ValueRecorder : public qix::View
{
public:
    explicit ValueRecorder(qix::Percentage& observed) : value(observed) { value.addObserver(this); }
    ~ValueRecorder() override { value.removeObserver(this); }
    ValueRecorder(const ValueRecorder&) = delete;
    ValueRecorder& operator=(const ValueRecorder&) = delete;
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override
    {
        seen.push_back(value.getValue());
    }
    std::vector<double> seen;

private:
    qix::Percentage& value;
};

// The percentage value of a composition's tool's parameter; none where
// there is no such percentage.
qix::Percentage* parameterValue(qix::Object* content, int toolIndex, int parameterIndex)
{
    auto* compo = dynamic_cast<kavel::Compo*>(content);
    if (compo == nullptr || toolIndex >= compo->tools.size())
        return nullptr;
    auto* bank = dynamic_cast<kavel::ParameterBank*>(compo->tools[toolIndex]);
    if (bank == nullptr || parameterIndex >= bank->parameters.size())
        return nullptr;
    return dynamic_cast<qix::Percentage*>(bank->parameters[parameterIndex]->getValue());
}

::testing::AssertionResult valuesAre(const std::vector<double>& seen, const std::vector<double>& expected)
{
    bool same = seen.size() == expected.size();
    for (size_t i = 0; same && i < seen.size(); ++i)
        same = std::abs(seen[i] - expected[i]) < 1e-12;
    if (same)
        return ::testing::AssertionSuccess();
    juce::StringArray text;
    for (double v : seen)
        text.add(juce::String(v));
    return ::testing::AssertionFailure() << "seen: " << text.joinIntoString(", ");
}

// Every report a context receives, one line each, into lines the test
// keeps: the context deletes its views when they are removed.
class ReportLines : public qix::ExecutionContextView
{
public:
    explicit ReportLines(std::shared_ptr<juce::StringArray> target) : lines(std::move(target)) {}
    void error(const juce::String& text) override { lines->add("error " + text); }
    void warning(const juce::String& text) override { lines->add("warning " + text); }

private:
    std::shared_ptr<juce::StringArray> lines;
};

// The generator, run into a fresh folder, writes the documents the
// committed ones are (as parsed state trees) and the same pictures.
TEST_F(PlayerRegistries, TheGeneratorReproducesTheCommittedFiles)
{
    const juce::File output = home.directory.getChildFile("generated");
    juce::ChildProcess generator;
    ASSERT_TRUE(generator.start(juce::StringArray{KAVEL_DEMO_ASSETS_GENERATOR, output.getFullPathName()}));
    const juce::String said = generator.readAllProcessOutput();
    ASSERT_TRUE(generator.waitForProcessToFinish(60000));
    ASSERT_EQ(generator.getExitCode(), 0u) << said;

    juce::String reports;
    qix::ToStringExecutionContext context(&reports);
    for (const char* name : {"loading.compo", "demo.compo"})
    {
        SCOPED_TRACE(name);
        const qix::StatePtr committed =
            qix::State::parse(context, committedAssets.getChildFile(name).loadFileAsString(), name);
        const qix::StatePtr generated = qix::State::parse(context, output.getChildFile(name).loadFileAsString(), name);
        ASSERT_NE(committed, nullptr) << reports;
        ASSERT_NE(generated, nullptr) << reports;
        EXPECT_TRUE(committed->equals(*generated)) << "committed:\n"
                                                   << committed->toText() << "\ngenerated:\n"
                                                   << generated->toText();
    }
    for (const char* name : {"a.png", "b.png"})
    {
        SCOPED_TRACE(name);
        const juce::Image committed = juce::ImageFileFormat::loadFrom(committedAssets.getChildFile(name));
        const juce::Image generated = juce::ImageFileFormat::loadFrom(output.getChildFile(name));
        ASSERT_TRUE(committed.isValid());
        ASSERT_TRUE(generated.isValid());
        ASSERT_EQ(generated.getBounds(), committed.getBounds());
        EXPECT_EQ(generated.hasAlphaChannel(), committed.hasAlphaChannel());
        int different = 0;
        for (int y = 0; y < committed.getHeight(); ++y)
            for (int x = 0; x < committed.getWidth(); ++x)
                different += generated.getPixelAt(x, y) != committed.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(different, 0);
    }
    // The look-up-table modifier's default table: the same text, and the
    // identity of size 33 as the reader reads it.
    {
        const char* const name = "LUT/Ambient/Default.cube";
        SCOPED_TRACE(name);
        const juce::String committed = committedAssets.getChildFile(name).loadFileAsString();
        EXPECT_EQ(output.getChildFile(name).loadFileAsString(), committed);
        juce::String error;
        const qix::Ref<graphics::OwnedColor3dBuffer> table(kavel::parseCubeLut(committed, "Default", error));
        ASSERT_NE(table.get(), nullptr) << error;
        ASSERT_EQ(table->getWidth(), 33);
        ASSERT_EQ(table->getHeight(), 33);
        ASSERT_EQ(table->getDepth(), 33);
        ASSERT_EQ(table->getStorageSize(), 33u * 33u * 33u * 3u * sizeof(float));
        std::vector<float> entries(33 * 33 * 33 * 3);
        const uint8_t* values = table->beginRead();
        std::memcpy(entries.data(), values, entries.size() * sizeof(float));
        table->endRead(values);
        int wrong = 0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const size_t entry = i / 3;
            const size_t along[] = {entry % 33, entry / 33 % 33, entry / (33 * 33)};
            wrong += entries[i] == static_cast<float>(along[i % 3]) / 32.0f ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// a.png: 16 x 16 RGB, 8 bits a channel, red above white; b.png: 32 x 16 RGBA,
// opaque, green left of yellow. The header is read as stored: the colour
// type (2 RGB, 6 RGBA) and the bit depth are what the demo's pictures test.
TEST_F(PlayerRegistries, TheCommittedPicturesHoldTheirFormatAndHalves)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        uint8_t colourType;
        std::function<juce::Colour(int, int)> expected;
    };
    const Case cases[] = {
        {"a.png", 16, 16, 2, [](int, int y) { return y < 8 ? juce::Colour(255, 0, 0) : juce::Colour(255, 255, 255); }},
        {"b.png", 32, 16, 6, [](int x, int) { return x < 16 ? juce::Colour(0, 255, 0) : juce::Colour(255, 255, 0); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const juce::File file = committedAssets.getChildFile(test.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        ASSERT_GT(bytes.getSize(), 26u);
        EXPECT_EQ(static_cast<uint8_t>(bytes[24]), 8) << "bit depth";
        EXPECT_EQ(static_cast<uint8_t>(bytes[25]), test.colourType) << "colour type";
        const juce::Image image = juce::ImageFileFormat::loadFrom(file);
        ASSERT_EQ(image.getWidth(), test.width);
        ASSERT_EQ(image.getHeight(), test.height);
        int different = 0;
        for (int y = 0; y < test.height; ++y)
            for (int x = 0; x < test.width; ++x)
                different += image.getPixelAt(x, y) != test.expected(x, y) ? 1 : 0;
        EXPECT_EQ(different, 0);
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

    // The committed files of the player, copied into the media folder.
    void copyAssets()
    {
        for (const char* name : assetNames)
            ASSERT_TRUE(committedAssets.getChildFile(name).copyFileTo(folder.getChildFile(name))) << name;
    }

    kavel::MediaDirectory* findMedia()
    {
        return dynamic_cast<kavel::MediaDirectory*>(data().getDataRoot()->findFile(folder.getFileName()));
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

// Both of the player's documents open through the document open path with
// the player's registries without a report, and what the player relies on
// is there: the loading composition's first parameter drives the progress
// bar's opacity, and the demo's pictures are the files beside it.
TEST_F(LoadDemoTaskOnData, ThePlayersDocumentsOpenWithoutAReport)
{
    copyAssets();
    startData();
    onData([&] {
        kavel::MediaDirectory* media = findMedia();
        ASSERT_NE(media, nullptr);
        media->ensureIsUpToDate();
        const auto reports = std::make_shared<juce::StringArray>();
        auto* view = new ReportLines(reports);
        data().getExecutionContext().addView(view);
        std::vector<kavel::Document*> documents;
        for (const char* name : {"loading.compo", "demo.compo"})
        {
            auto* document = dynamic_cast<kavel::Document*>(media->findChild(name));
            EXPECT_NE(document, nullptr) << name;
            if (document != nullptr)
            {
                EXPECT_TRUE(document->open({})) << name;
            }
            documents.push_back(document);
        }
        data().getExecutionContext().removeView(view);
        EXPECT_EQ(reports->joinIntoString("\n"), "");
        ASSERT_TRUE(documents[0] != nullptr && documents[1] != nullptr);

        auto* loading = dynamic_cast<kavel::Compo*>(documents[0]->getContent());
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->getResolution(), glm::vec2(1280.0f, 720.0f));
        ASSERT_EQ(loading->renderables.size(), 2);
        auto* bar = dynamic_cast<kavel::Layer*>(loading->renderables[1]);
        ASSERT_NE(bar, nullptr);
        auto* barRenderer = dynamic_cast<kavel::SingleLayerRenderer*>(bar->renderer.get());
        ASSERT_NE(barRenderer, nullptr);
        EXPECT_EQ(barRenderer->opacity.getValue(), 0.0);
        ASSERT_EQ(loading->tools.size(), 1);
        auto* bank = dynamic_cast<kavel::ParameterBank*>(loading->tools[0]);
        ASSERT_NE(bank, nullptr);
        ASSERT_EQ(bank->parameters.size(), 1);
        kavel::ParameterTool* progress = bank->parameters[0];
        EXPECT_NE(dynamic_cast<qix::Percentage*>(progress->getValue()), nullptr);
        ASSERT_EQ(progress->targets.size(), 1);
        EXPECT_EQ(progress->targets[0]->getTarget(), &barRenderer->opacity);

        auto* demo = dynamic_cast<kavel::Compo*>(documents[1]->getContent());
        ASSERT_NE(demo, nullptr);
        EXPECT_EQ(demo->getResolution(), glm::vec2(1280.0f, 720.0f));
        EXPECT_EQ(demo->tools.size(), 0);
        EXPECT_EQ(demo->cameras.size(), 0);
        ASSERT_EQ(demo->renderables.size(), 3);
        kavel::ListAllFilesToLoadVisitor visitor;
        demo->accept(visitor);
        std::set<juce::String> used;
        for (const kavel::File* file : visitor.getFiles())
            used.insert(file->nativeFile.getValue().getFullPathName());
        EXPECT_EQ(used, (std::set<juce::String>{folder.getChildFile("a.png").getFullPathName(),
                                                folder.getChildFile("b.png").getFullPathName()}));
    });
}

// The player's own files: the task loads both pictures, one per step, and
// the loading composition's progress value takes 0, 0.5 and 1.
TEST_F(LoadDemoTaskOnData, LoadsThePlayersPicturesShowingHalfwayBetween)
{
    copyAssets();
    startData();
    std::unique_ptr<ValueRecorder> recorder;
    onData([&] {
        kavel::MediaDirectory* media = findMedia();
        ASSERT_NE(media, nullptr);
        media->ensureIsUpToDate();
        auto* loading = dynamic_cast<kavel::Document*>(media->findChild("loading.compo"));
        ASSERT_NE(loading, nullptr);
        ASSERT_TRUE(loading->loadContent());
        qix::Percentage* value = parameterValue(loading->getContent(), 0, 0);
        ASSERT_NE(value, nullptr);
        // Away from 0, so that the first step's 0 is a change.
        value->setValue(0.25, false);
        recorder = std::make_unique<ValueRecorder>(*value);
    });
    ASSERT_NE(recorder, nullptr);
    kavel::LoadDemoTask* task = queueTask(folder);
    ASSERT_TRUE(waitUntilTerminated(task));
    onData([&] {
        EXPECT_TRUE(valuesAre(recorder->seen, {0.0, 0.5, 1.0}));
        recorder.reset();
        EXPECT_FALSE(task->status.isError());
        EXPECT_EQ(task->progression.getValue(), 1.0);
        kavel::MediaDirectory* media = findMedia();
        for (const char* name : {"a.png", "b.png"})
        {
            kavel::File* picture = media->findChild(name);
            ASSERT_NE(picture, nullptr) << name;
            EXPECT_GE(picture->numUsers.getValue(), 1) << name;
            EXPECT_TRUE(picture->isContentLoaded()) << name;
        }
    });
}

// What the loading composition shows for demos and loading compositions of
// other shapes. Each case has documents of its own in the one media folder;
// the value watched is the percentage of one parameter of one tool of the
// loading composition, set away from the values the task writes first.
TEST_F(LoadDemoTaskOnData, ShowsTheFractionOfFilesLoadedInTheFirstBanksFirstPercentage)
{
    const auto imageLayer = [](const juce::String& path, bool active = true) {
        return juce::String("=> 'Layer {") + (active ? "" : "activation = \"inactive\", ")
               + "generator = => 'ReferencedImageLayerGenerator {file = {path = \"" + path + "\"}}}";
    };
    const auto compoDocument = [](const juce::String& tools, const juce::StringArray& renderables) {
        return "{content = => 'Compo {tools = {" + tools + "}, renderables = {" + renderables.joinIntoString(", ")
               + "}}, uiState = => {}}";
    };
    const juce::String percentage = "=> 'ParameterTool(Percentage) {}";
    const juce::String bank = "=> 'ParameterBank {parameters = {" + percentage + "}}";
    juce::StringArray tenLayers;
    std::vector<double> tenths;
    for (int i = 0; i < 10; ++i)
    {
        tenLayers.add(imageLayer("p" + juce::String(i) + ".png"));
        tenths.push_back(i / 10.0);
    }
    tenths.push_back(1.0);

    struct Case
    {
        const char* name;
        juce::String loadingTools;
        juce::StringArray demoRenderables;
        int toolIndex;
        int parameterIndex;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"one file named by three layers is loaded once",
         bank,
         juce::StringArray{imageLayer("a.png"), imageLayer("a.png"), imageLayer("a.png")},
         0,
         0,
         {0.0, 1.0}},
        {"a file named only by an inactive layer is loaded too",
         bank,
         juce::StringArray{imageLayer("a.png"), imageLayer("b.png", false)},
         0,
         0,
         {0.0, 0.5, 1.0}},
        {"ten files", bank, tenLayers, 0, 0, tenths},
        {"the bank is the second tool: nothing shown",
         "=> 'DecomposeTimeTool {}, " + bank,
         juce::StringArray{imageLayer("a.png")},
         1,
         0,
         {}},
        {"the bank's first parameter is a number: the percentage after it shows",
         "=> 'ParameterBank {parameters = {=> 'ParameterTool(Real) {}, " + percentage + "}}",
         juce::StringArray{imageLayer("a.png"), imageLayer("b.png")},
         0,
         1,
         {0.0, 0.5, 1.0}},
        {"a demo using no file shows 1 at once",
         bank,
         juce::StringArray{"=> 'Layer {generator = => 'UniformLayerGenerator {}}"},
         0,
         0,
         {1.0}},
    };
    for (const char* name : {"a.png", "b.png"})
        ASSERT_TRUE(committedAssets.getChildFile(name).copyFileTo(folder.getChildFile(name)));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(
            committedAssets.getChildFile("a.png").copyFileTo(folder.getChildFile("p" + juce::String(i) + ".png")));
    int index = 0;
    for (const Case& test : cases)
    {
        const juce::String suffix = "-" + juce::String(index++) + ".compo";
        ASSERT_TRUE(folder.getChildFile("loading" + suffix).replaceWithText(compoDocument(test.loadingTools, {})));
        ASSERT_TRUE(folder.getChildFile("demo" + suffix).replaceWithText(compoDocument({}, test.demoRenderables)));
    }
    startData();

    index = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const juce::String suffix = "-" + juce::String(index++) + ".compo";
        std::unique_ptr<ValueRecorder> recorder;
        onData([&] {
            kavel::MediaDirectory* media = findMedia();
            ASSERT_NE(media, nullptr);
            media->ensureIsUpToDate();
            auto* loading = dynamic_cast<kavel::Document*>(media->findChild("loading" + suffix));
            ASSERT_NE(loading, nullptr);
            ASSERT_TRUE(loading->loadContent());
            qix::Percentage* value = parameterValue(loading->getContent(), test.toolIndex, test.parameterIndex);
            ASSERT_NE(value, nullptr);
            value->setValue(0.25, false);
            recorder = std::make_unique<ValueRecorder>(*value);
        });
        ASSERT_NE(recorder, nullptr);
        kavel::LoadDemoTask* task = queueTask(folder, "loading" + suffix, "demo" + suffix);
        ASSERT_TRUE(waitUntilTerminated(task));
        onData([&] {
            EXPECT_TRUE(valuesAre(recorder->seen, test.expected));
            recorder.reset();
            EXPECT_FALSE(task->status.isError());
            EXPECT_EQ(task->progression.getValue(), 1.0);
        });
    }
}

// A file that leaves the data tree after start is passed over when its
// turn comes; it still counts as done. Start and the steps are called here
// on the data thread, the file removed in between.
TEST_F(LoadDemoTaskOnData, AFileGoneSinceStartIsPassedOver)
{
    copyAssets();
    startData();
    onData([&] {
        qix::Class* taskClass = qix::findClass("LoadDemoTask");
        ASSERT_NE(taskClass, nullptr);
        qix::Ref<kavel::LoadDemoTask> task(dynamic_cast<kavel::LoadDemoTask*>(taskClass->createObject()));
        ASSERT_NE(task.get(), nullptr);
        task->mediaDirectory.setValue(folder, false);
        task->loadingCompoFile.setValue(folder.getChildFile("loading.compo"), false);
        task->demoCompoFile.setValue(folder.getChildFile("demo.compo"), false);
        // Inside the data tree, where start finds the data root, but run by this test only.
        kavel::GroupTask& tasks = data().getDataRoot()->tasks;
        tasks.tasks.append(task.get(), false);
        juce::String error;
        const bool started = task->start(error);
        tasks.tasks.remove(task.get(), false);
        ASSERT_TRUE(started);

        kavel::MediaDirectory* media = findMedia();
        ASSERT_NE(media, nullptr);
        for (const char* name : {"a.png", "b.png"})
        {
            kavel::File* picture = media->findChild(name);
            ASSERT_NE(picture, nullptr) << name;
            media->files.remove(picture, true);
        }
        std::vector<double> progressions;
        juce::String text;
        for (int i = 0; i < 5; ++i)
        {
            double progression = -1.0;
            const bool more = task->step(progression, text);
            progressions.push_back(progression);
            if (!more)
                break;
        }
        EXPECT_TRUE(valuesAre(progressions, {0.0, 0.5, 1.0}));
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
