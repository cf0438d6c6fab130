// Video projectors on Mesa: the depth map of the stage seen from the lens
// (read back against the projection computed here), rendered once per frame
// with the colour mask restored; the processor composition rendered through
// the projector (a red point where the optics put it); the lights the stage
// collects from its projectors in each rendering mode; the helper model of
// the projector's class drawn and picked; the older reference to a
// composition of the setup, taken over on the data service's thread only;
// and a mapping element's orthographic projection of a content map onto a
// plane over the plane's own preview (read back against the mapping).

#include "KavelSDK/Stage/ProjectorTestSupport.h"
#include "KavelSDK/Stage/StageTestSupport.h"
#include "KavelSDK/Stage/SurfaceTestSupport.h"
#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Program/KavelProgram.h>
#include <KavelSDK/Stage/MappingStageElement.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/VideoProjector.h>

#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GLFunctions.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/state/Message.h>
#include <qix/state/TransactionBuilder.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
constexpr int mapSide = 32;

// Keeps the lights it is given.
class ProjectorLightRecorder : public stagetest::StageTestRenderer
{
public:
    void pushLightShaders(const std::vector<kavel::LightShader*>& lights) override
    {
        pushed.push_back(lights);
        stagetest::StageTestRenderer::pushLightShaders(lights);
    }
    std::vector<std::vector<kavel::LightShader*>> pushed;
};

// A helper model of the unit plane in its xz-plane.
class ProjectorHelperTestGenerator : public kavel::OwnedNodeGenerator
{
public:
    qix::Ref<kavel::PlaneGeometry> plane{
        qix::Object::castTo<kavel::PlaneGeometry>(qix::findClass("PlaneGeometry")->createObject())};

    kavel::Geometry* createGeometry(kavel::GraphicsRenderer& /*renderer*/) override { return plane.get(); }

    QIX_CLASS(ProjectorHelperTestGenerator, OwnedNodeGenerator)
};

inline std::function<void()>& dataThreadCall()
{
    static std::function<void()> call;
    return call;
}

// Runs the call the test left, on the thread of the service it is sent to.
class ProjectorTestCallMessage : public qix::Message
{
public:
    void apply(qix::ExecutionContext& /*context*/) override
    {
        if (dataThreadCall())
            dataThreadCall()();
    }

    QIX_CLASS(ProjectorTestCallMessage, Message)
};

class ProjectorDrawingTestClasses : public qix::Library
{
public:
    ProjectorDrawingTestClasses()
    {
        declare<ProjectorHelperTestGenerator>();
        declare<ProjectorTestCallMessage>();
    }
    juce::String getName() const override { return "ProjectorDrawingTest"; }
};

