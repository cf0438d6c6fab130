// A standard light's depth renderer on the rendering service: the stamp of
// its map, and the depth of its composition's nodes seen from the light
// through its orthographic projection, read back and compared with the
// projection computed here on the CPU.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Node/LightTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/StandardLightDepthRenderer.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/Scene.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Draws its node's triangles, both faces, in white, writing depth or not;
// counts its renders.
class DepthTestUser : public kavel::NodeUser
{
public:
    bool writes = true;
    int renders = 0;

    bool writesDepth() const override { return writes; }
    void render(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& interpreter, kavel::Geometry& geometry,
                double /*opacity*/) override
    {
        ++renders;
        kavel::GraphicsStandardResources* resources = renderer.getStandardResources();
        kavel::FragmentColorShader* white =
            resources != nullptr ? resources->getUniformColorShader(glm::vec4(1.0f)) : nullptr;
        if (white == nullptr)
            return;
        renderer.pushDepthState(true, writes);
        interpreter.drawGeometry(renderer, geometry, graphics::GeometryType::triangles, *white, nullptr,
                                 kavel::SurfaceSide::both);
        renderer.popDepthState();
    }
    bool requiresPrimitiveType(int32_t kind) const override { return kind == graphics::GeometryType::triangles; }

    QIX_CLASS(DepthTestUser, NodeUser)
};

class LightDepthTestLibrary : public lighttest::LightTestLibrary
{
public:
    LightDepthTestLibrary() { declare<DepthTestUser>(); }
    juce::String getName() const override { return "LightDepthTest"; }
};

constexpr int mapSide = 16;
// The light stands 3 m above the origin looking down: its -z is the world's -y.
const glm::mat4 lightWorld =
    glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 3.0f, 0.0f}), glm::radians(-90.0f), {1.0f, 0.0f, 0.0f});

class StandardLightDepth : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new LightDepthTestLibrary()); }

    void TearDown() override
    {
        depth.release();
        compo = nullptr;
        ElementTest::TearDown();
    }

    static lighttest::DirectionalTestLight* makeLight()
    {
        auto* light = qix::Object::castTo<lighttest::DirectionalTestLight>(
            qix::findClass("DirectionalTestLight")->createObject());
        light->worldMatrix.setMatrix(lightWorld);
        return light;
    }

    // A node of a 2 x 2 m plane at the position, drawn by a depth test user.
    static kavel::Node* makePlane(const glm::vec3& position, DepthTestUser*& user)
    {
        auto* node = new kavel::Node();
        auto* plane = new kavel::PlaneNodeGenerator();
        plane->size.setSize(2.0, 2.0, true);
        node->setGenerator(plane);
        if (auto* placed = dynamic_cast<kavel::PositionOrientationSize3dPlacement*>(node->placement.get()))
            placed->position.setValues(position.x, position.y, position.z);
        user = new DepthTestUser();
        node->users.append(user, false);
        return node;
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // The light's depth map, read back, rows from the bottom; empty without one.
    std::vector<float> renderMap(kavel::StandardLight& light)
    {
        gpu().resetRenderState();
        if (depth.render(&light, {static_cast<float>(mapSide), static_cast<float>(mapSide)}) == nullptr)
            return {};
        std::vector<float> values(static_cast<size_t>(mapSide * mapSide), -1.0f);
        if (depth.frameBuffer != nullptr && depth.frameBuffer->bind())
        {
            gpu().getCurrentFunctions()->readPixels(0, 0, mapSide, mapSide, GL_DEPTH_COMPONENT, GL_FLOAT,
                                                    values.data());
            depth.frameBuffer->unbind();
        }
        return values;
    }

    kavel::StandardLightDepthRenderer depth;
    qix::Ref<kavel::Compo> compo;
};

