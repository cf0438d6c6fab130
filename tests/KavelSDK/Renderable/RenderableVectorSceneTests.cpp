// The renderable list of scenes and 3D groups: what it pushes on the
// renderer around its children, which children it draws and asks, and what
// it answers for its owner.

#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/RenderableVectorScene.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::PassTestRenderable;
using renderabletest::RenderableTest;
using renderabletest::TestLight;
using State = qix::ActivationState;

class RenderableVectorSceneTest : public RenderableTest
{
protected:
    PassTestRenderable* addChild(qix::OwnedVector<kavel::Renderable>& renderables, const char* name, bool active = true)
    {
        return renderabletest::addPassChild(renderables, name, journal, active);
    }

    // Lists the light with its shader, as the pre-pass does.
    static TestLight* addLight(kavel::Scene& scene, const char* name)
    {
        auto* light = new TestLight();
        light->label.setValue(name, false);
        scene.renderables.append(light, false);
        scene.lightShaders.push_back({light, &light->shader});
        return light;
    }

    typetest::RecordingRenderer renderer;
    layertest::TestLayerInterpreter interpreter;
};

TEST_F(RenderableVectorSceneTest, ASceneWithoutLightsDrawsItsActiveChildrenInOrderAndPushesNoLight)
{
    const qix::Ref<kavel::Scene> scene(new kavel::Scene());
    EXPECT_EQ(scene->renderableScene.getOwner(), scene.get());
    addChild(scene->renderables, "a");
    addChild(scene->renderables, "off", false);
    addChild(scene->renderables, "b");
    scene->renderableScene.render3d(renderer, interpreter);
    EXPECT_EQ(renderer.passCalls, (juce::StringArray{"render a", "render b"}));
}

// One push per light, in the list's order, and one pop of them all after
// the children; a depth-only pass binds none and still draws.
TEST_F(RenderableVectorSceneTest, ASceneBindsItsLightsOneByOneAroundItsChildrenUnlessDepthOnly)
{
    const qix::Ref<kavel::Scene> scene(new kavel::Scene());
    addLight(*scene, "key");
    addChild(scene->renderables, "a");
    addLight(*scene, "fill");
    scene->renderableScene.render3d(renderer, interpreter);
    // The lights themselves draw nothing: each registers with the helpers
    // in camera space.
    EXPECT_EQ(renderer.passCalls, (juce::StringArray{"pushLights key", "pushLights fill", "enterCamera", "leaveCamera",
                                                     "render a", "enterCamera", "leaveCamera", "popLights 2"}));
    EXPECT_EQ(renderer.helpers, (juce::StringArray{"TestLight at (0,0,0)", "TestLight at (0,0,0)"}));

    renderer.passCalls.clear();
    interpreter.depthOnly = true;
    scene->renderableScene.render3d(renderer, interpreter);
    EXPECT_EQ(renderer.passCalls, juce::StringArray{"render a"});
}

TEST_F(RenderableVectorSceneTest, AGroupDrawsItsChildrenUnderItsPlacementAndBindsNoLight)
{
    const qix::Ref<kavel::Group3d> group(new kavel::Group3d());
    EXPECT_EQ(group->renderableScene.getOwner(), group.get());
    group->placement.set(renderabletest::makePlacement({1.0f, 2.0f, 3.0f}), false);
    addChild(group->renderables, "a");
    group->renderableScene.render3d(renderer, interpreter);
    EXPECT_EQ(renderer.passCalls, (juce::StringArray{"pushModel (1,2,3)", "render a", "popModel"}));

    // Without a placement, nothing to push.
    renderer.passCalls.clear();
    group->placement.set(nullptr, false);
    group->renderableScene.render3d(renderer, interpreter);
    EXPECT_EQ(renderer.passCalls, juce::StringArray{"render a"});
}

// What was pushed is popped even when a child's render throws: the next
// frame starts from balanced stacks.
TEST_F(RenderableVectorSceneTest, AChildThatThrowsLeavesTheRendererAsItWas)
{
    const qix::Ref<kavel::Group3d> group(new kavel::Group3d());
    addChild(group->renderables, "broken")->throws = true;
    EXPECT_THROW(group->renderableScene.render3d(renderer, interpreter), std::runtime_error);
    EXPECT_EQ(renderer.passCalls, (juce::StringArray{"pushModel (0,0,0)", "render broken", "popModel"}));
}

