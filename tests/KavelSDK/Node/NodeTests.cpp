// Nodes: drawing the generator's geometry through the users inside the
// placement, depth, intensity, tools, validity and documents of older
// versions.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Node/NodeGeneratorTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using generatortest::ChainTestGenerator;

// Records its renders on the renderer's pass list: its label, whether it got
// the geometry it expects, the opacity and whether its timing was open.
class RecordingTestUser : public kavel::NodeUser
{
public:
    qix::Percentage opacity{1.0};

    bool writesDepth() const override { return depth; }
    void render(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/, kavel::Geometry& geometry,
                double givenOpacity) override
    {
        if (auto* recording = dynamic_cast<typetest::RecordingRenderer*>(&renderer))
            recording->passCalls.add("render " + label.getValue() + (&geometry == expected ? " geometry" : " other")
                                     + " " + juce::String(givenOpacity) + (getTimingDepth() == 1 ? " timed" : ""));
    }
    bool requiresPrimitiveType(int32_t /*kind*/) const override { return false; }

    bool depth = false;
    const kavel::Geometry* expected = nullptr;

    QIX_CLASS(RecordingTestUser, NodeUser, .members = {{QIX_MEMBER(opacity)}})
};

// Also writes down the front-face flips.
class WindingTestRenderer : public typetest::RecordingRenderer
{
public:
    void flipFrontFace() override { passCalls.add("flipFrontFace"); }
};

class NodeTestTool : public kavel::Tool
{
    QIX_CLASS(NodeTestTool, Tool)
};

// Stand-ins for the plug-in classes older node documents convert to.
class ReferenceTestUser : public RecordingTestUser
{
    QIX_CLASS(ReferenceTestUser, RecordingTestUser)
};

class GroupTestUser : public RecordingTestUser
{
public:
    qix::OwnedVector<kavel::NodeModifier> modifiers;

    QIX_CLASS(GroupTestUser, RecordingTestUser, .members = {{QIX_MEMBER(modifiers)}})
};

class SurfaceTestRenderer : public RecordingTestUser
{
public:
    qix::OwnedVector<kavel::NodeModifier> effects;
    qix::Integer blendingMode{2};
    qix::Boolean depthBuffer{true};

    QIX_CLASS(SurfaceTestRenderer, RecordingTestUser,
              .members = {{QIX_MEMBER(effects)}, {QIX_MEMBER(blendingMode)}, {QIX_MEMBER(depthBuffer)}})
};

// Stands for the particle plug-in's collision condition, which points at
// the nodes particles collide with, one or two levels down.
class ColliderTestHolder : public qix::Object
{
public:
    qix::WeakPointer<kavel::Node> target;

    QIX_CLASS(ColliderTestHolder, Object, .members = {{QIX_MEMBER(target)}})
};

class ColliderTestDeepHolder : public qix::Object
{
public:
    ColliderTestHolder inner;

    QIX_CLASS(ColliderTestDeepHolder, Object, .members = {{QIX_MEMBER(inner)}})
};

class CollisionTestCondition : public kavel::Element
{
public:
    qix::WeakPointer<kavel::Node> direct;
    ColliderTestHolder holder;
    ColliderTestDeepHolder deep;

    QIX_CLASS(CollisionTestCondition, Element,
              .members = {{QIX_MEMBER(direct)}, {QIX_MEMBER(holder)}, {QIX_MEMBER(deep)}})
};

// Renderers asking for primitives of a kind by their class's requirement.
class RequirementTestRenderer : public kavel::NodeRenderer
{
public:
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }
    glm::vec2 getResolution() const override { return {1.0f, 1.0f}; }
    qix::Object* getObject() const override { return const_cast<RequirementTestRenderer*>(this); }
    bool drawGeometry(kavel::GraphicsRenderer&, kavel::LayerInterpreter&, kavel::Geometry&,
                      kavel::FragmentColorShader&) override
    {
        return false;
    }
    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer&, kavel::Geometry&, double) override
    {
        return nullptr;
    }

    QIX_CLASS(RequirementTestRenderer, NodeRenderer)
};

class LinesAdjacencyTestRenderer : public RequirementTestRenderer
{
    QIX_CLASS(LinesAdjacencyTestRenderer, RequirementTestRenderer,
              .attributes = {{"geometryRequirement", "\"linesAdjacency\""}})
};

class LinesTestRenderer : public RequirementTestRenderer
{
    QIX_CLASS(LinesTestRenderer, RequirementTestRenderer, .attributes = {{"geometryRequirement", "\"lines\""}})
};

