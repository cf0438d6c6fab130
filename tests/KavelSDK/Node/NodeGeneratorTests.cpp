// Node generators: the chain of base geometry, placement transform and
// modifiers, its matrices, threads and life cycle; the plane generator's
// base matrix, grid points, members and older states.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Node/NodeGeneratorTestSupport.h"
#include "qix/ServiceTestSupport.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <qix/runtime/Service.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using generatortest::ChainTestGenerator;
using generatortest::ChainTestModifier;
using generatortest::expectMatrixNear;

class NodeGenerators : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new generatortest::GeneratorTestLibrary());
    }

    // The generator as the root of the test's space, loaded and active.
    template <class T>
    T* setRootGenerator(T* generator)
    {
        EXPECT_TRUE(task->space.setRootElement(generator, nullptr, true));
        return generator;
    }
};

TEST_F(NodeGenerators, TheChainRunsTheActiveModifiersInOrderAndEndsWithNoneAtTheFirstRefusal)
{
    using Step = ChainTestModifier::Answer;
    struct ModifierRow
    {
        const char* label;
        int64_t activation;
        Step answer;
        bool needsAges;
    };
    struct Case
    {
        const char* name;
        bool baseAnswersNone;
        std::vector<ModifierRow> modifiers;
        const char* answered; // "transform", a modifier's label, or "none"
        const char* ran;      // the labels of the modifiers that ran, in order
        const char* refusal;  // the validity message of the last modifier, none when valid
    };
    constexpr int64_t active = qix::ActivationState::active;
    constexpr int64_t requested = qix::ActivationState::activationRequested;
    constexpr int64_t inactive = qix::ActivationState::inactive;
    const Case cases[] = {
        {"no modifier: the placement transform over the base", false, {}, "transform", "", nullptr},
        {"an inactive modifier is skipped", false, {{"a", inactive, Step::output, false}}, "transform", "", nullptr},
        {"a modifier whose activation is requested is skipped",
         false,
         {{"a", requested, Step::output, false}},
         "transform",
         "",
         nullptr},
        {"active modifiers in order, each on the last one's output",
         false,
         {{"a", active, Step::output, false}, {"b", inactive, Step::output, false}, {"c", active, Step::output, false}},
         "c",
         "a c",
         nullptr},
        {"a modifier answering none ends the chain",
         false,
         {{"a", active, Step::none, false}, {"b", active, Step::output, false}},
         "none",
         "a",
         nullptr},
        {"a refused requirement ends the chain before the modifier runs",
         false,
         {{"a", active, Step::output, false}, {"b", active, Step::output, true}},
         "none",
         "a",
         "No ages information in geometry"},
        {"no base geometry: none, and no modifier runs",
         true,
         {{"a", active, Step::output, false}},
         "none",
         "",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainTestGenerator generator;
        generator.baseAnswersNone = c.baseAnswersNone;
        std::vector<ChainTestModifier*> modifiers;
        juce::StringArray ran;
        for (const ModifierRow& row : c.modifiers)
        {
            auto* modifier = row.needsAges ? new generatortest::AgeingChainTestModifier() : new ChainTestModifier();
            modifier->label.setValue(row.label, false);
            modifier->activation.setValue(row.activation);
            modifier->answer = row.answer;
            modifier->ran = &ran;
            generator.modifiers.append(modifier, false);
            modifiers.push_back(modifier);
        }
        kavel::DummyGraphicsRenderer renderer;
        kavel::Geometry* first = generator.computeGeometry(renderer);
        kavel::Geometry* expected = nullptr;
        if (juce::String(c.answered) == "transform")
            expected = &generator.getPlacementTransform();
        for (size_t i = 0; i < c.modifiers.size(); ++i)
            if (juce::String(c.answered) == c.modifiers[i].label)
                expected = &modifiers[i]->output;
        EXPECT_EQ(first, expected);
        EXPECT_EQ(ran.joinIntoString(" "), c.ran);
        if (!c.baseAnswersNone)
            EXPECT_EQ(generator.getPlacementTransform().geometry.get(), &generator.base);
        // Each modifier saw what the one before it answered.
        kavel::Geometry* input = &generator.getPlacementTransform();
        for (ChainTestModifier* modifier : modifiers)
            if (modifier->seen != nullptr)
            {
                EXPECT_EQ(modifier->seen, input) << modifier->label.getValue();
                input = &modifier->output;
            }
        if (!modifiers.empty())
        {
            qix::SuccessStatus validity;
            const bool valid = modifiers.back()->checkValidity(validity);
            EXPECT_EQ(valid, c.refusal == nullptr);
            if (c.refusal != nullptr)
                EXPECT_EQ(validity.message.getValue(), c.refusal);
        }
        // The same objects every call: nothing is copied.
        EXPECT_EQ(generator.computeGeometry(renderer), first);
    }
}

TEST_F(NodeGenerators, EachModifierRunsInsideItsOwnTimingAndTheWholeInsideTheGenerators)
{
    auto* generator = setRootGenerator(new ChainTestGenerator());
    kavel::Engine* engine = generator->getEngine();
    ASSERT_NE(engine, nullptr);
    engine->configuration.general.profile.setValue(true, false);
    juce::StringArray ran;
    for (const char* label : {"a", "b"})
    {
        auto* modifier = new ChainTestModifier();
        modifier->label.setValue(label, false);
        modifier->ran = &ran;
        modifier->timedAgainst = generator;
        generator->modifiers.append(modifier, false);
    }
    kavel::DummyGraphicsRenderer renderer;
    const int baseCallsBefore = generator->getBaseCalls();
    EXPECT_NE(generator->computeGeometry(renderer), nullptr);
    engine->configuration.general.profile.setValue(false, false);
    // "label own/generator": the timing depths while the modifier ran.
    EXPECT_EQ(ran, (juce::StringArray{"a 1/1", "b 1/1"}));
    EXPECT_EQ(generator->getTimingDepth(), 0);
    EXPECT_EQ(generator->getBaseCalls(), baseCallsBefore + 1);
}

TEST_F(NodeGenerators, TheLocalMatrixIsTheBaseMatrixWithoutPlacementAndThePlacementTimesItWithOne)
{
    const glm::mat4 planeBase =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.5f)), glm::vec3(2.0f, 1.0f, 1.0f));
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, -1.0f, 2.0f));
    struct Case
    {
        const char* name;
        bool plane;
        bool placed;
        glm::mat4 expected;
    };
    const Case cases[] = {
        {"a generator without placement: identity", false, false, glm::mat4(1.0f)},
        {"a plane 2 x 1 anchored at its corner: scale then translation", true, false, planeBase},
        {"a placed generator: the placement", false, true, moved},
        {"a placed plane: the placement times the base", true, true, moved * planeBase},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<kavel::NodeGenerator> generator;
        if (c.plane)
        {
            auto* plane = new kavel::PlaneNodeGenerator();
            plane->size.setSize(2.0, 1.0, false);
            plane->anchor.setPoint({0.0f, 0.0f}, false);
            generator = plane;
        }
        else
            generator = new ChainTestGenerator();
        if (c.placed)
        {
            auto* placement = new kavel::PositionOrientation3dPlacement();
            placement->setPosition({3.0f, -1.0f, 2.0f});
            generator->placement.set(placement, false);
        }
        generator->updateLocalMatrix();
        expectMatrixNear(generator->getPlacementTransform().localMatrix.getMatrix(), c.expected);
    }
}