class ProjectorsOnMesa : public contentmaptest::ContentMapTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ContentMapTest::addLibraries(top);
        top.addSubLibrary(new ProjectorDrawingTestClasses());
        top.addSubLibrary(new surfacetest::SurfaceTestClasses());
        top.addSubLibrary(kavel::createToolFunctionLibrary());
        top.addSubLibrary(new projectortest::ProjectorTestClasses());
    }

    void TearDown() override
    {
        setup = nullptr;
        projector = nullptr;
        surface = nullptr;
        ContentMapTest::TearDown();
    }

    // A setup whose stage holds a projector at the origin looking along -z,
    // its processor mapSide square, and a 2 x 2 m plane 5 m ahead facing
    // it; the tree live and one frame rendered.
    void makeStage()
    {
        makeRoot();
        setup = new kavel::Setup();
        root->children.append(setup.get(), false);
        projector = append<kavel::VideoProjector>(setup->stage.elements);
        projector->label.setValue("Front", false);
        projector->processor.processor.resolution.setResolution(mapSide, mapSide);
        surface = append<kavel::Surface>(setup->stage.elements);
        auto* placed = qix::Object::castTo<kavel::PositionOrientation3dPlacement>(surface->placement.get());
        placed->position.setValues(0.0, 0.0, -5.0);
        placed->orientation.x.setValue(std::numbers::pi / 2.0);
        surface->geometry.set(surfacetest::makePlane(2.0, 2.0), false);
        qix::Object::castTo<surfacetest::SurfaceNodeRenderer>(surface->renderer.get())
            ->side.setValue(kavel::SurfaceSide::both);
        start();
        nextFrame();
    }

    // The depth map the renderer holds, read back, rows from the bottom.
    std::vector<float> readDepth(kavel::VideoProjectorDepthRenderer& renderer)
    {
        std::vector<float> values(static_cast<size_t>(mapSide * mapSide), -1.0f);
        if (renderer.frameBuffer != nullptr && renderer.frameBuffer->bind())
        {
            gpu().getCurrentFunctions()->readPixels(0, 0, mapSide, mapSide, GL_DEPTH_COMPONENT, GL_FLOAT,
                                                    values.data());
            renderer.frameBuffer->unbind();
        }
        return values;
    }

    // The depth the plane 5 m ahead shows at the pixel's centre through the
    // projector, or the far value 1 where the ray misses it; -1 for pixels
    // too near its edge to tell.
    float expectedDepth(int column, int row) const
    {
        const glm::mat4 toImage = projector->getProjectionMatrix() * projector->getViewMatrix();
        const glm::mat4 fromImage = glm::inverse(toImage);
        // Rows from the bottom; image y runs from the top.
        const float u = (column + 0.5f) / mapSide;
        const float v = 1.0f - (row + 0.5f) / mapSide;
        const glm::vec4 nearPoint = fromImage * glm::vec4(u, v, -1.0f, 1.0f);
        const glm::vec4 farPoint = fromImage * glm::vec4(u, v, 1.0f, 1.0f);
        const glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w;
        const glm::vec3 b = glm::vec3(farPoint) / farPoint.w;
        const float t = (-5.0f - a.z) / (b.z - a.z);
        const glm::vec3 hit = a + t * (b - a);
        const float edge = std::max(std::abs(hit.x), std::abs(hit.y));
        if (std::abs(edge - 1.0f) < 0.1f)
            return -1.0f;
        if (edge > 1.0f)
            return 1.0f;
        const glm::vec4 seen = toImage * glm::vec4(hit, 1.0f);
        return (seen.z / seen.w) * 0.5f + 0.5f;
    }

    // Runs the call on the data service's thread and waits for it.
    void runOnDataThread(const std::function<void()>& call)
    {
        std::atomic<bool> done{false};
        dataThreadCall() = [&] {
            call();
            done = true;
        };
        auto* kavelProgram = dynamic_cast<kavel::KavelProgram*>(program.get());
        ASSERT_NE(kavelProgram, nullptr);
        ASSERT_NE(kavelProgram->dataService.get(), nullptr);
        qix::processMessage(*kavelProgram->dataService.get(), ProjectorTestCallMessage(), nullptr);
        EXPECT_TRUE(servicetest::eventually([&] { return done.load(); }));
        dataThreadCall() = {};
    }

    qix::Ref<kavel::Setup> setup;
    kavel::VideoProjector* projector = nullptr;
    kavel::Surface* surface = nullptr;
};

