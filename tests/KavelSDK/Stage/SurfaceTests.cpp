// Surfaces and LED screens without a graphics card: what a surface draws in
// each kind of stage render (recorded), its side, its name, what older
// surfaces and screens load as, picking, and an LED screen's canvas,
// validity and quality.

#include "KavelSDK/Stage/StageTestSupport.h"
#include "KavelSDK/Stage/SurfaceTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace KAVEL_TEST_UNIT
{
using stagetest::translation;
using surfacetest::makeByClass;

using surfacetest::SurfaceDrawRecorder;

class Surfaces : public stagetest::StageRootTest
{
protected:
    void SetUp() override
    {
        StageRootTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new surfacetest::SurfaceTestClasses());
    }
    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("SurfaceTest");
        StageRootTest::TearDown();
    }

    // A surface of the class with a 10 x 10 m plane, standing at the offset.
    static qix::Ref<kavel::Surface> makeSurface(const glm::vec3& offset = glm::vec3(0.0f))
    {
        qix::Ref<kavel::Surface> surface(makeByClass<kavel::Surface>("Surface"));
        surface->geometry.set(surfacetest::makePlane(10.0, 10.0), false);
        surface->worldMatrix.setMatrix(translation(offset));
        return surface;
    }

    static surfacetest::SurfaceNodeRenderer* rendererOf(kavel::Surface& surface)
    {
        return qix::Object::castTo<surfacetest::SurfaceNodeRenderer>(surface.renderer.get());
    }

    template <class T>
    qix::Ref<T> load(const char* text)
    {
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        EXPECT_NE(state, nullptr);
        if (state == nullptr)
            return {};
        qix::Ref<qix::Object> made(qix::findClass(T::getStaticClass()->getName())->createObject());
        if (made.get() == nullptr)
            made = qix::findClass("TestLedScreen")->createObject();
        loaded = made->loadFromState(context, *state);
        return qix::Ref<T>(qix::Object::castTo<T>(made.get()));
    }

    juce::String report;
    bool loaded = false;
};

TEST_F(Surfaces, EachKindOfStageRenderDrawsWhatItShould)
{
    struct Case
    {
        const char* what;
        int64_t mode;
        bool depthOnly;
        bool uniformWhite;
        bool withGeometry;
        juce::String drawn;
        juce::String rendered;
    };
    const juce::String whiteTriangles = "beginDraw colour 1 1 1 1, draw triangles, endDraw, ";
    const Case cases[] = {
        {"simulation", kavel::StageRenderingMode::simulation, false, false, true, "", "pure3d at 1.0"},
        {"simulation, depth only", kavel::StageRenderingMode::simulation, true, false, true, whiteTriangles, ""},
        {"preview, depth only", kavel::StageRenderingMode::preview, true, false, true, whiteTriangles, ""},
        {"uniform white", kavel::StageRenderingMode::simulation, false, true, true,
         "beginDraw colour 1 1 1 1, draw lines, draw lines, endDraw, ", ""},
        {"preview without a map", kavel::StageRenderingMode::preview, false, false, true, "", ""},
        {"simulation without geometry", kavel::StageRenderingMode::simulation, false, false, false, "", ""},
        {"depth only without geometry", kavel::StageRenderingMode::preview, true, false, false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<kavel::Surface> surface = makeSurface({1.0f, 2.0f, 3.0f});
        if (!c.withGeometry)
            surface->geometry.set(nullptr, false);
        auto* point = makeByClass<surfacetest::TestCalibrationPoint>("TestCalibrationPoint");
        point->label.setValue("p", false);
        surface->calibrationElements.append(point, false);
        kavel::StageRenderingOptions options;
        options.renderingMode.setValue(c.mode);
        kavel::StageRenderArguments arguments;
        arguments.options = &options;
        arguments.depthOnly = c.depthOnly;
        arguments.uniformWhite = c.uniformWhite;
        SurfaceDrawRecorder recorder;
        surface->render(recorder, arguments);
        EXPECT_EQ(recorder.passCalls.joinIntoString(", "), "pushModel (1,2,3), " + c.drawn + "popModel, calibration p");
        ASSERT_NE(rendererOf(*surface), nullptr);
        EXPECT_EQ(rendererOf(*surface)->renders.joinIntoString(", "), c.rendered);
        EXPECT_TRUE(recorder.helpers.isEmpty());
    }
}

TEST_F(Surfaces, TheSideIsTheRenderersFirstSideMember)
{
    const qix::Ref<kavel::Surface> surface = makeSurface();
    ASSERT_NE(rendererOf(*surface), nullptr);
    EXPECT_EQ(surface->getSide(), kavel::SurfaceSide::front);
    rendererOf(*surface)->side.setValue(kavel::SurfaceSide::back);
    EXPECT_EQ(surface->getSide(), kavel::SurfaceSide::back);
    surface->renderer.set(makeByClass<kavel::NodeRenderer>("SidelessTestNodeRenderer"), false);
    EXPECT_EQ(surface->getSide(), 0);
    surface->renderer.set(nullptr, false);
    EXPECT_EQ(surface->getSide(), 0);
    // Without a renderer a simulation draws nothing.
    kavel::StageRenderingOptions options;
    kavel::StageRenderArguments arguments;
    arguments.options = &options;
    SurfaceDrawRecorder recorder;
    surface->render(recorder, arguments);
    EXPECT_EQ(recorder.passCalls.joinIntoString(", "), "pushModel (0,0,0), popModel");
}

TEST_F(Surfaces, ASurfaceUnderItsClassNameTakesItsGeneratorsNameAndFollowsIt)
{
    const qix::Ref<kavel::Surface> surface = makeSurface();
    kavel::NodeGenerator* plane = surface->geometry.get();
    EXPECT_EQ(surface->getDefaultFriendlyName(), "Surface " + plane->getFriendlyName());
    EXPECT_EQ(surface->getFriendlyName(), "Surface " + plane->getFriendlyName());
    plane->label.setValue("Wall", true);
    EXPECT_EQ(surface->getFriendlyName(), "Surface Wall");

    struct Recorder : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> declared;
        void declare(qix::Object* object) override { declared.push_back(object); }
    } recorder;
    surface->declareFriendlyNameDependencies(recorder);
    for (qix::Object* expected : {static_cast<qix::Object*>(&surface->geometry),
                                  static_cast<qix::Object*>(&plane->label), static_cast<qix::Object*>(&surface->label)})
        EXPECT_NE(std::find(recorder.declared.begin(), recorder.declared.end(), expected), recorder.declared.end());

    // A label of its own, or no generator, leaves the name alone.
    surface->geometry.set(nullptr, true);
    EXPECT_EQ(surface->getFriendlyName(), "Surface");
    surface->label.setValue("Left wall", true);
    EXPECT_EQ(surface->getFriendlyName(), "Left wall");
}