TEST_F(NodeGenerators, APlanesSizeOrAnchorChangeUpdatesItsLocalMatrixAtOnce)
{
    kavel::PlaneNodeGenerator plane;
    expectMatrixNear(plane.getPlacementTransform().localMatrix.getMatrix(), glm::mat4(1.0f));
    plane.size.setSize(2.0, 1.0, true);
    expectMatrixNear(plane.getPlacementTransform().localMatrix.getMatrix(),
                     glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 1.0f, 1.0f)));
    plane.anchor.setPoint({0.0f, 0.0f}, true);
    expectMatrixNear(
        plane.getPlacementTransform().localMatrix.getMatrix(),
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.5f)), glm::vec3(2.0f, 1.0f, 1.0f)));
}

TEST_F(NodeGenerators, APlanesGridPointsRunColumnByColumnAcrossItsSize)
{
    struct Case
    {
        int columns;
        int rows;
        std::vector<std::pair<glm::vec3, const char*>> points;
    };
    const Case cases[] = {
        {1, 5, {}},
        {5, 1, {}},
        {2,
         2,
         {{{-0.5f, 0.0f, -0.5f}, "Point 0, 0"},
          {{-0.5f, 0.0f, 0.5f}, "Point 0, 1"},
          {{0.5f, 0.0f, -0.5f}, "Point 1, 0"},
          {{0.5f, 0.0f, 0.5f}, "Point 1, 1"}}},
        {3,
         2,
         {{{-0.5f, 0.0f, -0.5f}, "Point 0, 0"},
          {{-0.5f, 0.0f, 0.5f}, "Point 0, 1"},
          {{0.0f, 0.0f, -0.5f}, "Point 1, 0"},
          {{0.0f, 0.0f, 0.5f}, "Point 1, 1"},
          {{0.5f, 0.0f, -0.5f}, "Point 2, 0"},
          {{0.5f, 0.0f, 0.5f}, "Point 2, 1"}}},
    };
    kavel::PlaneNodeGenerator plane;
    EXPECT_TRUE(plane.hasGridPoints());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.columns) + " x " + juce::String(c.rows));
        const auto points = plane.getGridPoints(c.columns, c.rows);
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ(points[i].name, c.points[i].second);
            EXPECT_NEAR(points[i].position.x, c.points[i].first.x, 1e-6f) << i;
            EXPECT_EQ(points[i].position.y, 0.0f) << i;
            EXPECT_NEAR(points[i].position.z, c.points[i].first.z, 1e-6f) << i;
        }
    }
    ChainTestGenerator plain;
    EXPECT_FALSE(plain.hasGridPoints());
    EXPECT_TRUE(plain.getGridPoints(2, 2).empty());
}