class TrianglesTestRenderer : public RequirementTestRenderer
{
    QIX_CLASS(TrianglesTestRenderer, RequirementTestRenderer, .attributes = {{"geometryRequirement", "\"triangles\""}})
};

class NodeTestLibrary : public qix::Library
{
public:
    explicit NodeTestLibrary(bool withParticles)
    {
        declare<RecordingTestUser>();
        declare<NodeTestTool>();
        declare<ColliderTestHolder>();
        declare<ColliderTestDeepHolder>();
        declareClass("ReferenceNodeUser", new qix::DeclaredClass<ReferenceTestUser>());
        declareClass("GroupNodeUser", new qix::DeclaredClass<GroupTestUser>());
        declare<SurfaceTestRenderer>();
        declare<RequirementTestRenderer>();
        declare<LinesAdjacencyTestRenderer>();
        declare<LinesTestRenderer>();
        declare<TrianglesTestRenderer>();
        if (withParticles)
            declareClass("CollisionParticleCondition", new qix::DeclaredClass<CollisionTestCondition>());
    }
    juce::String getName() const override { return "NodeTest"; }
};

class Nodes : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new generatortest::GeneratorTestLibrary());
        top.addSubLibrary(new NodeTestLibrary(true));
    }

    RecordingTestUser* addUser(kavel::Node& node, const char* label, int64_t activation = qix::ActivationState::active)
    {
        auto* user = new RecordingTestUser();
        user->label.setValue(label, false);
        user->activation.setValue(activation);
        node.users.append(user, false);
        return user;
    }
};