TEST_F(ProjectorsOnMesa, TheDepthMapShowsThePlaneAtTheProjectedDepthOnceAFrame)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    kavel::VideoProjectorDepthRenderer& depth = projector->getDepthRenderer();
    EXPECT_EQ(depth.name, projector->getFriendlyName() + " Depth");
    gpu().resetRenderState();
    ASSERT_NE(projector->getDepthMap(), nullptr);
    EXPECT_EQ(depth.lastRenderedFrame, projector->getCurrentFrameNumber());
    EXPECT_EQ(depth.getResolution(), glm::ivec2(mapSide, mapSide));
    const std::vector<float> first = readDepth(depth);
    int onPlane = 0;
    int far = 0;
    for (int row = 0; row < mapSide; ++row)
        for (int column = 0; column < mapSide; ++column)
        {
            const float expected = expectedDepth(column, row);
            if (expected < 0.0f)
                continue;
            const float value = first[static_cast<size_t>(row * mapSide + column)];
            EXPECT_NEAR(value, expected, 1e-5f) << "pixel " << column << "," << row;
            ++(expected < 1.0f ? onPlane : far);
        }
    EXPECT_GT(onPlane, 100);
    EXPECT_GT(far, 100);
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    gpu().getCurrentFunctions()->getEntryPoints().GetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mask[k], GL_TRUE) << "the colour mask is on again, channel " << k;

    // A second request in the frame renders nothing: the plane moved away
    // still shows where it was.
    surface->worldMatrix.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -50.0f)));
    gpu().resetRenderState();
    projector->getDepthMap();
    EXPECT_EQ(readDepth(depth), first);
    // The next frame places the plane again and renders anew.
    nextFrame();
    gpu().resetRenderState();
    projector->getDepthMap();
    EXPECT_EQ(depth.lastRenderedFrame, projector->getCurrentFrameNumber());
    EXPECT_EQ(readDepth(depth), first);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProjectorsOnMesa, WithoutAStageTheDepthMapStaysClear)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    const qix::Ref<kavel::VideoProjector> alone(
        qix::Object::castTo<kavel::VideoProjector>(qix::findClass("VideoProjector")->createObject()));
    alone->processor.processor.resolution.setResolution(mapSide, mapSide);
    alone->getDepthRenderer().initialize(&gpu(), alone.get(), "alone", false);
    gpu().resetRenderState();
    ASSERT_NE(alone->getDepthMap(), nullptr);
    for (const float value : readDepth(alone->getDepthRenderer()))
        ASSERT_EQ(value, 1.0f);
    alone->getDepthRenderer().release();
}

TEST_F(ProjectorsOnMesa, TheProcessorRendersThroughTheProjector)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(projector->processor.currentCamera.get(), projector);
    {
        const qix::ScopedVolatileTransaction quiet(projector);
        projector->processor.currentCamera.set(nullptr, true);
    }
    // The projector turned a little and moved: the red point 5 m ahead.
    auto* placed = qix::Object::castTo<kavel::PositionOrientation3dPlacement>(projector->placement.get());
    placed->position.setValues(0.5, 0.2, 1.0);
    placed->orientation.y.setValue(0.1);
    auto* marker = append<projectortest::ProjectorTestMarker>(projector->processor.renderables);
    const glm::vec3 point(0.9f, 0.5f, -4.0f);
    marker->position = point;
    nextFrame();
    nextFrame();
    EXPECT_EQ(projector->processor.currentCamera.get(), projector);

    const std::vector<contentmaptest::Rgba> pixels =
        read(shown->getTexture(projector->processor.processor), mapSide, mapSide);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(mapSide * mapSide));
    double sumX = 0.0;
    double sumY = 0.0;
    int count = 0;
    for (int row = 0; row < mapSide; ++row)
        for (int column = 0; column < mapSide; ++column)
        {
            const contentmaptest::Rgba& p = pixels[static_cast<size_t>(row * mapSide + column)];
            if (p[0] > 128 && p[1] < 64 && p[2] < 64)
            {
                sumX += column + 0.5;
                sumY += row + 0.5;
                ++count;
            }
        }
    ASSERT_GT(count, 0) << "no red point";
    // Image x from the left, y from the top, as the rows read.
    const glm::vec4 seen = projector->getProjectionMatrix() * projector->getViewMatrix() * glm::vec4(point, 1.0f);
    const glm::vec2 expected = glm::vec2(seen) / seen.w * static_cast<float>(mapSide);
    EXPECT_NEAR(sumX / count, expected.x, 1.0);
    EXPECT_NEAR(sumY / count, expected.y, 1.0);
}