TEST_F(NodeGenerators, AnOlderPlanesThreeDimensionalAnchorBecomesItsFractionsWarningOnlyWhenItLeftThePlane)
{
    struct Case
    {
        const char* text;
        glm::vec2 anchor;
        int warnings;
    };
    const Case cases[] = {
        {"'PlaneNodeGenerator {anchor = {x = 0, y = 0.3, z = 0}}", {0.5f, 0.5f}, 1},
        {"'PlaneNodeGenerator {anchor = {x = 0, y = 0.00005, z = 0}}", {0.5f, 0.5f}, 0},
        {"'PlaneNodeGenerator {anchor = {x = -0.5, y = 0, z = 0.25}}", {0.0f, 0.75f}, 0},
        {"'PlaneNodeGenerator #1 {anchor = {x = 0.2, y = 0.7}}", {0.2f, 0.7f}, 0},
    };
    const juce::String warning = "anchor 3d is no more supported with plane (use anchor of placement 3d instead)";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        qix::testing::RecordingContext recorder;
        const qix::StatePtr state = qix::State::parse(recorder.context, c.text, "plane");
        ASSERT_NE(state, nullptr);
        kavel::PlaneNodeGenerator plane;
        plane.label.setValue("plane", false);
        EXPECT_TRUE(plane.loadFromState(recorder.context, *state));
        EXPECT_NEAR(plane.anchor.getPoint().x, c.anchor.x, 1e-6f);
        EXPECT_NEAR(plane.anchor.getPoint().y, c.anchor.y, 1e-6f);
        ASSERT_EQ(static_cast<int>(recorder.recording.warnings.size()), c.warnings);
        if (c.warnings == 1)
        {
            EXPECT_TRUE(recorder.recording.warnings[0].startsWith(warning)) << recorder.recording.warnings[0];
            EXPECT_TRUE(recorder.recording.warnings[0].contains(plane.getPath() + " -> anchor"))
                << recorder.recording.warnings[0];
        }
    }
}

