// Scenes drawn on the rendering service and read back: through their own
// rasterizer-info map from construction on, and among a composition's
// renderables blended at their opacity.

#include "KavelSDK/Renderable/RenderableCompoTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::FillTestRenderable;

// A rasterizer of 64 x 64 that draws the content of the map it renders for.
class SceneTestRasterizer : public kavel::VideoRasterizer
{
public:
    SceneTestRasterizer() { resolution.setResolution(64, 64); }

    bool rasterize(kavel::VideoRasterizerInfoMap& map, kavel::GraphicsRenderer& renderer) override
    {
        kavel::Renderable* content = map.contentRenderable.get();
        if (content == nullptr)
            return false;
        kavel::Pure3dLayerInterpreter pass(false, false);
        content->render3d(renderer, pass);
        return true;
    }

    QIX_CLASS(SceneTestRasterizer, VideoRasterizer)
};

class SceneRenderingClasses : public qix::Library
{
public:
    SceneRenderingClasses() { declare<SceneTestRasterizer>(); }
    juce::String getName() const override { return "SceneRenderingTest"; }
};

// The composition holds a scene "normal" at opacity 0.5 whose one child
// fills the target with opaque red.
class SceneRendering : public renderabletest::CompoRenderingTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        CompoRenderingTest::addLibraries(top);
        top.addSubLibrary(new SceneRenderingClasses());
    }

    void arrange() override
    {
        scene = new kavel::Scene();
        scene->blendingMode.setValue(kavel::BlendingMode::normal);
        scene->opacity.setValue(0.5, false);
        fill = new FillTestRenderable();
        scene->renderables.append(fill, false);
        compo->renderables.append(scene, false);
    }

    kavel::Scene* scene = nullptr;
    FillTestRenderable* fill = nullptr;
};

TEST_F(SceneRendering, ASceneIsRasterizedThroughItsOwnMapAndBlendedInAComposition)
{
    const qix::Ref<kavel::Scene> fresh(new kavel::Scene());
    EXPECT_EQ(fresh->rasterizerInfos.contentRenderable.get(), &fresh->renderableScene)
        << "rasterizable from construction";

    step();
    EXPECT_TRUE(allPixelsNear(readCompo(), {128, 0, 0, 128}, 1)) << "normal at 0.5 in the composition";

    const qix::Ref<SceneTestRasterizer> rasterizer(new SceneTestRasterizer());
    kavel::Texture* picture = scene->rasterizerInfos.getTexture(*rasterizer);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(
        allPixelsNear(renderFrame([picture](kavel::GraphicsRenderer& renderer) { renderer.drawTexture(picture, 1.0); }),
                      {255, 0, 0, 255}, 0))
        << "its red child through a rasterizer of its own";
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
