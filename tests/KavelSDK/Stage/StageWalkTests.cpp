// The stage in an element space: the per-frame walk of the world matrices,
// the change counts that follow it and a source, the stage render with its
// default light and native 3D content, the enumeration of active elements
// and a node's helpers.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Stage/StageTestSupport.h"

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
using stagetest::placed;
using stagetest::StageTestElement;
using stagetest::translation;

bool near(const glm::mat4& a, const glm::mat4& b)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(a[c][r] - b[c][r]) > 1e-5f)
                return false;
    return true;
}

// A stage under a plain test element of the space (with a content area
// beside it when a test asks for one), live in the test's element space.
class StageWalk : public elementtest::ElementTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new stagetest::StageTestClasses(); }

    void TearDown() override
    {
        setProfiling(false);
        task->space.clearRootElement();
        ElementTest::TearDown();
    }

    kavel::RootStageNode* start()
    {
        holder = new elementtest::TestElement();
        root = stagetest::make<kavel::RootStageNode>("RootStageNode");
        holder->children.append(root, false);
        setRoot(holder);
        return root;
    }

    template <class T = StageTestElement>
    T* add(kavel::StageNode& parent, const char* className, const juce::String& name, const glm::vec3& offset)
    {
        T* element = placed<T>(className, name, offset);
        parent.elements.append(element, true);
        return element;
    }

    kavel::StageNode* addNode(kavel::StageNode& parent, const juce::String& name, const glm::vec3& offset)
    {
        return add<kavel::StageNode>(parent, "StageNode", name, offset);
    }

    static void move(kavel::StageElement& element, const glm::vec3& offset)
    {
        static_cast<stagetest::StageTestPlacement*>(element.getPlacement())->offset.setVector(offset, true);
    }

    void setProfiling(bool on)
    {
        if (kavel::Engine* engine = kavel::findEngine(nullptr))
            engine->configuration.general.profile.setValue(on, false);
    }

    elementtest::TestElement* holder = nullptr;
    kavel::RootStageNode* root = nullptr;
};