TEST_F(NodeGenerators, AStoredLocalPlacementLoadsAsThePlacement)
{
    qix::testing::RecordingContext recorder;
    const qix::StatePtr state = qix::State::parse(
        recorder.context,
        "'PlaneNodeGenerator #1 {localPlacement = => 'PositionOrientation3dPlacement {position = {x = 1, y = 2, z = "
        "3}}}",
        "plane");
    ASSERT_NE(state, nullptr);
    kavel::PlaneNodeGenerator plane;
    EXPECT_TRUE(plane.loadFromState(recorder.context, *state));
    ASSERT_NE(plane.placement.get(), nullptr);
    EXPECT_EQ(plane.placement.get()->getPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(recorder.recording.warnings.empty());
}

TEST_F(NodeGenerators, APlaneGeneratorExposesItsGeometrysEightMembersAfterItsOwnAndEditsThemInTheGeometry)
{
    qix::Class* planeClass = qix::findClass("PlaneNodeGenerator");
    ASSERT_NE(planeClass, nullptr);
    const sdktest::MemberRow rows[] = {
        {"anchor", "Canvas2dPosition"},
        {"size", "Size2d(PositiveMeters)"},
        {"positions", "OwnedPointer(Vector3Buffer)", true},
        {"texCoords", "OwnedPointer(Vector2Buffer)", true},
        {"samplingTriangles", "UInt32Buffer", true},
        {"vertexToPositionIndices", "UInt32Buffer", true},
        {"precision", "Precision2d"},
        {"widthSlice", "Interval(Percentage)"},
        {"heightSlice", "Interval(Percentage)"},
        {"wireframe", "Wireframe"},
    };
    sdktest::expectMemberRows(planeClass, rows, planeClass->getBaseClass()->getNumVariables());

    const qix::Ref<qix::Object> made(planeClass->createObject());
    auto* plane = qix::Object::castTo<kavel::PlaneNodeGenerator>(made.get());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->anchor.getPoint(), glm::vec2(0.5f, 0.5f));
    EXPECT_DOUBLE_EQ(plane->size.getWidthValue(), 1.0);
    EXPECT_DOUBLE_EQ(plane->size.getHeightValue(), 1.0);
    EXPECT_TRUE(plane->size.linked.getValue());

    auto* precision = qix::Object::castTo<kavel::Precision2d>(plane->getVariableByName("precision"));
    ASSERT_NE(precision, nullptr);
    auto* geometry = qix::Object::castTo<kavel::PlaneGeometry>(plane->getGeometryObject(false));
    ASSERT_NE(geometry, nullptr) << "reading a copied member makes the geometry";
    EXPECT_EQ(precision, &geometry->precision);
    EXPECT_EQ(precision->x.getValue(), 10);
    EXPECT_EQ(precision->y.getValue(), 10);
    EXPECT_EQ(geometry->getNumTriangles(), 200u);

    const uint64_t generatorChanges = plane->getNumChanges();
    precision->x.setValue(20, true);
    EXPECT_EQ(geometry->precision.x.getValue(), 20);
    EXPECT_EQ(geometry->precision.y.getValue(), 20) << "a uniform precision";
    EXPECT_EQ(geometry->getNumTriangles(), 800u) << "the geometry is built again";
    EXPECT_GT(plane->getNumChanges(), generatorChanges) << "the edit reaches the generator";

    // Saved and loaded with the generator's own members.
    plane->anchor.setPoint({0.25f, 1.0f}, true);
    plane->size.setSize(3.0, 2.0, true);
    geometry->wireframe.setValue(kavel::Wireframe::onlyOnU);
    const qix::StatePtr saved = plane->exportToState(false);
    qix::testing::RecordingContext recorder;
    kavel::PlaneNodeGenerator loaded;
    ASSERT_TRUE(loaded.loadFromState(recorder.context, *saved));
    EXPECT_EQ(loaded.anchor.getPoint(), glm::vec2(0.25f, 1.0f));
    EXPECT_DOUBLE_EQ(loaded.size.getWidthValue(), 3.0);
    EXPECT_DOUBLE_EQ(loaded.size.getHeightValue(), 2.0);
    auto* loadedGeometry = qix::Object::castTo<kavel::PlaneGeometry>(loaded.getGeometryObject(false));
    ASSERT_NE(loadedGeometry, nullptr);
    EXPECT_EQ(loadedGeometry->precision.x.getValue(), 20);
    EXPECT_EQ(loadedGeometry->precision.y.getValue(), 20);
    EXPECT_EQ(loadedGeometry->wireframe.getValue(), 1);
    EXPECT_TRUE(recorder.recording.errors.empty());
}

