// The SVG spline and its file-loading generator on the started services: the
// data service reads the SVG files of a media folder with the node plug-in's
// format, the generator on the rendering side takes the content of its
// file's copy there and feeds its path to the spline it holds.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Node/Generator/Spline/SvgSplineGeometry.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ReferencedSvgSplineNodeGenerator;

// Counts the contents the generator took.
class ProbeSvgSplineGenerator : public ReferencedSvgSplineNodeGenerator
{
public:
    int numContents = 0;
    void onContentChanged() override
    {
        ++numContents;
        ReferencedSvgSplineNodeGenerator::onContentChanged();
    }
};

juce::String svgWith(const juce::String& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
}

const char svgSquare[] = "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>";

class SvgSpline : public nodeplugintest::NodePluginTest
{
protected:
    void SetUp() override
    {
        NodePluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-svg-spline-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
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
    kavel::File* copiedFile(const juce::String& name)
    {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        return root != nullptr ? root->mediaDirectories.findChild(name) : nullptr;
    }

    // Writes the file, adds it to the data tree and waits for its copy on
    // the rendering side.
    kavel::DataFile* addFile(const juce::String& name, const juce::String& text)
    {
        const juce::File native = folder.getChildFile(name);
        EXPECT_TRUE(native.replaceWithText(text));
        kavel::DataFile* added = nullptr;
        onDataThread([&] {
            added = dynamic_cast<kavel::DataFile*>(kavel::createFileForNativeFile(native));
            if (added != nullptr)
                dataRoot().mediaDirectories.files.insertSorted(added);
        });
        EXPECT_NE(dynamic_cast<kavel::SvgFile*>(added), nullptr);
        EXPECT_TRUE(servicetest::eventually([&] {
            bool copied = false;
            onRenderingThread([&] { copied = copiedFile(name) != nullptr; });
            return copied;
        }));
        return added;
    }

    // On the rendering thread: a generator of the file, loaded, its content taken.
    ProbeSvgSplineGenerator* makeLoaded(const juce::String& path)
    {
        auto* probe = new ProbeSvgSplineGenerator();
        generator = probe;
        generator->file.setPath(path);
        generator->preload(nullptr);
        EXPECT_TRUE(generator->isLoaded());
        step(true);
        return probe;
    }

    kavel::SvgSplineGeometry& shown()
    {
        kavel::DummyGraphicsRenderer renderer;
        auto* geometry = dynamic_cast<kavel::SvgSplineGeometry*>(generator->createGeometry(renderer));
        EXPECT_EQ(geometry, &generator->getSplineGeometry());
        geometry->ensureUpToDate();
        return *geometry;
    }

    void step(bool synchronous)
    {
        kavel::FrameInformation frame;
        frame.synchronous.setValue(synchronous, false);
        generator->update(frame);
    }

    juce::File folder;
    bool started = false;
    qix::Ref<ReferencedSvgSplineNodeGenerator> generator;
};

glm::vec2 extentOf(const kavel::SvgSplineGeometry& geometry)
{
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(std::numeric_limits<float>::lowest());
    for (const auto& polyline : geometry.getPolylines())
        for (const auto& point : polyline.points)
        {
            low = glm::min(low, point.position);
            high = glm::max(high, point.position);
        }
    return high - low;
}
} // namespace

