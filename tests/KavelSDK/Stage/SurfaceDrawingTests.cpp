// Surfaces and LED screens in stage renders on Mesa: a 10 x 10 m plane seen
// from above shows its content area's picture in preview (read back against
// the plane's texture coordinates), is drawn white for depth on the faces its
// side selects, and is drawn by its node renderer, timed, in simulation; the
// stage collects the lights of its active LED screens for their area's
// picture.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Stage/StageTestSupport.h"
#include "KavelSDK/Stage/SurfaceTestSupport.h"
#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using contentmaptest::placedBy;

constexpr int side = 96;
// What the camera sees of the ground, each way from the origin.
constexpr float halfView = 6.0f;

// Keeps the lights it is given.
class LightListRenderer : public stagetest::StageTestRenderer
{
public:
    void pushLightShaders(const std::vector<kavel::LightShader*>& lights) override
    {
        pushed.push_back(lights);
        stagetest::StageTestRenderer::pushLightShaders(lights);
    }
    std::vector<std::vector<kavel::LightShader*>> pushed;
};

class SurfacesOnMesa : public contentmaptest::ContentMapTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ContentMapTest::addLibraries(top);
        top.addSubLibrary(new surfacetest::SurfaceTestClasses());
    }

    void TearDown() override
    {
        setup = nullptr;
        surface = nullptr;
        ContentMapTest::TearDown();
    }

    // A 64 x 32 map, red on its left area and blue on its right one; a setup
    // whose stage holds a surface with a 10 x 10 m plane showing the whole
    // map; the tree live and one frame rendered.
    void makeStage()
    {
        makeRoot();
        map = addMap("Map", 64, 32);
        left = addArea(map->rootArea, "left", placedBy(0.5f, 1.0f));
        right = addArea(map->rootArea, "right", placedBy(0.5f, 1.0f, 0.5f));
        addLayer("red", red, left);
        addLayer("blue", blue, right);
        setup = new kavel::Setup();
        root->children.append(setup.get(), false);
        surface = append<kavel::Surface>(setup->stage.elements);
        surface->placement.set(nullptr, false);
        surface->geometry.set(surfacetest::makePlane(10.0, 10.0), false);
        surface->source.set(&map->rootArea, false);
        start();
        nextFrame();
        if (kavel::Engine* engine = kavel::findEngine(nullptr))
            engine->configuration.general.profile.setValue(true, false);
    }

    surfacetest::SurfaceNodeRenderer& surfaceRenderer()
    {
        return *qix::Object::castTo<surfacetest::SurfaceNodeRenderer>(surface->renderer.get());
    }

    // The stage seen straight from above, over transparent black, rows from
    // the bottom: image x follows world x.
    std::vector<glm::vec4> drawStage(kavel::StageRenderingOptions& options, bool depthOnly)
    {
        const glm::mat4 toImage = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f))
                                  * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, -0.5f, 1.0f));
        const glm::mat4 projection = toImage * glm::ortho(-halfView, halfView, -halfView, halfView, 1.0f, 30.0f);
        const glm::mat4 view = glm::lookAt(glm::vec3(0.0f, 10.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
        return offscreentest::drawFrame(gpu(), side, side, glm::vec4(0.0f), [&](kavel::GraphicsRenderer& r) {
            r.setCamera(projection, view, nullptr);
            kavel::renderStage(setup->stage, r, options, shown.get(), depthOnly, false);
        });
    }

    static glm::vec4 at(const std::vector<glm::vec4>& pixels, int column, int row)
    {
        return pixels[static_cast<size_t>(row * side + column)];
    }
    // The ground's x under the middle of the column.
    static float groundX(int column) { return ((column + 0.5f) / side * 2.0f - 1.0f) * halfView; }

    static void expectNear(const glm::vec4& actual, const glm::vec4& expected, const juce::String& where)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[k], expected[k], 2.0f / 255.0f) << where << " channel " << k;
    }

    const glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    const glm::vec4 blue{0.0f, 0.0f, 1.0f, 1.0f};
    qix::Ref<kavel::Setup> setup;
    kavel::ContentMap* map = nullptr;
    kavel::ContentArea* left = nullptr;
    kavel::ContentArea* right = nullptr;
    kavel::Surface* surface = nullptr;
};

TEST_F(SurfacesOnMesa, APreviewShowsTheAreasPictureOnThePlaneAndAddsTheGeneratorAsHelper)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    surfaceRenderer().side.setValue(kavel::SurfaceSide::both);
    kavel::StageRenderingOptions options;
    options.renderingMode.setValue(kavel::StageRenderingMode::preview);
    options.native3dContent.setValue(false);
    const std::vector<glm::vec4> pixels = drawStage(options, false);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    int compared = 0;
    for (int column = 0; column < side; ++column)
    {
        // The plane's u runs with x over its 10 m; the map's left half is red.
        const float u = (groundX(column) + 5.0f) / 10.0f;
        const bool off = u < -0.02f || u > 1.02f;
        const bool clear = (u > 0.05f && u < 0.45f) || (u > 0.55f && u < 0.95f);
        if (!off && !clear)
            continue;
        // Rows well inside the plane's extent along z, whichever way up.
        for (const int row : {side / 4, side / 2, 3 * side / 4})
        {
            ++compared;
            expectNear(at(pixels, column, row),
                       off        ? glm::vec4(0.0f)
                       : u < 0.5f ? red
                                  : blue,
                       juce::String(column) + "," + juce::String(row));
        }
    }
    EXPECT_GT(compared, side);
    EXPECT_TRUE(surfaceRenderer().renders.isEmpty());

    // The generator becomes a helper besides the surface itself; without a
    // map nothing is drawn and only the surface is.
    stagetest::StageTestRenderer recorder;
    kavel::StageRenderArguments arguments;
    arguments.options = &options;
    arguments.rasterizerInfoMap = shown.get();
    surface->render(recorder, arguments);
    EXPECT_TRUE(recorder.helpers.contains("PlaneNodeGenerator at (0,0,0)")) << recorder.helpers.joinIntoString(", ");
    stagetest::StageTestRenderer unmapped;
    arguments.rasterizerInfoMap = nullptr;
    surface->render(unmapped, arguments);
    EXPECT_EQ(unmapped.helpers.joinIntoString(", "), "Surface at (0,0,0)");
    EXPECT_FALSE(unmapped.passCalls.joinIntoString(",").contains("beginDraw"));
}