TEST_F(ProjectorsOnMesa, TheStageTakesEachProjectorsLightInTheSimulationOnly)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    kavel::GraphicsStandardResources* resources = kavel::GraphicsStandardResources::getInstance();
    ASSERT_NE(resources, nullptr);
    struct Case
    {
        const char* name;
        int64_t mode;
        int64_t simulation;
        bool white;
        bool light;
    };
    const Case cases[] = {
        {"simulation", kavel::StageRenderingMode::simulation, kavel::StageSimulationMode::normal, false, true},
        {"illumination", kavel::StageRenderingMode::simulation, kavel::StageSimulationMode::illumination, true, true},
        {"preview", kavel::StageRenderingMode::preview, kavel::StageSimulationMode::normal, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::StageRenderingOptions options;
        options.renderingMode.setValue(c.mode);
        options.simulationMode.setValue(c.simulation);
        options.ledLights.setValue(false);
        options.videoProjectorLights.setValue(true);
        kavel::StageRenderArguments arguments;
        arguments.options = &options;
        arguments.rasterizerInfoMap = shown.get();
        ProjectorLightRecorder recorder;
        gpu().resetRenderState();
        EXPECT_EQ(kavel::pushStageLights(setup->stage, recorder, arguments), 1);
        ASSERT_EQ(recorder.pushed.size(), 1u);
        ASSERT_EQ(recorder.pushed[0].size(), 1u);
        auto* light = qix::Object::castTo<projectortest::ProjectorTestLight>(recorder.pushed[0][0]);
        if (!c.light)
        {
            EXPECT_EQ(light, nullptr) << "the default light only";
            continue;
        }
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->depthMap.get(), projector->getDepthMap());
        if (c.white)
        {
            EXPECT_EQ(light->colorTexture.get(), &resources->whiteTexture);
            continue;
        }
        kavel::Texture* picture = shown->getExtractedTexture(projector->processor.processor, true);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(light->colorTexture.get(), picture);
        // The pixelized view wraps the picture; a sampler texture itself
        // would sample with minification filtering only.
        if (auto* sampled = qix::Object::castTo<kavel::Sampler2dTexture>(picture))
        {
            EXPECT_TRUE(sampled->sampler.samplingParameters.minificationFilter.getValue());
            EXPECT_FALSE(sampled->sampler.samplingParameters.magnificationFilter.getValue());
        }
    }
    // An inactive projector casts no light: the default one instead.
    projector->activation.setValue(qix::ActivationState::inactive);
    kavel::StageRenderingOptions options;
    options.ledLights.setValue(false);
    kavel::StageRenderArguments arguments;
    arguments.options = &options;
    arguments.rasterizerInfoMap = shown.get();
    ProjectorLightRecorder recorder;
    kavel::pushStageLights(setup->stage, recorder, arguments);
    ASSERT_EQ(recorder.pushed.size(), 1u);
    EXPECT_EQ(recorder.pushed[0][0], &setup->stage.defaultLightShader);
}

// The setup's query of its projectors' processors finds the projector's own.
TEST_F(ProjectorsOnMesa, TheSetupFindsTheProjectorsProcessor)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    kavel::ProcessorCompoSelection processors;
    kavel::getVideoProjectorProcessors(*setup, processors, true, false, nullptr);
    ASSERT_EQ(processors.getHeldCount(), 1);
    EXPECT_EQ(processors.getHeldTarget(0), &projector->processor);
}
TEST_F(ProjectorsOnMesa, TheHelperModelIsDrawnInWhiteAndPicksTheProjector)
{
    kavel::GraphicsStandardResources* resources = kavel::GraphicsStandardResources::getInstance();
    ASSERT_NE(resources, nullptr);
    auto* model = new ProjectorHelperTestGenerator();
    ASSERT_TRUE(resources->storeHelperGeometry(kavel::VideoProjector::getStaticClass(), model));
    const qix::Ref<kavel::VideoProjector> placed(
        qix::Object::castTo<kavel::VideoProjector>(qix::findClass("VideoProjector")->createObject()));
    qix::Object::castTo<kavel::PositionOrientation3dPlacement>(placed->placement.get())
        ->position.setValues(3.0, 0.0, 0.0);

    // Records what it draws with the service's resources.
    class HelperRecorder : public surfacetest::SurfaceDrawRecorder
    {
    public:
        kavel::GraphicsStandardResources* resources = nullptr;
        kavel::GraphicsStandardResources* getStandardResources() override { return resources; }
    } recorder;
    recorder.resources = resources;
    placed->renderBuiltinHelpers(recorder, false);
    // The model's line primitives only, in white, under the placement.
    const juce::String drawn = recorder.passCalls.joinIntoString("; ");
    EXPECT_TRUE(drawn.startsWith("pushModel (3,0,0); beginDraw colour 1 1 1 1; draw lines")) << drawn;
    EXPECT_TRUE(drawn.endsWith("draw lines; endDraw; popModel")) << drawn;
    EXPECT_FALSE(drawn.contains("triangles")) << drawn;
    EXPECT_EQ(recorder.calls.size(), 0) << "the optics only when selected";

    glm::vec3 hit(0.0f);
    EXPECT_TRUE(placed->rayHitTest(kavel::makeRay({3.3f, 5.0f, 0.2f}, {0.0f, -1.0f, 0.0f}), hit));
    EXPECT_NEAR(hit.x, 3.3f, 1e-4f);
    EXPECT_NEAR(hit.y, 0.0f, 1e-4f);
    EXPECT_FALSE(placed->rayHitTest(kavel::makeRay({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}), hit));
    EXPECT_EQ(placed->getPickedObject(), placed.get());
}