TEST_F(SvgSpline, TheGeneratorShowsItsFileThenTheGeometrysMembersLivingInTheGeometry)
{
    qix::Class* c = qix::findClass("ReferencedSvgSplineNodeGenerator");
    ASSERT_NE(c, nullptr);
    const std::vector<sdktest::MemberRow> rows = {
        {"file", "FileReference(SvgContent)"}, {"maxDeviation", "PositiveMeters"},
        {"maxDistance", "PositiveMeters"},     {"anchor", "Canvas2dPosition"},
        {"enableGroupId", "Boolean"},          {"importScaleFactor", "PositiveReal"}};
    const int first = qix::findClass("NodeGenerator")->getNumVariables();
    sdktest::expectMemberRows(c, rows, first);
    const qix::Ref<ReferencedSvgSplineNodeGenerator> made =
        plugintest::makeByName<ReferencedSvgSplineNodeGenerator>("ReferencedSvgSplineNodeGenerator");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getVariable(first), &made->file);
    kavel::SvgSplineGeometry& geometry = made->getSplineGeometry();
    const int storage = qix::findClass("ParametricGeometry")->getNumVariables();
    for (int i = 1; i < static_cast<int>(rows.size()); ++i)
    {
        qix::Object* member = made->getVariable(first + i);
        EXPECT_EQ(member, geometry.getVariable(storage + i - 1)) << rows[static_cast<size_t>(i)].name;
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->getOwner(), made.get()) << "edits through the generator notify it";
    }
    EXPECT_EQ(geometry.importScaleFactor.getValue(), 1.0);

    // Saved with the generator, and loaded back into a new one's geometry.
    geometry.importScaleFactor.setValue(0.5, true);
    const qix::StatePtr saved = made->exportToState(false);
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->toText().contains("positions")) << saved->toText();
    const qix::Ref<ReferencedSvgSplineNodeGenerator> again =
        plugintest::makeByName<ReferencedSvgSplineNodeGenerator>("ReferencedSvgSplineNodeGenerator");
    qix::ExecutionContext context;
    ASSERT_TRUE(again->loadFromState(context, *saved));
    EXPECT_EQ(again->getSplineGeometry().importScaleFactor.getValue(), 0.5);
}

TEST_F(SvgSpline, ANewGeneratorReportsNoSelectedFileAndDrawsNothing)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    onRenderingThread([&] {
        generator = new ReferencedSvgSplineNodeGenerator();
        qix::SuccessStatus status;
        EXPECT_FALSE(generator->checkValidity(status));
        EXPECT_EQ(status.getMessage(), "No selected file");
        generator->preload(nullptr);
        step(true);
        EXPECT_EQ(shown().getNumVertices(), 0u);
        EXPECT_TRUE(shown().getPath().isEmpty());
        generator->unload(true);
    });
}

TEST_F(SvgSpline, AReferencedFilesOutlinesAppearScaledToMetresWithTheToleranceScaledBack)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    addFile("square.svg", svgWith(svgSquare));
    addFile("round.svg", svgWith("<circle cx=\"50\" cy=\"50\" r=\"50\"/>"));
    onRenderingThread([&] {
        makeLoaded("square.svg");
        generator->getSplineGeometry().importScaleFactor.setValue(0.01, true);
        kavel::SvgSplineGeometry& square = shown();
        ASSERT_EQ(square.getPolylines().size(), 1u);
        EXPECT_TRUE(square.getPolylines()[0].closed);
        const glm::vec2 extent = extentOf(square);
        EXPECT_NEAR(extent.x, 1.0f, 1e-5f) << "100 units are a metre";
        EXPECT_NEAR(extent.y, 1.0f, 1e-5f);
        // Edges of at most a metre: the sides are not cut.
        EXPECT_EQ(square.getPolylines()[0].points.size(), 5u);
        generator->unload(true);

        makeLoaded("round.svg");
        kavel::SvgSplineGeometry& round = generator->getSplineGeometry();
        round.importScaleFactor.setValue(0.01, true);
        round.maxDistance.setValue(0.0, true);
        round.maxDeviation.setValue(0.02, true);
        shown();
        ASSERT_EQ(round.getPolylines().size(), 1u);
        size_t peer = 1;
        juce::PathFlatteningIterator it(round.getPath(), juce::AffineTransform(), 2.0f);
        while (it.next())
            ++peer;
        EXPECT_EQ(round.getPolylines()[0].points.size(), peer) << "flattened within 2 units of the drawing";
        EXPECT_GT(peer, 8u);
        generator->unload(true);
    });
}

