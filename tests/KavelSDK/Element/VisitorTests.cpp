#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Element/VisitorTestSupport.h"

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Project/Project.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
namespace KAVEL_TEST_UNIT
{
using visittest::makeVisitLeaf;
using visittest::operationIndex;
using visittest::RecordingVisitor;
using visittest::VisitTestElement;
using visittest::VisitTestLeaf;
using State = qix::ActivationState;

// The element tests' life cycle with the visit test classes and the
// placements the trees hold.
class ElementVisitors : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new visittest::VisitTestLibrary()); }

    void SetUp() override { ElementTest::SetUp(); }

    static VisitTestElement* makeVisitElement(const juce::String& label, const char* operation)
    {
        auto* element = new VisitTestElement();
        element->label.setValue(label, false);
        element->operation = operationIndex(operation);
        EXPECT_GE(element->operation, 0) << operation;
        return element;
    }

    static kavel::PositionOrientation3dPlacement* makePlacement(const juce::String& label, const glm::vec3& position)
    {
        auto* placement = new kavel::PositionOrientation3dPlacement();
        placement->label.setValue(label, false);
        placement->position.setVector(position, false);
        return placement;
    }

    // A child under every member, labelled with the member's name.
    static void fillEveryMember(VisitTestElement& e)
    {
        auto* tool = sdktest::makeParameterTool();
        tool->label.setValue("tools", false);
        e.tools.append(tool, false);
        e.contentMaps.append(makeVisitLeaf("contentMaps"), false);
        e.stage.label.setValue("stage", false);
        e.compos.append(makeVisitLeaf("compos"), false);
        e.parameters.append(makeVisitLeaf("parameters"), false);
        e.virtualScreens.append(makeVisitLeaf("virtualScreens"), false);
        e.processor.label.setValue("processor", false);
        e.rootArea.set(makeVisitLeaf("rootArea"), false);
        e.modifiers.append(makeVisitLeaf("modifiers"), false);
        e.content.set(makeVisitLeaf("content"), false);
        e.elements.append(makeVisitLeaf("elements"), false);
        e.geometry.set(makeVisitLeaf("geometry"), false);
        e.renderer.set(makeVisitLeaf("renderer"), false);
        e.calibrationElements.append(makeVisitLeaf("calibrationElements"), false);
        e.placement.set(makePlacement("placement", {1.0f, 0.0f, 0.0f}), false);
        e.fields.append(makeVisitLeaf("fields"), false);
        e.cameras.append(makeVisitLeaf("cameras"), false);
        e.renderables.append(makeVisitLeaf("renderables1"), false);
        e.renderables.append(makeVisitLeaf("renderables2"), false);
        e.mainAnimation.set(makeVisitLeaf("mainAnimation"), false);
        e.generator.set(makeVisitLeaf("generator"), false);
        e.users.append(makeVisitLeaf("users"), false);
        e.baker.set(makeVisitLeaf("baker"), false);
        e.currentCamera.set(makeVisitLeaf("currentCamera"), false);
        e.plain.inner.label.setValue("plain", false);
        e.table.set(new qix::StringObject("key"), makeVisitLeaf("table"), false);
        e.variables.updateVariables();
        auto* held = e.variables.size() == 1 ? dynamic_cast<qix::DynamicVariable*>(e.variables.getElement(0)) : nullptr;
        auto* pointer = held != nullptr ? dynamic_cast<qix::ObjectOwnedPointer*>(held->getValue()) : nullptr;
        ASSERT_NE(pointer, nullptr) << "the dynamic variable \"held\" was not declared";
        pointer->set(makeVisitLeaf("variables"), false);
    }

    bool setVisitRoot(kavel::Element* root, bool active = true)
    {
        return task->space.setRootElement(root, nullptr, active);
    }
};

std::vector<juce::String> splitLabels(const char* text)
{
    std::vector<juce::String> result;
    for (const auto& s : juce::StringArray::fromTokens(text, " ", ""))
        result.push_back(s);
    return result;
}

template <class Visitor>
std::vector<juce::String> childLabels(const Visitor& visitor)
{
    std::vector<juce::String> labels = visitor.labels();
    if (!labels.empty())
        labels.erase(labels.begin());
    return labels;
}