TEST_F(NodeGenerators, OffTheRenderingThreadTheGeometryIsThePlacedBaseWithoutModifiersAndNoRendererIsMade)
{
    auto* generator = new ChainTestGenerator();
    juce::StringArray ran;
    auto* modifier = new ChainTestModifier();
    modifier->label.setValue("a", false);
    modifier->ran = &ran;
    generator->modifiers.append(modifier, false);

    generatortest::PlainTestService plain;
    program->addService(&plain);
    qix::Integer configuration(0);
    ASSERT_TRUE(plain.start(&configuration));
    std::atomic<bool> done{false};
    std::atomic<bool> renderingThere{true};
    kavel::Geometry* answered = nullptr;
    plain.runOnServiceThread([&] {
        renderingThere = kavel::isRenderingServiceThread();
        answered = generator->getGeometry();
        done = true;
    });
    EXPECT_TRUE(servicetest::eventually([&] { return done.load(); }));
    plain.stop(10000);
    program->removeService(&plain);
    EXPECT_FALSE(renderingThere.load());
    EXPECT_EQ(answered, &generator->getPlacementTransform());
    EXPECT_EQ(generator->getPlacementTransform().geometry.get(), &generator->base);
    EXPECT_EQ(generator->getCachedRenderer(), nullptr);
    EXPECT_TRUE(ran.isEmpty());

    // On the rendering thread, loaded: the whole chain, through the renderer it keeps.
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    setRootGenerator(generator);
    ASSERT_NE(generator->getCachedRenderer(), nullptr);
    ran.clear();
    EXPECT_EQ(generator->getGeometry(), &modifier->output);
    EXPECT_EQ(ran, juce::StringArray{"a"});
    glm::mat4 world(2.0f);
    EXPECT_EQ(generator->getGeometry(world), &modifier->output);
    expectMatrixNear(world, glm::mat4(1.0f));
}

TEST_F(NodeGenerators, PreloadKeepsARendererAndValidatesTheGeometryAndUnloadLetsBothGo)
{
    auto* generator = new ChainTestGenerator();
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->setPosition({0.0f, 4.0f, 0.0f});
    generator->placement.set(placement, false);
    EXPECT_EQ(generator->getCachedRenderer(), nullptr);
    setRootGenerator(generator);
    EXPECT_NE(generator->getCachedRenderer(), nullptr);
    EXPECT_EQ(generator->base.validated, 1);
    expectMatrixNear(generator->getPlacementTransform().localMatrix.getMatrix(),
                     glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 4.0f, 0.0f)));
    // Placed anew while active: the local matrix follows.
    generator->placement.get()->setPosition({1.0f, 0.0f, 0.0f});
    expectMatrixNear(generator->getPlacementTransform().localMatrix.getMatrix(),
                     glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f)));

    generator->unload(true);
    EXPECT_EQ(generator->getCachedRenderer(), nullptr);
    EXPECT_EQ(generator->base.released, 1) << "through the placement transform to its source";
}

TEST_F(NodeGenerators, APlanesPreloadBuildsItsPlane)
{
    auto* plane = setRootGenerator(new kavel::PlaneNodeGenerator());
    auto* geometry = qix::Object::castTo<kavel::PlaneGeometry>(plane->getGeometryObject(false));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(plane->getPlacementTransform().geometry.get(), geometry);
    EXPECT_NE(geometry->positions.get(), nullptr) << "its buffers were made at preload";
}