TEST_F(Surfaces, OlderSurfacesBringTheirSideAndTheirRendererAlong)
{
    const qix::Ref<kavel::Surface> sided = load<kavel::Surface>("'Surface {side = \"both\"}");
    ASSERT_NE(sided.get(), nullptr);
    ASSERT_NE(rendererOf(*sided), nullptr);
    EXPECT_EQ(rendererOf(*sided)->side.getValue(), kavel::SurfaceSide::both);

    const qix::Ref<kavel::Surface> listed =
        load<kavel::Surface>("'Surface {renderables = {=> 'SidelessTestNodeRenderer {label = \"first\"}, "
                             "=> 'SurfaceNodeRenderer {label = \"mine\", side = \"back\"}, "
                             "=> 'SurfaceNodeRenderer {label = \"later\"}}}");
    ASSERT_NE(listed.get(), nullptr);
    ASSERT_NE(rendererOf(*listed), nullptr);
    EXPECT_EQ(rendererOf(*listed)->label.getValue(), "mine");
    EXPECT_EQ(listed->getSide(), kavel::SurfaceSide::back);

    const qix::Ref<kavel::Surface> without =
        load<kavel::Surface>("'Surface {renderables = {=> 'SidelessTestNodeRenderer {label = \"other\"}}}");
    ASSERT_NE(without.get(), nullptr);
    ASSERT_NE(rendererOf(*without), nullptr);
    EXPECT_EQ(rendererOf(*without)->label.getValue(), "");
    EXPECT_TRUE(loaded);
}