TEST_F(ElementVisitors, EachElementReachesExactlyTheOperationOfItsCategory)
{
    for (int i = 0; i < visittest::numElementOperations; ++i)
    {
        const char* name = visittest::elementOperationNames[i];
        for (bool derived : {false, true})
        {
            qix::Ref<VisitTestElement> element(derived ? new visittest::VisitTestDerivedElement()
                                                       : new VisitTestElement());
            element->operation = i;
            element->label.setValue("e", false);
            RecordingVisitor<kavel::DefaultElementVisitor> visitor;
            element->accept(visitor);
            ASSERT_FALSE(visitor.visits.empty()) << name;
            EXPECT_EQ(visitor.visits.front(), juce::String(name) + " e") << name << (derived ? " derived" : "");
        }
    }

    struct PlainCase
    {
        const char* what;
        qix::Ref<kavel::Element> element;
        const char* operation;
    };
    const PlainCase cases[] = {
        {"element", new elementtest::TestElement(), "visitElement"},
        {"annotated element", new elementtest::TestPlainAnnotated(), "visitElement"},
        {"tool", sdktest::makeParameterTool(), "visitElement"},
        {"project", new kavel::Project(), "visitProject"},
        {"derived project", new visittest::VisitTestProject(), "visitProject"},
    };
    for (const auto& c : cases)
    {
        c.element->label.setValue("e", false);
        RecordingVisitor<kavel::DefaultElementVisitor> visitor;
        c.element->accept(visitor);
        ASSERT_FALSE(visitor.visits.empty()) << c.what;
        EXPECT_EQ(visitor.visits.front(), juce::String(c.operation) + " e") << c.what;
    }
}

struct TraversalCase
{
    const char* operation;
    const char* children;
};

// Everything the generic traversal reaches, in declaration order: maps and
// dynamic variables are left out.
constexpr const char* genericChildren =
    "tools contentMaps stage compos parameters virtualScreens processor rootArea modifiers content elements geometry "
    "renderer calibrationElements placement fields cameras renderables1 renderables2 mainAnimation generator users "
    "baker currentCamera plain";

// The element in the map and the one held by a dynamic variable are children
// all the same: the life cycle reaches them, the visitors do not.
TEST_F(ElementVisitors, MapsAndDynamicVariablesHoldChildrenTheVisitorsLeaveOut)
{
    VisitTestElement* root = makeVisitElement("root", "visitElement");
    fillEveryMember(*root);
    ASSERT_TRUE(setVisitRoot(root));
    std::vector<juce::String> lifeCycle;
    root->forEachChild([&lifeCycle](kavel::Element& child) { lifeCycle.push_back(child.label.getValue()); });
    for (const char* label : {"table", "variables"})
        EXPECT_NE(std::find(lifeCycle.begin(), lifeCycle.end(), label), lifeCycle.end()) << label;

    RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    visitor.inactiveToo = true;
    root->accept(visitor);
    const std::vector<juce::String> reached = visitor.labels();
    for (const char* label : {"table", "variables"})
        EXPECT_EQ(std::find(reached.begin(), reached.end(), label), reached.end()) << label;
    task->space.clearRootElement();
}