// An older projector named a composition of its setup by reference: on the
// data service's thread it takes that composition's settings and the setup
// lets the composition go; elsewhere it loads as it would anyway.
TEST_F(ProjectorsOnMesa, AnOlderProcessorReferenceIsTakenOverOnTheDataThreadOnly)
{
    const auto makeSetup = [](qix::Ref<kavel::Setup>& made, kavel::VideoProjector*& held) {
        made = new kavel::Setup();
        auto* compo = new kavel::ProcessorCompo();
        compo->setUid(0x1f);
        compo->label.setValue("kept output", false);
        compo->opacity.setValue(0.25, false);
        made->compos.append(compo, false);
        held = qix::Object::castTo<kavel::VideoProjector>(qix::findClass("VideoProjector")->createObject());
        made->stage.elements.append(held, false);
    };
    const char* const text = "{processor = {\"data\", -> @1f}, label = \"older\"}";
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = qix::State::parse(context, text, "test");
    ASSERT_NE(state, nullptr);

    qix::Ref<kavel::Setup> onData;
    kavel::VideoProjector* converted = nullptr;
    makeSetup(onData, converted);
    bool loaded = false;
    runOnDataThread([&] {
        juce::String dataReport;
        qix::ToStringExecutionContext dataContext(&dataReport);
        loaded = converted->loadFromState(dataContext, *state);
    });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(converted->label.getValue(), "older");
    EXPECT_EQ(converted->processor.label.getValue(), "kept output");
    EXPECT_DOUBLE_EQ(converted->processor.opacity.getValue(), 0.25);
    EXPECT_EQ(onData->compos.size(), 0);

    qix::Ref<kavel::Setup> elsewhere;
    kavel::VideoProjector* kept = nullptr;
    makeSetup(elsewhere, kept);
    kept->loadFromState(context, *state);
    EXPECT_EQ(kept->label.getValue(), "older");
    EXPECT_EQ(elsewhere->compos.size(), 1);
    EXPECT_NE(kept->processor.label.getValue(), "kept output");
}
// A 64 x 32 map, red on its left half and blue on its right; a 10 x 10 m
// plane on the ground shows the right half in its preview; a mapping element
// 5 m above looks down through a 4 x 4 m orthographic frustum and lays the
// whole map over the plane. Seen from above: the map's two halves inside the
// mapping's square, the plane's own blue around it.
TEST_F(ProjectorsOnMesa, AnOrthographicMappingLaysTheMapsPictureOverThePlanesPreview)
{
    constexpr int view = 64;
    constexpr float halfView = 6.0f;
    makeRoot();
    kavel::ContentMap* map = addMap("Map", 64, 32);
    kavel::ContentArea* left = addArea(map->rootArea, "left", contentmaptest::placedBy(0.5f, 1.0f));
    kavel::ContentArea* right = addArea(map->rootArea, "right", contentmaptest::placedBy(0.5f, 1.0f, 0.5f));
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    const glm::vec4 blue(0.0f, 0.0f, 1.0f, 1.0f);
    addLayer("red", red, left);
    addLayer("blue", blue, right);
    setup = new kavel::Setup();
    root->children.append(setup.get(), false);
    surface = append<kavel::Surface>(setup->stage.elements);
    surface->placement.set(nullptr, false);
    surface->geometry.set(surfacetest::makePlane(10.0, 10.0), false);
    surface->source.set(right, false);
    qix::Object::castTo<surfacetest::SurfaceNodeRenderer>(surface->renderer.get())
        ->side.setValue(kavel::SurfaceSide::both);
    auto* element = append<kavel::MappingStageElement>(setup->stage.elements);
    auto* lens = qix::Object::castTo<kavel::OrthographicFrustum>(qix::findClass("OrthographicFrustum")->createObject());
    lens->size.setSize(4.0, 4.0, true);
    element->mapping.set(lens, false);
    element->source.set(&map->rootArea, false);
    auto* placed = qix::Object::castTo<kavel::PositionOrientation3dPlacement>(element->placement.get());
    placed->position.setValues(0.0, 5.0, 0.0);
    placed->orientation.x.setValue(-std::numbers::pi / 2.0);
    start();
    nextFrame();
    nextFrame();

    kavel::StageRenderingOptions options;
    options.renderingMode.setValue(kavel::StageRenderingMode::preview);
    options.native3dContent.setValue(false);
    const glm::mat4 toImage = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f))
                              * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, -0.5f, 1.0f));
    const glm::mat4 projection = toImage * glm::ortho(-halfView, halfView, -halfView, halfView, 1.0f, 30.0f);
    const glm::mat4 look = glm::lookAt(glm::vec3(0.0f, 10.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    const std::vector<glm::vec4> pixels =
        offscreentest::drawFrame(gpu(), view, view, glm::vec4(0.0f), [&](kavel::GraphicsRenderer& r) {
            r.setCamera(projection, look, nullptr);
            kavel::renderStage(setup->stage, r, options, shown.get(), false, false);
        });
    ASSERT_EQ(pixels.size(), static_cast<size_t>(view * view));

    // Where the mapping puts a ground point: its image coordinates.
    const glm::mat4 toMapping =
        lens->getProjectionMatrix(lens->getAspectRatio()) * glm::inverse(element->worldMatrix.getMatrix());
    int mapped = 0;
    int own = 0;
    for (int row = 0; row < view; ++row)
        for (int column = 0; column < view; ++column)
        {
            // Rows from the bottom: world z falls as rows rise.
            const float x = ((column + 0.5f) / view * 2.0f - 1.0f) * halfView;
            const float z = -((row + 0.5f) / view * 2.0f - 1.0f) * halfView;
            const glm::vec4 seen = toMapping * glm::vec4(x, 0.0f, z, 1.0f);
            const glm::vec2 uv = glm::vec2(seen) / seen.w;
            const float margin = 0.03f;
            const bool inside = uv.x > margin && uv.x < 1.0f - margin && uv.y > margin && uv.y < 1.0f - margin
                                && std::abs(uv.x - 0.5f) > margin;
            const bool outside = (uv.x < -margin || uv.x > 1.0f + margin || uv.y < -margin || uv.y > 1.0f + margin)
                                 && std::abs(x) < 4.5f && std::abs(z) < 4.5f;
            if (!inside && !outside)
                continue;
            const glm::vec4 expected = outside ? blue : uv.x < 0.5f ? red : blue;
            const glm::vec4& actual = pixels[static_cast<size_t>(row * view + column)];
            // The plane's own preview is the pixelized view, whose grid
            // darkens texel borders by about 1 % at this magnification.
            const float tolerance = outside ? 4.0f / 255.0f : 2.0f / 255.0f;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(actual[k], expected[k], tolerance) << column << "," << row << " channel " << k;
            ++(outside ? own : mapped);
        }
    EXPECT_GT(mapped, 100);
    EXPECT_GT(own, 100);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