TEST_F(SvgSpline, TouchingTheFileRefetchesAndRebuildsEvenForTheSameContent)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    addFile("square.svg", svgWith(svgSquare));
    onRenderingThread([&] {
        ProbeSvgSplineGenerator* probe = makeLoaded("square.svg");
        ASSERT_NE(generator->loadedContent.get(), nullptr);
        EXPECT_EQ(probe->numContents, 1);
        kavel::SvgSplineGeometry& geometry = shown();
        // Sides of 100 m cut into edges of a metre.
        ASSERT_EQ(geometry.getNumVertices(), 401u);
        EXPECT_FALSE(geometry.isPathDirty()) << "built at once while loaded";
        const kavel::SvgContent* first = generator->loadedContent.get();
        // A mark in the built spline: a rebuild writes the position again.
        const glm::vec3 built = (*geometry.getPositions())[0];
        (*geometry.getPositions())[0] = glm::vec3(7.0f);

        copiedFile("square.svg")->lastModificationTime.setValue(juce::Time::currentTimeMillis() + 1000, true);
        step(false);
        EXPECT_EQ(generator->loadedContent.get(), first);
        EXPECT_EQ(probe->numContents, 2) << "fetched again";
        EXPECT_EQ((*shown().getPositions())[0], built) << "rebuilt";

        // The members re-flatten the same path without fetching it again.
        auto* maxDistance = qix::Object::castTo<qix::PositiveMeters>(generator->getVariableByName("maxDistance"));
        ASSERT_EQ(maxDistance, &geometry.maxDistance);
        maxDistance->setValue(25.0, true);
        EXPECT_EQ(shown().getNumPoints(), 16u) << "each side cut in four";
        EXPECT_EQ(probe->numContents, 2);
        generator->unload(true);
    });
}

TEST_F(SvgSpline, UnloadingEmptiesTheGeometryAndLoadingRefetches)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    addFile("square.svg", svgWith(svgSquare));
    onRenderingThread([&] {
        ProbeSvgSplineGenerator* probe = makeLoaded("square.svg");
        EXPECT_EQ(shown().getNumVertices(), 401u);
        generator->unload(true);
        EXPECT_EQ(generator->loadedContent.get(), nullptr);
        EXPECT_EQ(generator->getSplineGeometry().content.get(), nullptr);
        EXPECT_EQ(shown().getNumVertices(), 0u) << "emptied at the next rebuild";

        generator->preload(nullptr);
        step(true);
        EXPECT_EQ(probe->numContents, 3) << "taken, dropped, taken again";
        EXPECT_EQ(shown().getNumVertices(), 401u);
        generator->unload(true);
    });
}

TEST_F(SvgSpline, TheConverterMakesAGeneratorOfTheFileWithDefaults)
{
    auto& converters = qix::ObjectConverters::getInstance();
    auto* converter = converters.findConverterOfClass(qix::findClass("FileToReferencedSvgSplineNodeGenerator"));
    ASSERT_NE(converter, nullptr);
    ASSERT_TRUE(folder.getChildFile("logo.svg").replaceWithText(svgWith(svgSquare)));
    qix::Ref<kavel::File> svg(kavel::createFileForNativeFile(folder.getChildFile("logo.svg")));
    ASSERT_NE(dynamic_cast<kavel::SvgFile*>(svg.get()), nullptr);
    EXPECT_TRUE(converter->canConvert(*svg));

    qix::OwnedPointer<ReferencedSvgSplineNodeGenerator> target;
    ASSERT_TRUE(converter->convert(qix::getCurrentExecutionContext(), *svg, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target->file.getTarget(false), svg.get());
    EXPECT_EQ(target->file.path.getValue(), svg->getPath());
    const kavel::SvgSplineGeometry& geometry = target->getSplineGeometry();
    EXPECT_EQ(geometry.maxDeviation.getValue(), 0.6);
    EXPECT_EQ(geometry.maxDistance.getValue(), 1.0);
    EXPECT_EQ(geometry.anchor.getPoint(), glm::vec2(0.5f));
    EXPECT_FALSE(geometry.enableGroupId.getValue());
    EXPECT_EQ(geometry.importScaleFactor.getValue(), 1.0);
    target->file.file.set(nullptr, false);
    target.set(nullptr, false);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