TEST_F(ElementVisitors, EachCategoryVisitsItsChildrenInItsOrder)
{
    const TraversalCase cases[] = {
        {"visitElement", genericChildren},
        {"visitSetup", "contentMaps stage compos"},
        {"visitContentMap", "tools processor"},
        {"visitVideoRasterizer", genericChildren},
        {"visitSharedElement", "content"},
        {"visitCue", genericChildren},
        {"visitAnimation", genericChildren},
        {"visitStageElement", "tools"},
        {"visitStageNode", "tools elements"},
        {"visitMappingStageElement", "tools"},
        {"visitVideoProjector", "tools"},
        {"visitSurface", "tools geometry renderer calibrationElements"},
        {"visitLedScreen", "tools"},
        {"visitRenderable", genericChildren},
        {"visitLight", genericChildren},
        {"visitGroupRenderable", "tools renderables1 renderables2"},
        {"visitGroup3d", "tools fields cameras renderables1 renderables2"},
        {"visitScene", "tools mainAnimation renderables1 renderables2"},
        {"visitDirectionalMapGenerator", genericChildren},
        {"visitField", genericChildren},
        {"visitCamera", "tools"},
        {"visitNode", "tools generator users"},
        {"visitSurfaceComponent", genericChildren},
        {"visitNodeUser", genericChildren},
        {"visitVertexMask", genericChildren},
        {"visitNodeModifier", genericChildren},
        {"visitNodeGenerator", genericChildren},
        {"visitLayer", "tools generator renderer"},
        {"visitLayerRenderer", genericChildren},
        {"visitSingleLayerRenderer", "tools modifiers"},
        {"visitMask", genericChildren},
        {"visitLayerModifier", genericChildren},
        {"visitLayerGenerator", "tools modifiers"},
        {"visitCompo", "tools mainAnimation cameras renderables1 renderables2 modifiers processor"},
    };
    ASSERT_EQ(std::size(cases), static_cast<size_t>(visittest::numElementOperations));
    for (const auto& c : cases)
    {
        VisitTestElement* root = makeVisitElement("root", c.operation);
        fillEveryMember(*root);
        ASSERT_TRUE(setVisitRoot(root)) << c.operation;
        ASSERT_TRUE(root->isActive());
        RecordingVisitor<kavel::DefaultElementVisitor> visitor;
        root->accept(visitor);
        ASSERT_FALSE(visitor.visits.empty());
        EXPECT_EQ(visitor.visits.front(), juce::String(c.operation) + " root");
        EXPECT_EQ(childLabels(visitor), splitLabels(c.children)) << c.operation;
        task->space.clearRootElement();
    }

    auto* project = new visittest::VisitTestProject();
    project->label.setValue("root", false);
    auto* tool = sdktest::makeParameterTool();
    tool->label.setValue("tools", false);
    project->tools.append(tool, false);
    project->masterScene.label.setValue("masterScene", false);
    project->setup.label.setValue("setup", false);
    project->setup.stage.label.setValue("stage", false);
    ASSERT_TRUE(setVisitRoot(project));
    RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    project->accept(visitor);
    EXPECT_EQ(childLabels(visitor), splitLabels("tools masterScene setup stage"));
}

struct ActivationCase
{
    const char* operation;
    const char* skipped;
    const char* withInactive;
};

// Listed children follow their activation; embedded ones marked as entered
// directly do not, while a composition's processor does.
TEST_F(ElementVisitors, InactiveChildrenAreSkippedUnlessTheVisitorAsksForThemAndDirectMembersAreAlwaysEntered)
{
    const ActivationCase cases[] = {
        {"visitGroup3d", "tools fields cameras renderables2", "tools fields cameras renderables1 renderables2"},
        {"visitContentMap", "tools processor", "tools processor"},
        {"visitSetup", "contentMaps stage compos", "contentMaps stage compos"},
        {"visitCompo", "tools mainAnimation cameras renderables2 modifiers",
         "tools mainAnimation cameras renderables1 renderables2 modifiers processor"},
    };
    for (const auto& c : cases)
    {
        VisitTestElement* root = makeVisitElement("root", c.operation);
        fillEveryMember(*root);
        ASSERT_TRUE(setVisitRoot(root));
        auto* listed = static_cast<kavel::Element*>(root->renderables.getElement(0));
        listed->activation.setValue(State::inactive);
        ASSERT_STREQ(elementtest::stateName(listed->activation), "inactive");
        // An embedded element follows its parent: it cannot be switched off
        // on its own, so it is held off quietly, as the life cycle would
        // while its parent waits.
        kavel::setQuietly(root->processor.activation, State::activationRequested, true);
        kavel::setQuietly(root->stage.activation, State::inactive, true);
        ASSERT_NE(root->processor.activation.getValue(), State::active);

        RecordingVisitor<kavel::DefaultElementVisitor> active;
        root->accept(active);
        EXPECT_EQ(childLabels(active), splitLabels(c.skipped)) << c.operation;

        RecordingVisitor<kavel::DefaultElementVisitor> everything;
        everything.inactiveToo = true;
        root->accept(everything);
        EXPECT_EQ(childLabels(everything), splitLabels(c.withInactive)) << c.operation;
        task->space.clearRootElement();
    }

    // A project's scene and setup are entered whatever their activation.
    auto* project = new visittest::VisitTestProject();
    project->label.setValue("root", false);
    project->masterScene.label.setValue("masterScene", false);
    project->setup.label.setValue("setup", false);
    project->setup.stage.label.setValue("stage", false);
    ASSERT_TRUE(setVisitRoot(project));
    kavel::setQuietly(project->masterScene.activation, State::inactive, true);
    kavel::setQuietly(project->setup.activation, State::activationRequested, true);
    ASSERT_STREQ(elementtest::stateName(project->masterScene.activation), "inactive");
    ASSERT_STREQ(elementtest::stateName(project->setup.activation), "activationRequested");
    RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    project->accept(visitor);
    EXPECT_EQ(childLabels(visitor), splitLabels("masterScene setup stage"));
}