TEST_F(Surfaces, PickingHitsThePlaneThroughThePlacementAndAnswersTheSurface)
{
    const qix::Ref<kavel::Surface> surface = makeSurface();
    auto* placement = makeByClass<stagetest::StageTestPlacement>("StageTestPlacement");
    placement->offset.setVector({0.0f, 5.0f, 0.0f}, false);
    surface->placement.set(placement, false);
    glm::mat4 matrix(1.0f);
    EXPECT_EQ(surface->getGeometry(matrix), surface->getSurfaceGeometry());
    EXPECT_EQ(glm::vec3(matrix[3]), glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(surface->getPickedObject(), surface.get());

    glm::vec3 hit(0.0f);
    EXPECT_TRUE(surface->rayHitTest(kavel::makeRay({1.0f, 20.0f, 2.0f}, {0.0f, -1.0f, 0.0f}), hit));
    EXPECT_NEAR(hit.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.y, 5.0f, 1e-4f);
    EXPECT_NEAR(hit.z, 2.0f, 1e-4f);
    EXPECT_FALSE(surface->rayHitTest(kavel::makeRay({7.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f}), hit));
    surface->geometry.set(nullptr, false);
    EXPECT_FALSE(surface->rayHitTest(kavel::makeRay({1.0f, 20.0f, 2.0f}, {0.0f, -1.0f, 0.0f}), hit));
}

// --- LED screens ---

class LedScreens : public Surfaces
{
protected:
    static qix::Ref<surfacetest::TestLedScreen> makeScreen()
    {
        return qix::Ref<surfacetest::TestLedScreen>(makeByClass<surfacetest::TestLedScreen>("TestLedScreen"));
    }
    static bool isValid(kavel::LedScreen& screen, juce::String& message)
    {
        qix::SuccessStatus status;
        const bool valid = screen.checkValidity(status);
        message = status.getMessage();
        return valid;
    }
};

TEST_F(LedScreens, TheResolutionFollowsTheSourceAreaAndValidityNeedsOne)
{
    const qix::Ref<surfacetest::TestLedScreen> screen = makeScreen();
    ASSERT_NE(screen.get(), nullptr);
    EXPECT_TRUE(screen->resolution.isInheriting());
    qix::Ref<kavel::ContentArea> area(makeByClass<kavel::ContentArea>("ContentArea"));
    area->resolution.setResolution(1920, 1080);
    screen->source.set(area.get(), false);
    kavel::FrameInformation frame;
    screen->preUpdate(frame);
    EXPECT_EQ(screen->getResolution(), glm::vec2(1920.0f, 1080.0f));
    EXPECT_EQ(screen->resolution.sourceResolutionName.getValue(), "Content Resolution");
    EXPECT_EQ(screen->getCanvas(screen.get()), static_cast<const kavel::Canvas*>(screen.get()));
    EXPECT_EQ(screen->getSize(), glm::vec2(4.0f, 2.0f));
    juce::String message;
    EXPECT_TRUE(isValid(*screen, message)) << message;

    area->resolution.setResolution(0, 0);
    EXPECT_FALSE(isValid(*screen, message));
    EXPECT_EQ(message, "Empty resolution");

    screen->source.set(nullptr, false);
    EXPECT_FALSE(isValid(*screen, message));
    EXPECT_EQ(message, "No source: cannot determine resolution");
    // Without a source the inherited resolution has nothing to follow.
    screen->preUpdate(frame);
    EXPECT_EQ(screen->resolution.sourceResolutionName.getValue(), "Content Resolution");
}

TEST_F(LedScreens, AnOlderScreenTakesTheResolutionOfItsProcessorWhenItHasOne)
{
    const qix::Ref<surfacetest::TestLedScreen> with = load<surfacetest::TestLedScreen>(
        "'TestLedScreen {processor = {resolution = {preset = \"custom\", width = 800, height = 600}}}");
    ASSERT_NE(with.get(), nullptr);
    EXPECT_EQ(with->getResolution(), glm::vec2(800.0f, 600.0f));

    const qix::Ref<surfacetest::TestLedScreen> fresh = makeScreen();
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = qix::State::parse(context, "'TestLedScreen {processor = {quality = 3}}", "test");
    ASSERT_NE(state, nullptr);
    qix::ObjectImporter importer(context, state);
    EXPECT_FALSE(fresh->loadVariable(importer, "processor"));
    EXPECT_TRUE(fresh->resolution.isInheriting());
    EXPECT_EQ(fresh->getResolution(), makeScreen()->getResolution());
}

TEST_F(LedScreens, QualityComesFromTheSetupAndObjectsInsideMeasureAgainstTheScreen)
{
    const qix::Ref<surfacetest::TestLedScreen> loose = makeScreen();
    EXPECT_EQ(loose->getRenderingQuality(), nullptr);
    auto* plane = surfacetest::makePlane(4.0, 2.0);
    loose->geometry.set(plane, false);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(plane), static_cast<const kavel::Canvas*>(loose.get()));
    EXPECT_NE(loose->getScreenGeometry(), nullptr);
    glm::mat4 matrix(0.0f);
    EXPECT_EQ(loose->getGeometry(matrix), loose->getScreenGeometry());
    EXPECT_EQ(matrix, glm::mat4(1.0f));
    EXPECT_EQ(loose->getPickedObject(), loose.get());

    const qix::Ref<kavel::Setup> setup(new kavel::Setup());
    auto* screen = makeByClass<surfacetest::TestLedScreen>("TestLedScreen");
    setup->stage.elements.append(screen, false);
    EXPECT_EQ(screen->getRenderingQuality(), &setup->parameters.defaultContentQuality);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