// Children are drawn inside their frame timing (counted while the engine
// profiles).
TEST_F(RenderableVectorSceneTest, ChildrenAreDrawnInsideTheirFrameTiming)
{
    auto* scene = new kavel::Scene();
    PassTestRenderable* child = addChild(scene->renderables, "a");
    ASSERT_TRUE(task->space.setRootElement(scene, nullptr, true));
    kavel::Engine* engine = child->getEngine();
    ASSERT_NE(engine, nullptr);
    engine->configuration.general.profile.setValue(true, false);
    scene->renderableScene.render3d(renderer, interpreter);
    engine->configuration.general.profile.setValue(false, false);
    EXPECT_EQ(renderer.passCalls, juce::StringArray{"render a timed"});
    EXPECT_EQ(child->getTimingDepth(), 0);
    EXPECT_TRUE(child->frameProfileRendered.getValue());
    task->space.clearRootElement();
}

// Inactive children are neither drawn nor asked whether they write depth;
// the targets of every child are collected unless only active ones are
// asked for.
TEST_F(RenderableVectorSceneTest, InactiveChildrenAreSkippedExceptWhenCollectingEveryTarget)
{
    const qix::Ref<kavel::Scene> scene(new kavel::Scene());
    renderabletest::TestSceneTarget first("first"), second("second");
    addChild(scene->renderables, "a")->target = &first;
    PassTestRenderable* off = addChild(scene->renderables, "off", false);
    off->target = &second;
    off->depth = true;

    EXPECT_FALSE(scene->renderableScene.writesDepth());
    EXPECT_EQ(journal.events, std::vector<juce::String>{"depth a"});

    journal.clear();
    kavel::SceneTargetSet active;
    scene->renderableScene.collectSceneTargets(active, true);
    EXPECT_EQ(journal.events, std::vector<juce::String>{"collect a"});
    EXPECT_EQ(active.size(), 1u);
    EXPECT_TRUE(active.contains(first));

    journal.clear();
    kavel::SceneTargetSet all;
    scene->renderableScene.collectSceneTargets(all, false);
    EXPECT_EQ(journal.events, (std::vector<juce::String>{"collect a", "collect off"}));
    EXPECT_EQ(all.size(), 2u);

    off->setActivation(State::active);
    EXPECT_TRUE(scene->renderableScene.writesDepth());
}

TEST_F(RenderableVectorSceneTest, TheBackgroundAndTheChangeCountAreTheOwners)
{
    const qix::Ref<renderabletest::TestScene> scene(new renderabletest::TestScene());
    scene->background.setValue(0.25, 0.5, 0.75, 0.5);
    EXPECT_EQ(scene->renderableScene.getBackgroundColor(), glm::vec4(0.25f, 0.5f, 0.75f, 0.5f));
    const qix::Ref<kavel::Scene> plain(new kavel::Scene());
    EXPECT_EQ(plain->renderableScene.getBackgroundColor(), glm::vec4(0.0f));
    const qix::Ref<kavel::RenderableVectorScene> alone(new kavel::RenderableVectorScene());
    EXPECT_EQ(alone->getBackgroundColor(), glm::vec4(0.0f));
    alone->render3d(renderer, interpreter);
    EXPECT_TRUE(renderer.passCalls.isEmpty()) << "no owner, nothing drawn";

    const uint64_t before = scene->getChangeCount();
    EXPECT_EQ(scene->renderableScene.getChangeCount(), before);
    addChild(scene->renderables, "a");
    scene->background.setValue(1.0, 0.0, 0.0, 1.0);
    EXPECT_NE(scene->getChangeCount(), before);
    EXPECT_EQ(scene->renderableScene.getChangeCount(), scene->getChangeCount());
}

// The set keeps each target once, in address order, whatever order they
// come in.
TEST(SceneTargetSet, KeepsEachTargetOnceInAddressOrder)
{
    renderabletest::TestSceneTarget targets[3];
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 1, 0, 2}};
    for (const std::vector<int>& order : orders)
    {
        kavel::SceneTargetSet set;
        int added = 0;
        for (int i : order)
            added += set.add(targets[i]) ? 1 : 0;
        EXPECT_EQ(added, 3);
        ASSERT_EQ(set.size(), 3u);
        std::vector<kavel::SceneTarget*> held(set.begin(), set.end());
        EXPECT_EQ(held, (std::vector<kavel::SceneTarget*>{&targets[0], &targets[1], &targets[2]}));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