// Hands every element it reaches to visitAnyElement, counting.
class VisitAnyCounter : public kavel::AllElementVisitor
{
public:
    std::map<juce::String, int> reached;
    std::vector<juce::String> order;

    void visitAnyElement(kavel::Element& element) override
    {
        ++reached[element.label.getValue()];
        order.push_back(element.label.getValue());
    }
};

TEST_F(ElementVisitors, TheAllElementHookSeesEachElementReachedOnceButNeverASharedElement)
{
    VisitTestElement* root = makeVisitElement("root", "visitGroup3d");
    auto* tool = sdktest::makeParameterTool();
    tool->label.setValue("tool", false);
    root->tools.append(tool, false);
    VisitTestElement* shared = makeVisitElement("shared", "visitSharedElement");
    shared->content.set(makeVisitLeaf("held", operationIndex("visitRenderable")), false);
    root->renderables.append(shared, false);
    VisitTestElement* node = makeVisitElement("node", "visitNode");
    node->generator.set(makeVisitLeaf("generator", operationIndex("visitNodeGenerator")), false);
    node->users.append(makeVisitLeaf("user", operationIndex("visitNodeUser")), false);
    root->renderables.append(node, false);
    root->fields.append(makeVisitLeaf("field", operationIndex("visitField")), false);
    ASSERT_TRUE(setVisitRoot(root));

    VisitAnyCounter counter;
    root->accept(counter);
    EXPECT_EQ(counter.order, splitLabels("root tool field held node generator user"));
    for (const auto& [label, count] : counter.reached)
        EXPECT_EQ(count, 1) << label;
    EXPECT_EQ(counter.reached.count("shared"), 0u);
}

// Records the top matrix and the stack depth at every plain element reached.
class PlacementProbe : public kavel::PlacementAwareElementVisitor
{
public:
    using PlacementAwareElementVisitor::PlacementAwareElementVisitor;

    struct Seen
    {
        glm::mat4 top;
        size_t depth;
    };
    std::map<juce::String, Seen> seen;
    std::vector<juce::String> order;

    void visitElement(kavel::Element& element) override
    {
        seen[element.label.getValue()] = {getCurrentMatrix(), getStackDepth()};
        order.push_back(element.label.getValue());
        PlacementAwareElementVisitor::visitElement(element);
    }
};

void expectSameMatrix(const glm::mat4& actual, const glm::mat4& expected, const char* what)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

TEST_F(ElementVisitors, APlacementAwareWalkStacksTheGroupAndNodePlacementsAndEndsWithTheBottomAlone)
{
    VisitTestElement* scene = makeVisitElement("scene", "visitScene");
    scene->mainAnimation.set(makeVisitLeaf("mainAnimation"), false);
    scene->renderables.append(makeVisitLeaf("direct"), false);
    VisitTestElement* group = makeVisitElement("group", "visitGroup3d");
    auto* groupTool = sdktest::makeParameterTool();
    groupTool->label.setValue("groupTool", false);
    group->tools.append(groupTool, false);
    group->placement.set(makePlacement("groupPlacement", {1.0f, 2.0f, 3.0f}), false);
    scene->renderables.append(group, false);
    VisitTestElement* node = makeVisitElement("node", "visitNode");
    auto* nodePlacement = makePlacement("nodePlacement", {0.0f, 0.0f, -5.0f});
    nodePlacement->orientation.y.setValue(glm::half_pi<double>(), false);
    node->placement.set(nodePlacement, false);
    auto* nodeTool = sdktest::makeParameterTool();
    nodeTool->label.setValue("nodeTool", false);
    node->tools.append(nodeTool, false);
    node->generator.set(makeVisitLeaf("generator"), false);
    node->users.append(makeVisitLeaf("user"), false);
    group->renderables.append(node, false);
    ASSERT_TRUE(setVisitRoot(scene));

    const glm::mat4 bottom = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    PlacementProbe probe(bottom);
    scene->accept(probe);
    EXPECT_EQ(probe.order, splitLabels("direct groupTool generator nodeTool user"));
    const glm::mat4 groupMatrix = bottom * glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f});
    const glm::mat4 nodeMatrix = groupMatrix * nodePlacement->getMatrix();
    expectSameMatrix(probe.seen["direct"].top, bottom, "direct");
    expectSameMatrix(probe.seen["groupTool"].top, bottom, "group tool");
    expectSameMatrix(probe.seen["generator"].top, nodeMatrix, "generator");
    expectSameMatrix(probe.seen["user"].top, nodeMatrix, "user");
    EXPECT_EQ(probe.seen["user"].depth, 3u);
    EXPECT_EQ(probe.getStackDepth(), 1u);
    expectSameMatrix(probe.getCurrentMatrix(), bottom, "after the walk");

    // The default visitor enters the node's tools first, and the scene's animation.
    RecordingVisitor<kavel::DefaultElementVisitor> plain;
    scene->accept(plain);
    EXPECT_EQ(childLabels(plain), splitLabels("mainAnimation direct group groupTool node nodeTool generator user"));
}