TEST_F(StageWalk, WorldMatricesComposeFromTheRootDown)
{
    start();
    // A turned node: the product's order shows.
    auto* node = stagetest::make<kavel::StageNode>("StageNode");
    auto* turned = new kavel::PositionOrientation3dPlacement();
    turned->position.setValues(1.0, 2.0, 3.0);
    turned->orientation.y.setValue(0.5 * juce::MathConstants<double>::pi, false);
    node->placement.set(turned, false);
    root->elements.append(node, true);
    auto* element = add(*node, "StageTestElement", "e", {10.0f, 0.0f, 0.0f});
    auto* beside = add(*root, "StageTestElement", "beside", {0.0f, 0.0f, -4.0f});

    kavel::updateStageWorldMatrices(*root);
    EXPECT_TRUE(root->worldMatrix.isIdentity());
    const glm::mat4 p = turned->getMatrix();
    EXPECT_TRUE(near(node->worldMatrix.getMatrix(), p));
    EXPECT_TRUE(near(element->worldMatrix.getMatrix(), p * translation({10.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(near(beside->worldMatrix.getMatrix(), translation({0.0f, 0.0f, -4.0f})));
    const glm::vec3 origin(element->worldMatrix.getMatrix() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(origin.x, 1.0f, 1e-5f);
    EXPECT_NEAR(origin.z, -7.0f, 1e-5f);

    // A placed root places the whole stage; a missing placement counts as the identity.
    auto* lifted = new stagetest::StageTestPlacement();
    lifted->offset.setVector({0.0f, 5.0f, 0.0f}, false);
    root->placement.set(lifted, true);
    node->placement.set(nullptr, true);
    kavel::updateStageWorldMatrices(*root);
    EXPECT_TRUE(near(node->worldMatrix.getMatrix(), translation({0.0f, 5.0f, 0.0f})));
    EXPECT_TRUE(near(element->worldMatrix.getMatrix(), translation({10.0f, 5.0f, 0.0f})));
}

TEST_F(StageWalk, AnInactiveSubtreeKeepsItsMatricesUntilItIsActiveAgain)
{
    start();
    auto* node = addNode(*root, "n", {1.0f, 0.0f, 0.0f});
    auto* inner = addNode(*node, "inner", {0.0f, 1.0f, 0.0f});
    auto* leaf = add(*inner, "StageTestElement", "leaf", {0.0f, 0.0f, 1.0f});
    kavel::updateStageWorldMatrices(*root);
    ASSERT_TRUE(near(leaf->worldMatrix.getMatrix(), translation({1.0f, 1.0f, 1.0f})));

    node->activation.setValue(qix::ActivationState::inactive);
    move(*node, {5.0f, 0.0f, 0.0f});
    kavel::updateStageWorldMatrices(*root);
    EXPECT_TRUE(near(node->worldMatrix.getMatrix(), translation({1.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(near(inner->worldMatrix.getMatrix(), translation({1.0f, 1.0f, 0.0f})));
    EXPECT_TRUE(near(leaf->worldMatrix.getMatrix(), translation({1.0f, 1.0f, 1.0f})));

    node->activation.setValue(qix::ActivationState::active);
    kavel::updateStageWorldMatrices(*root);
    EXPECT_TRUE(near(node->worldMatrix.getMatrix(), translation({5.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(near(leaf->worldMatrix.getMatrix(), translation({5.0f, 1.0f, 1.0f})));
}

TEST_F(StageWalk, TheWalkDoesNotEnterALeafElement)
{
    start();
    auto* surface = add<stagetest::StageTestSurface>(*root, "StageTestSurface", "surface", {0.0f, 0.0f, 5.0f});
    auto* point = new kavel::PointCalibrationElement(glm::vec3(1.0f, 0.0f, 0.0f));
    auto* pointPlacement = new stagetest::StageTestPlacement();
    pointPlacement->offset.setVector({3.0f, 0.0f, 0.0f}, false);
    point->placement.set(pointPlacement, false);
    surface->calibrationElements.append(point, true);
    kavel::updateStageWorldMatrices(*root);
    EXPECT_TRUE(near(surface->worldMatrix.getMatrix(), translation({0.0f, 0.0f, 5.0f})));
    EXPECT_TRUE(point->worldMatrix.isIdentity());
    const glm::vec3 world = point->getWorldPosition();
    EXPECT_EQ(world, glm::vec3(1.0f, 0.0f, 5.0f));
}

// Nothing moved, or moved within the matrix setter's tolerance: no count
// changes; a moved parent changes the counts of what lies under it.
TEST_F(StageWalk, ChangeCountsMoveOnlyWithTheWorldMatrices)
{
    start();
    auto* node = addNode(*root, "n", {1.0f, 0.0f, 0.0f});
    auto* leaf = add(*node, "StageTestElement", "leaf", {0.0f, 0.0f, 1.0f});
    auto* other = add(*root, "StageTestElement", "other", {0.0f, 2.0f, 0.0f});
    kavel::updateStageWorldMatrices(*root);
    struct Case
    {
        const char* what;
        glm::vec3 nodeOffset;
        bool leafMoves;
    };
    const Case cases[] = {{"nothing moved", {1.0f, 0.0f, 0.0f}, false},
                          {"within the tolerance", {1.00001f, 0.0f, 0.0f}, false},
                          {"the parent moved", {2.0f, 0.0f, 0.0f}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        move(*node, c.nodeOffset);
        const uint64_t leafCount = leaf->getChangeCount();
        const uint64_t otherCount = other->getChangeCount();
        const uint64_t leafMatrixChanges = leaf->worldMatrix.getNumChanges();
        kavel::updateStageWorldMatrices(*root);
        EXPECT_EQ(leaf->getChangeCount() != leafCount, c.leafMoves);
        EXPECT_EQ(leaf->worldMatrix.getNumChanges() != leafMatrixChanges, c.leafMoves);
        EXPECT_EQ(other->getChangeCount(), otherCount);
    }
    EXPECT_TRUE(near(leaf->worldMatrix.getMatrix(), translation({2.0f, 0.0f, 1.0f})));
}

TEST_F(StageWalk, AWorldMatrixForAGivenStateIsTheParentsTimesThePlacementsForIt)
{
    start();
    auto* node = addNode(*root, "n", {1.0f, 0.0f, 0.0f});
    auto* element = stagetest::make<StageTestElement>("StageTestElement");
    auto* placement = new stagetest::StageTestStatePlacement();
    placement->state.setVector({0.0f, 9.0f, 0.0f}, false);
    element->placement.set(placement, false);
    node->elements.append(element, true);
    kavel::updateStageWorldMatrices(*root);
    kavel::Position3d given(0.0, 0.0, 5.0);
    EXPECT_TRUE(near(element->computeWorldMatrix(&given), translation({1.0f, 0.0f, 5.0f})));
    EXPECT_TRUE(near(element->computeWorldMatrix(nullptr), translation({1.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(near(element->worldMatrix.getMatrix(), translation({1.0f, 9.0f, 0.0f})));
    // Without a stage element above, the placement's matrix alone.
    const qix::Ref<StageTestElement> loose(placed<StageTestElement>("StageTestElement", "loose", {0.0f, 0.0f, 2.0f}));
    EXPECT_TRUE(near(loose->computeWorldMatrix(nullptr), translation({0.0f, 0.0f, 2.0f})));
}

TEST_F(StageWalk, AConnectedSourceAddsTheAreasCountAndNoTextureWithoutIt)
{
    start();
    auto* area = new kavel::ContentArea();
    holder->children.append(area, true);
    auto* sourced = add<stagetest::StageTestSourced>(*root, "StageTestSourced", "screen", {});
    const auto withoutSource = [sourced] {
        return sourced->kavel::StageElement::getChangeCount() + sourced->source.getNumChanges();
    };
    EXPECT_EQ(sourced->getChangeCount(), withoutSource());

    sourced->source.set(area, true);
    task->context.frameInformation.number.setValue(int64_t{10}, false);
    ASSERT_EQ(area->getChangeCount(), 10u);
    EXPECT_EQ(sourced->getChangeCount(), withoutSource() + 10u + 166451u);
    const uint64_t connected = sourced->getChangeCount();
    task->context.frameInformation.number.setValue(int64_t{17}, false);
    EXPECT_EQ(sourced->getChangeCount(), connected + 7u) << "a change of the area moves the element's count";

    sourced->source.set(nullptr, true);
    EXPECT_EQ(sourced->getChangeCount(), withoutSource());
    const uint64_t disconnected = sourced->getChangeCount();
    task->context.frameInformation.number.setValue(int64_t{30}, false);
    EXPECT_EQ(sourced->getChangeCount(), disconnected);

    const qix::Ref<kavel::VideoRasterizerInfoMap> map(new kavel::VideoRasterizerInfoMap());
    for (const bool pixelized : {false, true})
        EXPECT_EQ(sourced->getSourceTexture(*map, pixelized), nullptr) << "disconnected";
    // An area outside any content map shows nothing either, whatever the view.
    sourced->source.set(area, true);
    for (const bool pixelized : {false, true})
        EXPECT_EQ(sourced->getSourceTexture(*map, pixelized), area->getTexture(*map, pixelized));
}

// The recording renderer's lines of a whole stage render: the lights, the
// depth state and the camera around the root's render; each active child
// adds itself as a helper under its parent's world matrix, timed.
TEST_F(StageWalk, TheStageRendersEveryActiveChildInOrderUnderItsParentsMatrix)
{
    setProfiling(true);
    start();
    juce::StringArray renders;
    auto* a = add(*root, "StageTestElement", "a", {1.0f, 0.0f, 0.0f});
    auto* tool = new stagetest::StageTestTool();
    a->tools.append(tool, true);
    auto* idle = new stagetest::StageTestTool();
    idle->activation.setValue(qix::ActivationState::inactive);
    a->tools.append(idle, true);
    auto* node = addNode(*root, "n", {0.0f, 2.0f, 0.0f});
    auto* b = add(*node, "StageTestElement", "b", {0.0f, 0.0f, 3.0f});
    auto* c = add(*node, "StageTestElement", "c", {});
    c->activation.setValue(qix::ActivationState::inactive);
    auto* d = add(*root, "StageTestElement", "d", {});
    for (StageTestElement* e : {a, b, c, d})
    {
        e->renders = &renders;
        e->timedRoot = root;
    }
    kavel::updateStageWorldMatrices(*root);

    stagetest::StageTestRenderer renderer;
    kavel::StageRenderingOptions options;
    kavel::renderStage(*root, renderer, options, nullptr, false, false);
    const juce::String light = root->defaultLightShader.getFriendlyName();
    EXPECT_EQ(renderer.passCalls.joinIntoString(" | "),
              "pushLights " + light
                  + " | pushDepth test write | enterCamera | pushModel (0,0,0) | popModel | pushModel (0,0,0) | "
                    "popModel | pushModel (0,2,0) | popModel | pushModel (0,0,0) | popModel | leaveCamera | popDepth | "
                    "popLights 1");
    EXPECT_EQ(renderer.helpers.joinIntoString(" | "),
              "StageTestElement at (0,0,0) | StageNode at (0,0,0) | StageTestElement at (0,2,0) | StageTestElement at "
              "(0,0,0)");
    EXPECT_EQ(renderer.calls.joinIntoString(" | "), "point (0,0,0) 1") << "the active tool's helper only";
    // Each child's render and the root's are timed while profiling.
    EXPECT_EQ(renders.joinIntoString(" | "), "a 1 1 | b 1 1 | d 1 1");
    EXPECT_EQ(root->getTimingDepth(), 0);
}

TEST_F(StageWalk, NativeContentIsDrawnAfterTheStageOnlyWhenEverythingAsksForIt)
{
    start();
    const qix::Ref<kavel::VideoRasterizerInfoMap> map(new kavel::VideoRasterizerInfoMap());
    auto* content = stagetest::make<stagetest::StageTestContent>("StageTestContent");
    holder->children.append(content, true);
    map->contentRenderable.set(content, false);
    const qix::Ref<kavel::VideoRasterizerInfoMap> empty(new kavel::VideoRasterizerInfoMap());
    struct Case
    {
        const char* what;
        bool native;
        kavel::VideoRasterizerInfoMap* map;
        bool depthOnly;
        bool uniformWhite;
        const char* drawn;
        const char* lights;
    };
    const Case cases[] = {
        {"with content", true, map.get(), false, false, "pure3d", "pushLights popLights 1"},
        {"in uniform white", true, map.get(), false, true, "pure3d white", "pushLights popLights 1"},
        {"without native content", false, map.get(), false, false, "", "pushLights popLights 1"},
        {"without a map", true, nullptr, false, false, "", "pushLights popLights 1"},
        {"without a content renderable", true, empty.get(), false, false, "", "pushLights popLights 1"},
        {"depth only", true, map.get(), true, false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        content->drawn.clear();
        stagetest::StageTestRenderer renderer;
        kavel::StageRenderingOptions options;
        options.native3dContent.setValue(c.native, false);
        kavel::renderStage(*root, renderer, options, c.map, c.depthOnly, c.uniformWhite);
        EXPECT_EQ(content->drawn.joinIntoString(" | "), c.drawn);
        // Drawn after the stage, once its camera, depth state and lights are gone.
        if (juce::String(c.drawn).isNotEmpty())
        {
            EXPECT_EQ(renderer.passCalls.indexOf("content"), renderer.passCalls.size() - 1);
            EXPECT_GT(renderer.passCalls.indexOf("content"), renderer.passCalls.indexOf("popDepth"));
        }
        juce::StringArray lights;
        for (const juce::String& call : renderer.passCalls)
            if (call.contains("Lights"))
                lights.add(call.upToFirstOccurrenceOf(" ", false, false) == "pushLights" ? "pushLights" : call);
        EXPECT_EQ(lights.joinIntoString(" "), c.lights);
        EXPECT_TRUE(renderer.passCalls.contains("pushDepth test write"));
        EXPECT_TRUE(renderer.passCalls.contains("enterCamera"));
    }
}

// With nothing on the stage that casts light, the default light stands in
// whenever the options want lights; it falls along (-0.2, -0.3, -0.4) seen
// from the view.
TEST_F(StageWalk, TheDefaultLightStandsInWhenLightsAreWanted)
{
    start();
    struct Case
    {
        bool ledLights;
        bool projectorLights;
        int64_t mode;
        int pushed;
    };
    const Case cases[] = {{false, false, kavel::StageRenderingMode::simulation, 0},
                          {false, false, kavel::StageRenderingMode::preview, 0},
                          {true, false, kavel::StageRenderingMode::simulation, 1},
                          {false, true, kavel::StageRenderingMode::simulation, 1},
                          {false, true, kavel::StageRenderingMode::preview, 1},
                          {true, true, kavel::StageRenderingMode::preview, 1}};
    // A quarter turn about y: (x, y, z) is seen as (z, y, -x).
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), 0.5f * juce::MathConstants<float>::pi, {0.0f, 1.0f, 0.0f});
    const glm::vec3 expected = glm::vec3(-0.4f, -0.3f, 0.2f) / std::sqrt(0.29f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(int(c.ledLights)) + juce::String(int(c.projectorLights)) + " mode "
                     + juce::String(c.mode));
        root->defaultLightShader.direction.setValues(0.0, 0.0, 0.0);
        stagetest::StageTestRenderer renderer;
        renderer.view = view;
        kavel::StageRenderingOptions options;
        options.ledLights.setValue(c.ledLights, false);
        options.videoProjectorLights.setValue(c.projectorLights, false);
        options.renderingMode.setValue(c.mode);
        kavel::StageRenderArguments arguments;
        arguments.options = &options;
        EXPECT_EQ(kavel::pushStageLights(*root, renderer, arguments), c.pushed);
        if (c.pushed == 0)
        {
            EXPECT_TRUE(renderer.passCalls.isEmpty());
            continue;
        }
        EXPECT_EQ(renderer.passCalls.joinIntoString(" | "), "pushLights " + root->defaultLightShader.getFriendlyName());
        const glm::vec3 direction = root->defaultLightShader.direction.getVector();
        EXPECT_NEAR(direction.x, expected.x, 1e-5f);
        EXPECT_NEAR(direction.y, expected.y, 1e-5f);
        EXPECT_NEAR(direction.z, expected.z, 1e-5f);
    }
}

TEST_F(StageWalk, TheEnumerationTakesTheActiveElementsOfItsCategoryWithoutEnteringThem)
{
    start();
    auto* p1 = add<stagetest::StageTestProjector>(*root, "StageTestProjector", "p1", {});
    add(*root, "StageTestElement", "e", {});
    auto* n = addNode(*root, "n", {});
    auto* p2 = add<stagetest::StageTestProjector>(*n, "StageTestProjector", "p2", {});
    auto* p3 = add<stagetest::StageTestProjector>(*n, "StageTestProjector", "p3", {});
    p3->activation.setValue(qix::ActivationState::inactive);
    auto* inner = addNode(*n, "inner", {});
    add<stagetest::StageTestProjector>(*inner, "StageTestProjector", "p4", {});
    auto* off = addNode(*root, "off", {});
    off->activation.setValue(qix::ActivationState::inactive);
    add<stagetest::StageTestProjector>(*off, "StageTestProjector", "p5", {});

    const auto labels = [](const auto& found) {
        juce::StringArray names;
        for (const auto* element : found)
            names.add(element->label.getValue());
        return names.joinIntoString(" ");
    };
    std::vector<stagetest::StageTestProjector*> projectors;
    kavel::EnumerateActiveElementsVisitor<stagetest::StageTestProjector> projectorVisitor(projectors);
    root->accept(projectorVisitor);
    EXPECT_EQ(labels(projectors), "p1 p2 p4");
    EXPECT_EQ(projectors.front(), p1);
    EXPECT_EQ(projectors[1], p2);

    // Nodes are taken without being entered: the inner node is not reached.
    std::vector<kavel::StageNode*> nodes;
    kavel::EnumerateActiveElementsVisitor<kavel::StageNode> nodeVisitor(nodes);
    for (int i = 0; i < root->elements.size(); ++i)
        nodeVisitor.visitChild(root->elements[i]);
    EXPECT_EQ(labels(nodes), "n");
}

TEST_F(StageWalk, ASelectedNodeDrawsItsChildrensHelpersOnlyWhenTheyAreOfOneClass)
{
    start();
    auto* same = addNode(*root, "same", {0.0f, 0.0f, 4.0f});
    same->elements.append(new kavel::PointCalibrationElement(glm::vec3(1.0f, 0.0f, 0.0f)), true);
    auto* idle = new kavel::PointCalibrationElement(glm::vec3(2.0f, 0.0f, 0.0f));
    idle->activation.setValue(qix::ActivationState::inactive);
    same->elements.append(idle, true);
    auto* mixed = addNode(*root, "mixed", {});
    mixed->elements.append(new kavel::PointCalibrationElement(glm::vec3(1.0f, 0.0f, 0.0f)), true);
    add(*mixed, "StageTestElement", "other", {});
    struct Case
    {
        kavel::StageNode* node;
        bool selected;
        const char* calls;
        const char* passCalls;
    };
    const Case cases[] = {
        {same, true, "begin 1 1 1 1 | point (1,0,0) 7 | end | begin 1 1 1 1 | point (2,0,0) 7 | end",
         "pushModel (0,0,4) | popModel"},
        {same, false, "", ""},
        {mixed, true, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node->label.getValue() + (c.selected ? " selected" : ""));
        stagetest::StageTestRenderer renderer;
        c.node->renderBuiltinHelpers(renderer, c.selected);
        EXPECT_EQ(renderer.calls.joinIntoString(" | "), c.calls);
        EXPECT_EQ(renderer.passCalls.joinIntoString(" | "), c.passCalls);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