TEST_F(StandardLightDepth, TheStampIsTheHoldingCompositionsChangeCountOffsetAndZeroOutsideAny)
{
    compo = new kavel::Compo();
    auto* inCompo = makeLight();
    compo->renderables.append(inCompo, false);
    auto* scene = new kavel::Scene();
    auto* inScene = makeLight();
    scene->renderables.append(inScene, false);
    compo->renderables.append(scene, false);
    const qix::Ref<kavel::Scene> lonelyScene(new kavel::Scene());
    auto* inLonelyScene = makeLight();
    lonelyScene->renderables.append(inLonelyScene, false);
    const qix::Ref<lighttest::DirectionalTestLight> free(makeLight());

    struct Case
    {
        const char* what;
        kavel::StandardLight* light;
        bool inComposition;
    };
    const Case cases[] = {
        {"a light of the composition", inCompo, true},
        {"a light of a scene inside it", inScene, true},
        {"a light of a scene outside any composition", inLonelyScene, false},
        {"a light of nothing", free.get(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int64_t expected = c.inComposition ? static_cast<int64_t>(compo->getChangeCount() + 166451) : 0;
        EXPECT_EQ(depth.getRenderStamp(c.light), expected);
    }
    const int64_t before = depth.getRenderStamp(inScene);
    compo->background.setValue(0.0, 0.0, 0.0, 0.5);
    EXPECT_EQ(depth.getRenderStamp(inScene), static_cast<int64_t>(compo->getChangeCount() + 166451));
    EXPECT_NE(depth.getRenderStamp(inScene), before);
}

// The composition holds the light, a plane 3 m below it writing depth, and a
// plane beside it, nearer the light, that writes none.
TEST_F(StandardLightDepth, TheMapHoldsTheDepthOfWhatWritesDepthThroughTheLightsProjection)
{
    depth.initialize(&gpu(), nullptr, "light depth test", false);
    compo = new kavel::Compo();
    auto* light = makeLight();
    compo->renderables.append(light, false);
    DepthTestUser* writing = nullptr;
    DepthTestUser* silent = nullptr;
    compo->renderables.append(makePlane({0.0f, 0.0f, 0.0f}, writing), false);
    compo->renderables.append(makePlane({1.5f, 1.0f, 0.0f}, silent), false);
    silent->writes = false;

    const std::vector<float> map = renderMap(*light);
    ASSERT_EQ(map.size(), static_cast<size_t>(mapSide * mapSide));
    EXPECT_EQ(writing->renders, 1);
    // The plane at y = 0 is 3 m in front of the light: its depth through
    // the orthographic projection from 0.5 m to 10 m.
    const float planeDepth =
        (glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, 0.5f, 10.0f) * glm::vec4(0.0f, 0.0f, -3.0f, 1.0f)).z * 0.5f + 0.5f;
    int onPlanePixels = 0;
    int farPixels = 0;
    for (int j = 0; j < mapSide; ++j)
        for (int i = 0; i < mapSide; ++i)
        {
            // The pixel's centre on the ground: light x is world x, light y
            // is world -z, over 4 m.
            const float x = ((i + 0.5f) / mapSide * 2.0f - 1.0f) * 2.0f;
            const float z = -((j + 0.5f) / mapSide * 2.0f - 1.0f) * 2.0f;
            const float value = map[static_cast<size_t>(j * mapSide + i)];
            if (std::abs(x) < 0.85f && std::abs(z) < 0.85f)
            {
                EXPECT_NEAR(value, planeDepth, 1e-4f) << "pixel " << i << "," << j;
                ++onPlanePixels;
            }
            else if (std::abs(x) > 1.15f || std::abs(z) > 1.15f)
            {
                EXPECT_EQ(value, 1.0f) << "pixel " << i << "," << j << ": the far value";
                ++farPixels;
            }
        }
    EXPECT_GT(onPlanePixels, 0);
    EXPECT_GT(farPixels, 0);

    // The first render made the planes' geometry, a change of the
    // composition: one more render, then nothing changed and the map stays.
    // A change of the composition or of the size renders it again.
    renderMap(*light);
    const int settled = writing->renders;
    EXPECT_EQ(depth.lastRenderedFrame, depth.getRenderStamp(light));
    renderMap(*light);
    EXPECT_EQ(writing->renders, settled);
    compo->background.setValue(0.0, 0.0, 0.0, 0.5);
    renderMap(*light);
    EXPECT_EQ(writing->renders, settled + 1);
    gpu().resetRenderState();
    depth.render(light, {8.0f, 8.0f});
    EXPECT_EQ(writing->renders, settled + 2);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// A group is neither: the plane beside the light is not drawn.
TEST_F(StandardLightDepth, NothingRendersOutsideASceneOrComposition)
{
    depth.initialize(&gpu(), nullptr, "light depth test", false);
    const qix::Ref<kavel::Group3d> group(new kavel::Group3d());
    auto* light = makeLight();
    group->renderables.append(light, false);
    DepthTestUser* user = nullptr;
    group->renderables.append(makePlane({0.0f, 0.0f, 0.0f}, user), false);
    const std::vector<float> map = renderMap(*light);
    ASSERT_EQ(map.size(), static_cast<size_t>(mapSide * mapSide));
    for (const float value : map)
        EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(user->renders, 0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