TEST_F(SurfacesOnMesa, DepthRendersDrawWhiteOnTheSelectedFacesAndSimulationsUseTheNodeRenderer)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    const int middle = side / 2;
    const glm::vec4 white(1.0f);
    for (const int64_t mode : {kavel::StageRenderingMode::preview, kavel::StageRenderingMode::simulation})
    {
        kavel::StageRenderingOptions options;
        options.renderingMode.setValue(mode);
        options.native3dContent.setValue(false);
        std::vector<bool> drawn;
        for (const int32_t faces : {kavel::SurfaceSide::front, kavel::SurfaceSide::back, kavel::SurfaceSide::both})
        {
            SCOPED_TRACE(juce::String(mode) + " side " + juce::String(faces));
            surfaceRenderer().side.setValue(faces);
            const std::vector<glm::vec4> pixels = drawStage(options, true);
            ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
            const glm::vec4 inside = at(pixels, middle, middle);
            drawn.push_back(inside == white);
            EXPECT_TRUE(inside == white || inside == glm::vec4(0.0f));
            EXPECT_EQ(at(pixels, 2, middle), glm::vec4(0.0f));
        }
        // Seen from one side, exactly one of front and back is drawn.
        EXPECT_NE(drawn[0], drawn[1]);
        EXPECT_TRUE(drawn[2]);
        EXPECT_TRUE(surfaceRenderer().renders.isEmpty());
    }

    kavel::StageRenderingOptions simulation;
    simulation.native3dContent.setValue(false);
    drawStage(simulation, false);
    EXPECT_EQ(surfaceRenderer().renders.joinIntoString(", "), "pure3d at 1.0");
    ASSERT_EQ(surfaceRenderer().timingDepths.size(), 1u);
    EXPECT_EQ(surfaceRenderer().timingDepths[0], 1);
}

TEST_F(SurfacesOnMesa, TheStageCollectsTheLightsOfItsActiveLedScreensForTheirAreasPicture)
{
    makeStage();
    ASSERT_FALSE(HasFatalFailure());
    auto* lit = append<surfacetest::TestLedScreen>(setup->stage.elements);
    lit->source.set(left, false);
    auto* asleep = append<surfacetest::TestLedScreen>(setup->stage.elements);
    asleep->source.set(right, false);
    asleep->setActivation(qix::ActivationState::inactive);
    auto* loose = append<surfacetest::TestLedScreen>(setup->stage.elements);
    kavel::Texture* leftPicture = left->getTexture(*shown, false);
    ASSERT_NE(leftPicture, nullptr);
    kavel::Texture* white = &kavel::GraphicsStandardResources::getInstance()->whiteTexture;
    EXPECT_EQ(lit->getScreenTexture(shown.get()), leftPicture);
    EXPECT_EQ(loose->getScreenTexture(shown.get()), white);
    EXPECT_EQ(lit->getScreenTexture(nullptr), white);

    struct Case
    {
        const char* what;
        int64_t mode;
        int64_t simulation;
        bool ledLights;
        bool collected;
    };
    const Case cases[] = {
        {"simulation", kavel::StageRenderingMode::simulation, kavel::StageSimulationMode::normal, true, true},
        {"illumination", kavel::StageRenderingMode::simulation, kavel::StageSimulationMode::illumination, true, false},
        {"preview", kavel::StageRenderingMode::preview, kavel::StageSimulationMode::normal, true, true},
        {"preview without LED lights", kavel::StageRenderingMode::preview, kavel::StageSimulationMode::normal, false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::StageRenderingOptions options;
        options.renderingMode.setValue(c.mode);
        options.simulationMode.setValue(c.simulation);
        options.ledLights.setValue(c.ledLights);
        options.videoProjectorLights.setValue(false);
        options.native3dContent.setValue(false);
        LightListRenderer recorder;
        kavel::renderStage(setup->stage, recorder, options, shown.get(), false, false);
        if (!c.ledLights)
        {
            EXPECT_TRUE(recorder.pushed.empty());
            continue;
        }
        ASSERT_EQ(recorder.pushed.size(), 1u);
        const std::vector<kavel::LightShader*>& lights = recorder.pushed[0];
        if (!c.collected)
        {
            // Nothing collected: the default light stands in.
            ASSERT_EQ(lights.size(), 1u);
            EXPECT_EQ(lights[0], &setup->stage.defaultLightShader);
            continue;
        }
        ASSERT_EQ(lights.size(), 2u);
        EXPECT_EQ(lights[0], &lit->light);
        EXPECT_EQ(lit->light.texture.get(), leftPicture);
        EXPECT_EQ(lights[1], &loose->light);
        EXPECT_EQ(loose->light.texture.get(), white);
    }
    // A screen that casts no light adds none.
    lit->lights = false;
    loose->lights = false;
    std::vector<kavel::LightShader*> collected;
    kavel::collectStageLightShaders(setup->stage, true, false, 500.0, false, shown.get(), collected);
    EXPECT_TRUE(collected.empty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
