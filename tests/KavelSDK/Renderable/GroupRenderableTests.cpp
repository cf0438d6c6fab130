// 2D and 3D groups through a recording renderer: what they push around their
// children, which children they draw, the helpers they add, what they answer
// for depth and scene targets, their validity and editability, and older
// group states.

#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableCompoTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::PassTestRenderable;
using renderabletest::RenderableTest;
using State = qix::ActivationState;

renderabletest::HomographyTestPlacement* place(kavel::GroupRenderable& group, const glm::mat3& homography)
{
    auto* placement = new renderabletest::HomographyTestPlacement();
    placement->homography.setMatrix(homography);
    group.placement.set(placement, false);
    return placement;
}

glm::mat3 translation(float x)
{
    return glm::mat3(1, 0, 0, 0, 1, 0, x, 0, 1);
}

// The recording renderer, with the window matrices and vertex modifiers a
// pass pushes on its pass list.
class GroupPassRenderer : public typetest::RecordingRenderer
{
public:
    void pushWindowMatrix(const glm::mat4& m) override
    {
        RecordingRenderer::pushWindowMatrix(m);
        passCalls.add("pushWindow " + point(glm::vec3(m[3])));
    }
    void popWindowMatrix() override
    {
        RecordingRenderer::popWindowMatrix();
        passCalls.add("popWindow");
    }
    void pushVertexModifier(kavel::VertexModifier& modifier) override
    {
        passCalls.add("pushVertexModifier");
        pushedModifier = &modifier;
    }
    void popVertexModifier() override { passCalls.add("popVertexModifier"); }

    kavel::VertexModifier* pushedModifier = nullptr;
};

class GroupTest : public RenderableTest
{
protected:
    PassTestRenderable* addChild(qix::OwnedVector<kavel::Renderable>& renderables, const char* name, bool active = true)
    {
        return renderabletest::addPassChild(renderables, name, journal, active);
    }

    GroupPassRenderer renderer;
    layertest::TestLayerInterpreter interpreter;
};