struct PushCase
{
    const char* what;
    const char* operation;
    bool withPlacement;
    size_t depthInside;
};

TEST_F(ElementVisitors, OnlyNodeUsersHoldingAPlacementAndNoGroupRenderablePushAMatrix)
{
    const PushCase cases[] = {
        {"node user with a placement", "visitNodeUser", true, 2},
        {"node user with an empty placement", "visitNodeUser", false, 1},
        {"group renderable with a placement", "visitGroupRenderable", true, 1},
    };
    for (const auto& c : cases)
    {
        VisitTestElement* root = makeVisitElement("root", c.operation);
        if (c.withPlacement)
            root->placement.set(makePlacement("placement", {4.0f, 0.0f, 0.0f}), false);
        root->renderables.append(makeVisitLeaf("inside"), false);
        ASSERT_TRUE(setVisitRoot(root));
        PlacementProbe probe;
        root->accept(probe);
        ASSERT_EQ(probe.seen.count("inside"), 1u) << c.what;
        EXPECT_EQ(probe.seen["inside"].depth, c.depthInside) << c.what;
        EXPECT_EQ(probe.seen["inside"].top[3].x, c.depthInside == 2 ? 4.0f : 0.0f) << c.what;
        EXPECT_EQ(probe.getStackDepth(), 1u) << c.what;
        task->space.clearRootElement();
    }

    // An element of the category without any "placement" variable.
    qix::Ref<VisitTestLeaf> leaf(makeVisitLeaf("leaf", operationIndex("visitNodeUser")));
    leaf->tools.append(sdktest::makeParameterTool(), false);
    PlacementProbe probe;
    leaf->accept(probe);
    ASSERT_EQ(probe.order.size(), 1u);
    EXPECT_EQ(probe.seen[probe.order[0]].depth, 1u);
    EXPECT_EQ(probe.getStackDepth(), 1u);
}

TEST_F(ElementVisitors, TheMatrixStackCopiesTheTopForNoneAndNeverGivesUpItsBottom)
{
    const glm::mat4 bottom = glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 0.0f});
    kavel::PlacementAwareElementVisitor visitor(bottom);
    visitor.pushPlacement(nullptr);
    EXPECT_EQ(visitor.getStackDepth(), 2u);
    EXPECT_EQ(visitor.getCurrentMatrix(), bottom);
    visitor.popPlacement();
    // An unbalanced pop leaves the bottom where it is.
    visitor.popPlacement();
    visitor.popPlacement();
    ASSERT_EQ(visitor.getStackDepth(), 1u);
    EXPECT_EQ(visitor.getCurrentMatrix(), bottom);

    qix::Ref<kavel::PositionOrientation3dPlacement> placement(makePlacement("p", {3.0f, 0.0f, 0.0f}));
    visitor.pushPlacement(placement.get());
    visitor.pushPlacement(placement.get());
    expectSameMatrix(visitor.getCurrentMatrix(), glm::translate(glm::mat4(1.0f), {6.0f, 1.0f, 0.0f}), "two pushes");
    visitor.popPlacement();
    expectSameMatrix(visitor.getCurrentMatrix(), glm::translate(glm::mat4(1.0f), {3.0f, 1.0f, 0.0f}), "one pop");
    visitor.popPlacement();
    EXPECT_EQ(visitor.getStackDepth(), 1u);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