TEST_F(Nodes, ANodeHandsItsGeneratorsGeometryToEachActiveUserInsideItsPlacement)
{
    enum class Placed
    {
        moved,
        mirrored,
        none
    };
    struct Case
    {
        const char* name;
        bool withGenerator;
        bool generatorAnswersNone;
        bool draws3d;
        Placed placed;
        int64_t firstUser;
        juce::StringArray passCalls;
        juce::StringArray helpers;
    };
    constexpr int64_t active = qix::ActivationState::active;
    constexpr int64_t inactive = qix::ActivationState::inactive;
    const Case cases[] = {
        {"without generator nothing happens", false, false, true, Placed::moved, active, {}, {}},
        {"a pass that draws no 3D renderers", true, false, false, Placed::moved, active, {}, {}},
        {"a generator without geometry", true, true, true, Placed::moved, active, {}, {}},
        {"both users in the placement, then the node as a helper inside the camera",
         true,
         false,
         true,
         Placed::moved,
         active,
         {"pushModel (1,2,3)", "render a geometry 1 timed", "render b geometry 1 timed", "popModel", "enterCamera",
          "leaveCamera"},
         {"Node at (0,0,0)"}},
        {"a mirroring placement flips the winding around the users",
         true,
         false,
         true,
         Placed::mirrored,
         active,
         {"pushModel (0,0,0)", "flipFrontFace", "render a geometry 1 timed", "render b geometry 1 timed",
          "flipFrontFace", "popModel", "enterCamera", "leaveCamera"},
         {"Node at (0,0,0)"}},
        {"an inactive first user is skipped",
         true,
         false,
         true,
         Placed::moved,
         inactive,
         {"pushModel (1,2,3)", "render b geometry 1 timed", "popModel", "enterCamera", "leaveCamera"},
         {"Node at (0,0,0)"}},
        {"no placement: nothing pushed",
         true,
         false,
         true,
         Placed::none,
         active,
         {"render a geometry 1 timed", "render b geometry 1 timed", "enterCamera", "leaveCamera"},
         {"Node at (0,0,0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* node = new kavel::Node();
        ChainTestGenerator* generator = nullptr;
        if (c.withGenerator)
        {
            generator = new ChainTestGenerator();
            generator->baseAnswersNone = c.generatorAnswersNone;
            node->generator.set(generator, false);
        }
        if (c.placed == Placed::mirrored)
        {
            auto* placement = new kavel::PositionOrientationSize3dPlacement();
            placement->size.setSize(glm::vec3(-1.0f, 1.0f, 1.0f));
            node->placement.set(placement, false);
        }
        else if (c.placed == Placed::moved)
            node->placement.get()->setPosition({1.0f, 2.0f, 3.0f});
        else
            node->placement.set(nullptr, false);
        RecordingTestUser* first = addUser(*node, "a", c.firstUser);
        RecordingTestUser* second = addUser(*node, "b");
        ASSERT_TRUE(task->space.setRootElement(node, nullptr, true));
        kavel::Engine* engine = node->getEngine();
        ASSERT_NE(engine, nullptr);
        engine->configuration.general.profile.setValue(true, false);
        if (generator != nullptr)
            first->expected = second->expected = &generator->getPlacementTransform();

        WindingTestRenderer renderer;
        layertest::TestLayerInterpreter interpreter;
        interpreter.draws3d = c.draws3d;
        node->render3d(renderer, interpreter);
        engine->configuration.general.profile.setValue(false, false);
        EXPECT_EQ(renderer.passCalls.joinIntoString(", "), c.passCalls.joinIntoString(", "));
        EXPECT_EQ(renderer.helpers.joinIntoString(", "), c.helpers.joinIntoString(", "));
        EXPECT_EQ(node->getIntensityVariable(), &first->opacity) << "the first user's, active or not";
    }
}

TEST_F(Nodes, ANodeWritesDepthWhenItHasAGeneratorAndAnActiveUserWritingDepth)
{
    struct Case
    {
        const char* name;
        bool withGenerator;
        int64_t activation;
        bool userDepth;
        bool writes;
    };
    const Case cases[] = {
        {"an active user writing depth", true, qix::ActivationState::active, true, true},
        {"no generator", false, qix::ActivationState::active, true, false},
        {"an inactive user writing depth", true, qix::ActivationState::inactive, true, false},
        {"an active user writing none", true, qix::ActivationState::active, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::Node node;
        if (c.withGenerator)
            node.generator.set(new ChainTestGenerator(), false);
        addUser(node, "plain");
        addUser(node, "deep", c.activation)->depth = c.userDepth;
        EXPECT_EQ(node.writesDepth(), c.writes);
    }
    kavel::Node empty;
    EXPECT_EQ(empty.getIntensityVariable(), nullptr);
    EXPECT_EQ(empty.getContentElement(), nullptr);
    auto* generator = new ChainTestGenerator();
    empty.setGenerator(generator);
    EXPECT_EQ(empty.getContentElement(), generator);
}

TEST_F(Nodes, ANodesToolsGoToItsGeneratorAndStayWithoutOne)
{
    kavel::Node node;
    EXPECT_FALSE(node.isVariableVisible(&node.tools));
    EXPECT_TRUE(node.isVariableVisible(&node.users));
    EXPECT_EQ(node.getTypeColour(), 0xFFF1C355u);
    RecordingTestUser user;
    EXPECT_EQ(user.getTypeColour(), 0xFFF1C355u);

    auto* kept = new NodeTestTool();
    node.tools.append(kept, true);
    ASSERT_EQ(node.tools.size(), 1) << "without a generator the tool stays";
    EXPECT_EQ(node.tools.getElement(0), kept);

    auto* generator = new ChainTestGenerator();
    node.setGenerator(generator);
    auto* moved = new NodeTestTool();
    node.tools.append(moved, true);
    EXPECT_EQ(node.tools.size(), 0) << "with one, every tool moves at once";
    ASSERT_EQ(generator->tools.size(), 2);
    EXPECT_EQ(generator->tools.getElement(0), moved) << "taken from the last";
    EXPECT_EQ(generator->tools.getElement(1), kept);
}

TEST_F(Nodes, AnUnusedNodeWarnsUnlessACollisionConditionPointsAtItWithinTwoLevels)
{
    enum class Pointer
    {
        none,
        direct,
        oneDown,
        twoDown
    };
    struct Case
    {
        const char* name;
        bool withUser;
        Pointer pointer;
        bool valid;
    };
    const Case cases[] = {
        {"a used node", true, Pointer::none, true},
        {"unused and unpointed", false, Pointer::none, false},
        {"a collider pointed at by the condition", false, Pointer::direct, true},
        {"a collider pointed at from one level down", false, Pointer::oneDown, true},
        {"a pointer three levels down does not count", false, Pointer::twoDown, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<kavel::Node> node(new kavel::Node());
        if (c.withUser)
            addUser(*node, "a");
        qix::Ref<qix::Object> made(qix::findClass("CollisionParticleCondition")->createObject());
        auto* condition = qix::Object::castTo<CollisionTestCondition>(made.get());
        ASSERT_NE(condition, nullptr);
        switch (c.pointer)
        {
            case Pointer::none: break;
            case Pointer::direct: condition->direct.set(node.get(), false); break;
            case Pointer::oneDown: condition->holder.target.set(node.get(), false); break;
            case Pointer::twoDown: condition->deep.inner.target.set(node.get(), false); break;
        }
        qix::SuccessStatus status;
        EXPECT_EQ(node->checkValidity(status), c.valid);
        if (!c.valid)
        {
            EXPECT_EQ(status.state.getValue(), 1) << "a warning";
            EXPECT_EQ(status.message.getValue(), "Node is not used");
        }
    }
}

TEST_F(Nodes, AUsersRequirementDecidesItsPrimitivesAndAFailedCheckMakesItInvalid)
{
    struct Case
    {
        const char* className;
        std::vector<bool> kinds; // points, lines, linesAdjacency, triangles, trianglesAdjacency
    };
    const Case cases[] = {
        {"LinesAdjacencyTestRenderer", {false, true, true, false, false}},
        {"LinesTestRenderer", {false, true, false, false, false}},
        {"TrianglesTestRenderer", {false, false, false, true, false}},
        {"RequirementTestRenderer", {false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        const qix::Ref<qix::Object> made(qix::findClass(c.className)->createObject());
        auto* renderer = qix::Object::castTo<kavel::NodeRenderer>(made.get());
        ASSERT_NE(renderer, nullptr);
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(renderer->requiresPrimitiveType(kind), c.kinds[static_cast<size_t>(kind)]) << kind;
    }

    const qix::Ref<qix::Object> made(qix::findClass("TrianglesTestRenderer")->createObject());
    auto* renderer = qix::Object::castTo<kavel::NodeRenderer>(made.get());
    ASSERT_NE(renderer, nullptr);
    generatortest::ChainTestGeometry lines;
    lines.properties = {kavel::GeometryProperty::lines};
    EXPECT_FALSE(renderer->getGeometryRequirement().check(lines));
    qix::SuccessStatus status;
    EXPECT_FALSE(renderer->checkValidity(status));
    EXPECT_EQ(status.message.getValue(), "No triangles information in geometry");
    generatortest::ChainTestGeometry triangles;
    EXPECT_TRUE(renderer->getGeometryRequirement().check(triangles));
    EXPECT_TRUE(renderer->checkValidity(status));
}

// What a loaded node holds, in a line.
juce::String describe(const kavel::Node& node)
{
    juce::StringArray parts;
    for (int i = 0; i < node.users.size(); ++i)
    {
        const kavel::NodeUser* user = node.users.getElement(i);
        juce::String line = user->getClass()->getName();
        if (const auto* recording = qix::Object::castTo<RecordingTestUser>(user))
        {
            line << " opacity " << recording->opacity.getValue();
            if (recording->activation.getValue() != qix::ActivationState::active)
                line << " inactive";
        }
        if (const auto* surface = qix::Object::castTo<SurfaceTestRenderer>(user))
            line << " blending " << surface->blendingMode.getValue() << " depth "
                 << (surface->depthBuffer.getValue() ? "on" : "off") << " effects " << surface->effects.size();
        if (const auto* group = qix::Object::castTo<GroupTestUser>(user))
            line << " modifiers " << group->modifiers.size();
        parts.add(line);
    }
    const auto position = [](const kavel::Placement3d* p) {
        if (p == nullptr)
            return juce::String("none");
        const glm::vec3 v = p->getPosition();
        return typetest::RecordingRenderer::point(v);
    };
    parts.add("placement " + position(node.placement.get()));
    if (const kavel::NodeGenerator* generator = node.generator.get())
        parts.add("generator placement " + position(generator->placement.get()) + " modifiers "
                  + juce::String(generator->modifiers.size()) + " tools " + juce::String(generator->tools.size()));
    parts.add("tools " + juce::String(node.tools.size()));
    return parts.joinIntoString("; ");
}

TEST_F(Nodes, OlderNodeDocumentsLoadIntoTodaysUsersGeneratorAndPlacement)
{
    const juce::String colliderError =
        "A node in your scene used to have a Collider (deprecated element). Collisions need to be updated by adding "
        "it to the list of colliders in Particles Node > Collision (particle condition) > Colliders.";
    struct Case
    {
        const char* name;
        const char* text;
        const char* loaded;
        int colliderErrors;
    };
    const Case cases[] = {
        {"renderers listing a reference renderer", "'Node {renderers = {=> 'ReferenceNodeRenderer void}}",
         "ReferenceNodeUser opacity 1; placement (0,0,0); tools 0", 0},
        {"materials likewise", "'Node {materials = {=> 'ReferenceNodeRenderer {opacity = 0.5}}}",
         "ReferenceNodeUser opacity 0.5; placement (0,0,0); tools 0", 0},
        {"a renderer user without modifiers gives way to its renderer, carrying its settings",
         "'Node {users = {=> 'RendererNodeUser {activation = \"inactive\", opacity = 0.25, blendingMode = 5, "
         "depthBuffer = False, effects = {=> 'ChainTestModifier void}, renderer = => 'SurfaceTestRenderer "
         "{opacity = 0.75, blendingMode = 3}}}}",
         "SurfaceTestRenderer opacity 0.25 inactive blending 5 depth off effects 1; placement (0,0,0); tools 0", 0},
        {"an older default renderer likewise, the renderer's own values where the user had none",
         "'Node {renderers = {=> 'DefaultNodeRenderer {renderer = => 'SurfaceTestRenderer {blendingMode = 3}}}}",
         "SurfaceTestRenderer opacity 1 blending 3 depth on effects 0; placement (0,0,0); tools 0", 0},
        {"a renderer user with modifiers becomes a group user",
         "'Node {users = {=> 'RendererNodeUser {modifiers = {=> 'ChainTestModifier void}, opacity = 0.5}}}",
         "GroupNodeUser opacity 0.5 modifiers 1; placement (0,0,0); tools 0", 0},
        {"a placement stored in the generator moves to the node",
         "'Node {generator = => 'ChainTestGenerator {placement = => 'PositionOrientation3dPlacement {position = {x = "
         "1, y = 2, z = 3}}}}",
         "placement (1,2,3); generator placement none modifiers 0 tools 0; tools 0", 0},
        {"the node's own placement keeps the generator's where it is",
         "'Node {placement = => 'PositionOrientation3dPlacement {position = {x = 4, y = 0, z = 0}}, generator = => "
         "'ChainTestGenerator {placement = => 'PositionOrientation3dPlacement {position = {x = 1, y = 2, z = 3}}}}",
         "placement (4,0,0); generator placement (1,2,3) modifiers 0 tools 0; tools 0", 0},
        {"modifiers on the node load into the generator, stored before it or not",
         "'Node {modifiers = {=> 'ChainTestModifier void, => 'ChainTestModifier void}, generator = => "
         "'ChainTestGenerator void}",
         "placement (0,0,0); generator placement none modifiers 2 tools 0; tools 0", 0},
        {"a collider user is removed with an error, the others load",
         "'Node {users = {=> 'ColliderNodeUser void, => 'RecordingTestUser {opacity = 0.5}, => 'ColliderNodeUser "
         "void}}",
         "RecordingTestUser opacity 0.5; placement (0,0,0); tools 0", 2},
        {"tools go to the generator",
         "'Node {tools = {=> 'NodeTestTool void}, generator = => 'ChainTestGenerator void}",
         "placement (0,0,0); generator placement none modifiers 0 tools 1; tools 0", 0},
        {"without a generator the tools stay on the node", "'Node {tools = {=> 'NodeTestTool void}}",
         "placement (0,0,0); tools 1", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::testing::RecordingContext recorder;
        const qix::StatePtr state = qix::State::parse(recorder.context, c.text, "node");
        ASSERT_NE(state, nullptr);
        const juce::String before = state->toText();
        kavel::Node node;
        node.loadFromState(recorder.context, *state);
        EXPECT_EQ(describe(node), c.loaded);
        int colliderErrors = 0;
        for (const juce::String& error : recorder.recording.errors)
            if (error == colliderError)
                ++colliderErrors;
        EXPECT_EQ(colliderErrors, c.colliderErrors);
        EXPECT_EQ(static_cast<int>(recorder.recording.errors.size()), c.colliderErrors)
            << (recorder.recording.errors.empty() ? juce::String() : recorder.recording.errors[0]);
        EXPECT_EQ(state->toText(), before) << "the stored state is left as it was";

        // What loaded saves and loads again as it is.
        kavel::Node again;
        qix::testing::RecordingContext second;
        EXPECT_TRUE(again.loadFromState(second.context, *node.exportToState(false)));
        EXPECT_EQ(describe(again), c.loaded);
    }
}

// Without the particle module's condition class, the element check decides.
class NodesWithoutParticles : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new generatortest::GeneratorTestLibrary());
        top.addSubLibrary(new NodeTestLibrary(false));
    }
};

TEST_F(NodesWithoutParticles, AnUnusedNodeIsValid)
{
    ASSERT_EQ(qix::findClass("CollisionParticleCondition"), nullptr);
    kavel::Node node;
    qix::SuccessStatus status;
    EXPECT_TRUE(node.checkValidity(status));
    EXPECT_EQ(status.message.getValue(), "");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