TEST_F(GroupTest, AGroupRenderablePushesItsPlacementOnlyWhenItMovesItsChildren)
{
    struct Case
    {
        const char* name;
        std::function<void(kavel::GroupRenderable&)> arrange;
        juce::StringArray expected;
    };
    const Case cases[] = {
        {"no placement", [](kavel::GroupRenderable& g) { g.placement.set(nullptr, false); }, {"render a", "render b"}},
        {"the identity", [](kavel::GroupRenderable& g) { place(g, glm::mat3(1.0f)); }, {"render a", "render b"}},
        {"within 1e-9 of the identity",
         [](kavel::GroupRenderable& g) { place(g, translation(1e-10f)); },
         {"render a", "render b"}},
        {"a translation by (0.1, 0, 0): the window matrix",
         [](kavel::GroupRenderable& g) { place(g, translation(0.1f)); },
         {"pushWindow (0.1,0,0)", "render a", "render b", "popWindow"}},
        {"the same preserving depth: the vertex modifier",
         [](kavel::GroupRenderable& g) {
             place(g, translation(0.1f));
             g.preserveDepth.setValue(true, false);
         },
         {"pushVertexModifier", "render a", "render b", "popVertexModifier"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<kavel::GroupRenderable> group(new kavel::GroupRenderable());
        addChild(group->renderables, "a");
        addChild(group->renderables, "off", false);
        addChild(group->renderables, "b");
        c.arrange(*group);
        renderer.passCalls.clear();
        renderer.helpers.clear();
        renderer.pushedModifier = nullptr;
        group->render3d(renderer, interpreter);
        EXPECT_EQ(renderer.passCalls.joinIntoString(", "), c.expected.joinIntoString(", "));
        EXPECT_EQ(renderer.helpers.joinIntoString(", "), "GroupRenderable at (0,0,0)");
        if (renderer.pushedModifier != nullptr)
        {
            EXPECT_EQ(renderer.pushedModifier, &group->vertexModifier);
            const glm::mat3 expected = kavel::mat4ToXYHomography(group->placement.get()->getMatrix());
            const glm::mat3 actual = group->vertexModifier.windowMatrix.getMatrix();
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    EXPECT_NEAR(actual[column][row], expected[column][row], 1e-6);
        }
    }
}

TEST_F(GroupTest, AGroupRenderablePopsWhatItPushedWhenAChildThrows)
{
    const qix::Ref<kavel::GroupRenderable> group(new kavel::GroupRenderable());
    place(*group, translation(0.1f));
    addChild(group->renderables, "broken")->throws = true;
    EXPECT_THROW(group->render3d(renderer, interpreter), std::runtime_error);
    EXPECT_EQ(renderer.passCalls.joinIntoString(", "), "pushWindow (0.1,0,0), render broken, popWindow");
}

TEST_F(GroupTest, GroupsAnswerDepthAndSceneTargetsFromTheirChildren)
{
    renderabletest::TestSceneTarget first("first");
    renderabletest::TestSceneTarget second("second");
    const qix::Ref<kavel::GroupRenderable> flat(new kavel::GroupRenderable());
    const qix::Ref<kavel::Group3d> spatial(new kavel::Group3d());
    for (qix::OwnedVector<kavel::Renderable>* renderables : {&flat->renderables, &spatial->renderables})
    {
        addChild(*renderables, "on")->target = &first;
        PassTestRenderable* off = addChild(*renderables, "off", false);
        off->target = &second;
        off->depth = true;
    }
    struct Case
    {
        kavel::Renderable* group;
        bool activeOnly;
        std::vector<juce::String> expectedTargets;
    };
    const Case cases[] = {
        {flat.get(), true, {"first"}},
        {flat.get(), false, {"first", "second"}},
        {spatial.get(), true, {"first"}},
        {spatial.get(), false, {"first", "second"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.group->getClass()->getName() + (c.activeOnly ? " active only" : " all"));
        kavel::SceneTargetSet targets;
        c.group->collectSceneTargets(targets, c.activeOnly);
        std::vector<juce::String> names;
        for (kavel::SceneTarget* target : targets)
            names.push_back(target->getTargetName());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expectedTargets);
        // The inactive child that writes depth does not count.
        EXPECT_FALSE(c.group->writesDepth());
    }
    static_cast<PassTestRenderable*>(flat->renderables[0])->depth = true;
    static_cast<PassTestRenderable*>(spatial->renderables[0])->depth = true;
    EXPECT_TRUE(flat->writesDepth());
    EXPECT_TRUE(spatial->writesDepth());
}

TEST_F(GroupTest, AGroup3dDrawsItsHelpersInsideTheCameraUnderItsPlacement)
{
    const qix::Ref<kavel::Group3d> group(new kavel::Group3d());
    group->placement.set(renderabletest::makePlacement({1.0f, 2.0f, 3.0f}), false);
    group->fields.append(new renderabletest::TestField(), false);
    group->cameras.append(new renderabletest::HelperTestCamera(), false);
    addChild(group->renderables, "a");
    EXPECT_EQ(group->getTypeColour(), 0xFFF1C355u);

    struct Case
    {
        const char* name;
        bool draws3d;
        bool depthOnly;
        bool withHelpers;
    };
    const Case cases[] = {
        {"a pass of nodes", true, false, true},
        {"a depth-only pass", true, true, false},
        {"a pass without nodes", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderer.passCalls.clear();
        renderer.helpers.clear();
        interpreter.draws3d = c.draws3d;
        interpreter.depthOnly = c.depthOnly;
        group->render3d(renderer, interpreter);
        // Pass-through: the content straight into the pass.
        juce::StringArray expected{"pushModel (1,2,3)", "render a", "popModel"};
        if (c.withHelpers)
            expected.addArray(juce::StringArray{"enterCamera", "pushModel (1,2,3)", "popModel", "leaveCamera"});
        EXPECT_EQ(renderer.passCalls.joinIntoString(", "), expected.joinIntoString(", "));
        const juce::StringArray helpers =
            c.withHelpers
                ? juce::StringArray{"TestField at (1,2,3)", "HelperTestCamera at (1,2,3)", "Group3d at (0,0,0)"}
                : juce::StringArray();
        EXPECT_EQ(renderer.helpers.joinIntoString(", "), helpers.joinIntoString(", "));
    }
}

TEST_F(GroupTest, PassThroughWithAnActingModifierIsAWarningAndOtherwiseTheElementCheck)
{
    struct Case
    {
        const char* name;
        int32_t blendingMode;
        double intensity; // < 0: no modifier
        bool active;
        bool expectedValid;
    };
    const Case cases[] = {
        {"pass-through, a modifier at 0.3", kavel::BlendingMode::passThrough, 0.3, true, false},
        {"pass-through, a modifier at 0", kavel::BlendingMode::passThrough, 0.0, true, true},
        {"pass-through, an inactive modifier", kavel::BlendingMode::passThrough, 0.3, false, true},
        {"pass-through, no modifier", kavel::BlendingMode::passThrough, -1.0, true, true},
        {"normal, a modifier at 0.3", kavel::BlendingMode::normal, 0.3, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<kavel::Group3d> group(new kavel::Group3d());
        group->blendingMode.setValue(c.blendingMode);
        if (c.intensity >= 0.0)
        {
            auto* modifier = new renderabletest::UniformTestModifier();
            modifier->intensity.setValue(c.intensity, false);
            if (!c.active)
                modifier->setActivation(State::inactive);
            group->modifiers.append(modifier, false);
        }
        qix::SuccessStatus status;
        EXPECT_EQ(group->checkValidity(status), c.expectedValid);
        EXPECT_EQ(status.getMessage(),
                  c.expectedValid ? juce::String() : juce::String("Modifiers are ignored with pass-through blending"));
        if (!c.expectedValid)
            EXPECT_EQ(status.getState(), qix::SuccessState::warning);
    }
}

TEST_F(GroupTest, PassThroughMakesTheModifiersAndTheOpacityReadOnly)
{
    const qix::Ref<kavel::Group3d> group(new kavel::Group3d());
    struct Case
    {
        int32_t blendingMode;
        bool expectedEditable;
    };
    for (const Case& c : {Case{kavel::BlendingMode::passThrough, false}, Case{kavel::BlendingMode::normal, true},
                          Case{kavel::BlendingMode::replace, true}})
    {
        SCOPED_TRACE(c.blendingMode);
        group->blendingMode.setValue(c.blendingMode);
        for (const qix::Object* variable :
             {static_cast<const qix::Object*>(&group->modifiers), static_cast<const qix::Object*>(&group->opacity)})
        {
            struct Declared : qix::VariableDependenciesDeclarator
            {
                std::vector<qix::Object*> objects;
                void declare(qix::Object* object) override { objects.push_back(object); }
            } declared;
            EXPECT_EQ(group->declareVariableDependencies(variable, declared), c.expectedEditable);
            EXPECT_NE(std::find(declared.objects.begin(), declared.objects.end(), &group->blendingMode),
                      declared.objects.end())
                << "the answer follows the blending mode";
        }
    }
    qix::IgnoreVariableDependenciesDeclarator ignore;
    group->blendingMode.setValue(kavel::BlendingMode::passThrough);
    EXPECT_TRUE(group->declareVariableDependencies(&group->renderables, ignore)) << "the rest stays editable";
}

TEST_F(GroupTest, UnderPassThroughTheOpacityIsEditableWhileAnAnimationFollowsTheIntensity)
{
    using Mode = kavel::AnimationLaunchMode;
    struct Case
    {
        const char* name;
        int32_t blendingMode;
        int32_t bankMode; // -1: no animation bank
        int32_t mainMode; // -1: no main animation
        bool expectedOpacityEditable;
    };
    const Case cases[] = {
        {"pass-through alone", kavel::BlendingMode::passThrough, -1, -1, false},
        {"a banked animation restarting with the intensity", kavel::BlendingMode::passThrough,
         Mode::restartWithIntensity, -1, true},
        {"a banked animation playing with the intensity", kavel::BlendingMode::passThrough, Mode::playWithIntensity, -1,
         true},
        {"a banked manual animation", kavel::BlendingMode::passThrough, Mode::manual, -1, false},
        {"a banked animation restarting with the activation", kavel::BlendingMode::passThrough,
         Mode::restartWithActivation, -1, false},
        {"a main animation playing with the intensity", kavel::BlendingMode::passThrough, -1, Mode::playWithIntensity,
         true},
        {"a manual main animation", kavel::BlendingMode::passThrough, -1, Mode::manual, false},
        {"a manual bank beside a main animation restarting with the intensity", kavel::BlendingMode::passThrough,
         Mode::manual, Mode::restartWithIntensity, true},
        {"normal with a manual animation", kavel::BlendingMode::normal, Mode::manual, -1, true},
    };
    qix::IgnoreVariableDependenciesDeclarator ignore;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<kavel::Scene> scene(new kavel::Scene());
        scene->blendingMode.setValue(c.blendingMode);
        if (c.bankMode >= 0)
        {
            auto* bank = new kavel::AnimationBank();
            auto* cue = new elementtest::TestCue();
            cue->parameters.launchMode.setValue(c.bankMode);
            bank->animations.append(cue, false);
            scene->tools.append(bank, false);
        }
        if (c.mainMode >= 0)
        {
            auto* cue = new elementtest::TestCue();
            cue->parameters.launchMode.setValue(c.mainMode);
            scene->mainAnimation.set(cue, false);
        }
        EXPECT_EQ(scene->declareVariableDependencies(&scene->opacity, ignore), c.expectedOpacityEditable);
        EXPECT_EQ(scene->declareVariableDependencies(&scene->modifiers, ignore),
                  c.blendingMode != kavel::BlendingMode::passThrough)
            << "the animations do not make the modifiers editable";
    }
}

TEST_F(GroupTest, ChangingALaunchModeOrTheToolsAsksForTheOpacitysEditabilityAgain)
{
    struct Counting : qix::ViewVariableDependenciesDeclarator
    {
        int changes = 0;
        void objectChanged(qix::Object*, qix::Object*) override { ++changes; }
    };
    const qix::Ref<kavel::Group3d> group(new kavel::Group3d());
    group->blendingMode.setValue(kavel::BlendingMode::passThrough);
    auto* bank = new kavel::AnimationBank();
    auto* cue = new elementtest::TestCue();
    cue->parameters.launchMode.setValue(kavel::AnimationLaunchMode::manual);
    bank->animations.append(cue, false);
    group->tools.append(bank, false);

    Counting dependants;
    EXPECT_FALSE(group->declareVariableDependencies(&group->opacity, dependants));
    cue->parameters.launchMode.setValue(kavel::AnimationLaunchMode::playWithIntensity);
    EXPECT_GT(dependants.changes, 0) << "the launch mode is a dependency";
    dependants.unobserveAll();
    dependants.changes = 0;
    EXPECT_TRUE(group->declareVariableDependencies(&group->opacity, dependants));

    group->tools.append(new kavel::AnimationBank(), true);
    EXPECT_GT(dependants.changes, 0) << "the tools are a dependency";
    dependants.unobserveAll();
    dependants.changes = 0;
    EXPECT_TRUE(group->declareVariableDependencies(&group->opacity, dependants));

    auto* later = new elementtest::TestCue();
    later->parameters.launchMode.setValue(kavel::AnimationLaunchMode::manual);
    qix::Object::castTo<kavel::AnimationBank>(group->tools[1])->animations.append(later, true);
    EXPECT_GT(dependants.changes, 0) << "a bank's animations are a dependency";
    dependants.unobserveAll();

    group->tools.removeAt(0, true);
    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_FALSE(group->declareVariableDependencies(&group->opacity, ignore))
        << "the bank that drove the opacity is gone; the new animation is manual";
}

TEST_F(GroupTest, AnOlderGroupsSoundTracksJoinItsRenderables)
{
    struct Case
    {
        const char* name;
        const char* state;
        juce::StringArray expectedLabels;
    };
    const Case cases[] = {
        {"three sound tracks after one renderable",
         "'GroupRenderable {renderables = {=> 'PlainTestRenderable {label = \"r\"}}, soundTracks = {"
         "=> 'PlainTestRenderable {label = \"s1\"}, => 'PassTestRenderable {label = \"s2\"}, "
         "=> 'PlainTestRenderable {label = \"s3\"}}}",
         {"r", "s1", "s2", "s3"}},
        {"sound tracks without renderables: as stored",
         "'GroupRenderable {soundTracks = {=> 'PlainTestRenderable {label = \"s1\"}}}",
         {}},
        {"renderables alone", "'GroupRenderable {renderables = {=> 'PlainTestRenderable {label = \"r\"}}}", {"r"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, c.state, "test");
        ASSERT_NE(state, nullptr);
        const qix::Ref<kavel::GroupRenderable> group(new kavel::GroupRenderable());
        group->loadFromState(context, *state);
        juce::StringArray labels;
        for (int i = 0; i < group->renderables.size(); ++i)
            labels.add(group->renderables[i]->label.getValue());
        EXPECT_EQ(labels, c.expectedLabels);
    }
}
// On Mesa: a group translated by a quarter of the target moves its child's
// full-target quad the same way through the window matrix and through the
// vertex modifier.
using GroupOnMesa = renderabletest::CompoRenderingTest;

TEST_F(GroupOnMesa, BothWaysOfPlacingMoveTheChildToTheSamePixels)
{
    const qix::Ref<kavel::GroupRenderable> group(new kavel::GroupRenderable());
    place(*group, translation(0.25f));
    group->renderables.append(new renderabletest::FillTestRenderable(), false);
    layertest::TestLayerInterpreter interpreter;
    // Covered where the pixel's centre, moved back by the quarter, lies on
    // the unit square.
    const auto covered = [](int column) {
        const float u = (static_cast<float>(column) + 0.5f) / static_cast<float>(side) - 0.25f;
        return u >= 0.0f && u <= 1.0f;
    };
    for (const bool preserveDepth : {false, true})
    {
        SCOPED_TRACE(preserveDepth ? "through the vertex modifier" : "through the window matrix");
        group->preserveDepth.setValue(preserveDepth, false);
        const std::vector<renderabletest::Rgba> pixels =
            renderFrame([&](kavel::GraphicsRenderer& renderer) { group->render3d(renderer, interpreter); });
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
        int wrong = 0;
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
            {
                const renderabletest::Rgba expected =
                    covered(column) ? renderabletest::Rgba{255, 0, 0, 255} : renderabletest::Rgba{0, 0, 0, 0};
                wrong += pixels[static_cast<size_t>(row * side + column)] != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The warp that preserves the depth moves the child's final positions, after
// what the child's geometry pushes to place itself, as the window matrix
// does: the group's quarter moves the child's halved quad by a quarter.
TEST_F(GroupOnMesa, PreservingTheDepthMovesTheChildAfterItPlacesItself)
{
    const qix::Ref<kavel::GroupRenderable> group(new kavel::GroupRenderable());
    place(*group, translation(0.25f));
    group->renderables.append(new renderabletest::HalvedFillTestRenderable(), false);
    layertest::TestLayerInterpreter interpreter;
    std::vector<renderabletest::Rgba> throughWindowMatrix;
    for (const bool preserveDepth : {false, true})
    {
        group->preserveDepth.setValue(preserveDepth, false);
        const std::vector<renderabletest::Rgba> pixels =
            renderFrame([&](kavel::GraphicsRenderer& renderer) { group->render3d(renderer, interpreter); });
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
        if (!preserveDepth)
        {
            throughWindowMatrix = pixels;
            continue;
        }
        int covered = 0;
        int wrong = 0;
        for (size_t k = 0; k < pixels.size(); ++k)
        {
            covered += pixels[k] == renderabletest::Rgba{255, 0, 0, 255} ? 1 : 0;
            wrong += pixels[k] != throughWindowMatrix[k] ? 1 : 0;
        }
        EXPECT_GT(covered, side * side / 8) << "the halved quad is drawn";
        EXPECT_LT(covered, side * side / 2) << "the halved quad is halved";
        EXPECT_EQ(wrong, 0) << "the same pixels as through the window matrix";
    }
}

// A perspective placement moves the vertices' window positions; preserving
// the depth keeps what the child's quad writes into the depth buffer, where
// the window matrix divides it by the new w.
TEST_F(GroupOnMesa, PreservingTheDepthWritesTheUntransformedQuadsDepth)
{
    const qix::Ref<kavel::GroupRenderable> group(new kavel::GroupRenderable());
    place(*group, glm::mat3(1, 0, 0.5f, 0, 1, 0, 0, 0, 1));
    group->renderables.append(new renderabletest::DepthQuadTestRenderable(), false);
    layertest::TestLayerInterpreter interpreter;
    const float untransformed = (renderabletest::DepthQuadTestRenderable::z + 1.0f) * 0.5f;
    for (const bool preserveDepth : {true, false})
    {
        SCOPED_TRACE(preserveDepth ? "through the vertex modifier" : "through the window matrix");
        group->preserveDepth.setValue(preserveDepth, false);
        std::vector<float> depths;
        const std::vector<renderabletest::Rgba> pixels =
            renderFrame([&](kavel::GraphicsRenderer& renderer) { group->render3d(renderer, interpreter); }, &depths);
        ASSERT_EQ(depths.size(), pixels.size());
        int covered = 0;
        float farthest = 0.0f;
        for (size_t k = 0; k < pixels.size(); ++k)
        {
            if (pixels[k] != renderabletest::Rgba{255, 0, 0, 255})
                continue;
            ++covered;
            farthest = std::max(farthest, std::abs(depths[k] - untransformed));
        }
        EXPECT_GT(covered, side * side / 8) << "the quad is drawn";
        if (preserveDepth)
            EXPECT_LT(farthest, 1e-4f);
        else
            EXPECT_GT(farthest, 0.01f) << "the perspective changes the depth: the case tells the two ways apart";
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