TEST_F(NodeGenerators, ThePlacementShowsOnlyInANestedGeneratorAndItsHelpersFollowTheModifiers)
{
    struct Case
    {
        const char* name;
        int holder; // 0 none, 1 a node, 2 another generator
        bool visible;
        const char* helpers;
    };
    const Case cases[] = {
        {"alone", 0, false, "a g"},
        {"in a node", 1, false, "a g"},
        {"in another generator", 2, true, "a p g"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* generator = new ChainTestGenerator();
        generator->label.setValue("g", false);
        auto* placement = new kavel::PositionOrientation3dPlacement();
        placement->label.setValue("p", false);
        generator->placement.set(placement, false);
        for (auto [label, activation] :
             {std::pair{"a", qix::ActivationState::active}, std::pair{"b", qix::ActivationState::inactive}})
        {
            auto* modifier = new ChainTestModifier();
            modifier->label.setValue(label, false);
            modifier->activation.setValue(activation);
            generator->modifiers.append(modifier, false);
        }
        qix::Ref<kavel::Node> node(new kavel::Node());
        ChainTestGenerator outer;
        qix::Ref<kavel::NodeGenerator> alone;
        if (c.holder == 1)
            node->generator.set(generator, false);
        else if (c.holder == 2)
            outer.inner.set(generator, false);
        else
            alone = generator;
        EXPECT_EQ(generator->isVariableVisible(&generator->placement), c.visible);
        EXPECT_TRUE(generator->isVariableVisible(&generator->modifiers));
        generatortest::HelperLabelsRenderer renderer;
        generator->addHelpers(renderer);
        EXPECT_EQ(renderer.labels.joinIntoString(" "), c.helpers);
    }
}

TEST_F(NodeGenerators, AGeneratorIsPickedAsItsNodeAndConvertsFromAnotherTakingItsModifiers)
{
    qix::Ref<kavel::Node> node(new kavel::Node());
    auto* inNode = new ChainTestGenerator();
    node->generator.set(inNode, false);
    EXPECT_EQ(inNode->getPickedObject(), node.get());
    ChainTestGenerator alone;
    EXPECT_EQ(alone.getPickedObject(), &alone);
    ChainTestGenerator outer;
    auto* nested = new ChainTestGenerator();
    outer.inner.set(nested, false);
    EXPECT_EQ(nested->getPickedObject(), nested) << "a generator holding it is no node";

    ChainTestGenerator source;
    auto* first = new ChainTestModifier();
    auto* second = new ChainTestModifier();
    source.modifiers.append(first, false);
    source.modifiers.append(second, false);
    kavel::PlaneNodeGenerator plane;
    EXPECT_TRUE(plane.canConvertFrom(source));
    EXPECT_FALSE(plane.canConvertFrom(*node));
    plane.convertFrom(source);
    ASSERT_EQ(plane.modifiers.size(), 2);
    EXPECT_EQ(plane.modifiers.getElement(0), first);
    EXPECT_EQ(plane.modifiers.getElement(1), second);
}

TEST_F(NodeGenerators, GeneratorsShowTheNodeColourAndAreProfiled)
{
    kavel::PlaneNodeGenerator plane;
    kavel::OwnedNodeGenerator owned;
    for (const kavel::NodeGenerator* generator :
         {static_cast<const kavel::NodeGenerator*>(&plane), static_cast<const kavel::NodeGenerator*>(&owned)})
    {
        EXPECT_EQ(generator->getTypeColour(), 0xFFF1C355u);
        EXPECT_TRUE(generator->isProfiled());
    }
    kavel::DummyGraphicsRenderer renderer;
    EXPECT_EQ(owned.createGeometry(renderer), &owned.geometry);
    EXPECT_EQ(owned.computeGeometry(renderer), &owned.getPlacementTransform());
    EXPECT_EQ(owned.getPlacementTransform().geometry.get(), &owned.geometry);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
