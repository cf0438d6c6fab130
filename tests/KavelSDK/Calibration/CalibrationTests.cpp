// The calibration registry, point calibration elements (their world
// positions, also under a placements snapshot, their helper and their
// activation) and placements snapshots: capture, comparison, restore as one
// undo step, and entries of deleted elements dropping out.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Stage/StageTestSupport.h"
#include "qix/DeclarationTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Calibration/PlacementsState.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageVisitors.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/state/History.h>
#include <qix/state/TransactionBuilder.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::PlacementsState;
using kavel::PointCalibrationElement;
using stagetest::StageTestElement;
using stagetest::StageTestStatePlacement;

const sdktest::CatalogueRow calibrationRows[] = {
    {"CalibrationStageElement", "StageElement", true},
    {"PointCalibrationElement", "CalibrationStageElement", false},
    {"PlacementsState", "Map({key = WeakPointer(Element), value = Object})", false}};

class CalibrationRegistry : public stagetest::StageRootTest
{
};

TEST_F(CalibrationRegistry, TheCalibrationRowsComeInOrderWithTheirBases)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Calibration");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Calibration");
    sdktest::expectCatalogueRows(*library, calibrationRows);
    EXPECT_EQ(qix::findClass("CalibrationStageElement"), kavel::CalibrationStageElement::getStaticClass());
    EXPECT_EQ(qix::findClass("PointCalibrationElement"), PointCalibrationElement::getStaticClass());
    EXPECT_EQ(qix::findClass("PlacementsState"), PlacementsState::getStaticClass());

    const int stageElement = qix::findClass("StageElement")->getNumVariables();
    EXPECT_EQ(qix::findClass("CalibrationStageElement")->getNumVariables(), stageElement);
    const sdktest::MemberRow pointMembers[] = {{"position", "Position3d"}, {"positionInMeters", "Position3d"}};
    sdktest::expectMemberRows(qix::findClass("PointCalibrationElement"), pointMembers, stageElement);
    const sdktest::ClassAttributeRow attributes[] = {{"PointCalibrationElement", "mainValue", "\"position\""},
                                                     {"PointCalibrationElement", "creatableInteractively", "False"}};
    sdktest::expectClassAttributes(attributes);
    EXPECT_EQ(sdktest::presetKeys("CalibrationStageElement").joinIntoString(" "), "point calibrationPattern");

    // The stage element class test takes the calibration classes.
    for (const char* name : {"CalibrationStageElement", "PointCalibrationElement"})
        EXPECT_TRUE(qix::findClass(name)->inheritsFrom(kavel::StageElement::getStaticClass())) << name;
    const qix::Ref<PointCalibrationElement> point(new PointCalibrationElement({1.0f, 2.0f, 3.0f}, "corner"));
    EXPECT_NE(qix::Object::castTo<kavel::StageElement>(point.get()), nullptr);
    EXPECT_EQ(point->position.getVector(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(point->label.getValue(), "corner");
    EXPECT_TRUE(point->isTransactionUnit());
    ASSERT_NE(point->getPlacement(), nullptr);
    EXPECT_EQ(point->getPlacement()->getClass()->getName(), "PositionOrientation3dPlacement");
    std::vector<kavel::StageElement*> visited;
    kavel::EnumerateActiveElementsVisitor<kavel::StageElement> visitor(visited);
    point->accept(visitor);
    EXPECT_EQ(visited.size(), 1u) << "its category is the stage element's";

    // A point owns its placement: two points hold two placements, never equal pointers.
    declarationtest::expectEveryClassMatchesItsDeclaration(*library, {"PointCalibrationElement"});
}

TEST_F(CalibrationRegistry, TeardownGoesInReverseAndClearsTheAccessors)
{
    const juce::StringArray names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });
    sdktest::expectDeinitialisedInReverse(names, calibrationRows);
    EXPECT_EQ(kavel::CalibrationStageElement::getStaticClass(), nullptr);
    EXPECT_EQ(PointCalibrationElement::getStaticClass(), nullptr);
    EXPECT_EQ(PlacementsState::getStaticClass(), nullptr);
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
}

StageTestStatePlacement* statePlacement(kavel::StageElement& element, const glm::vec3& state)
{
    auto* placement = new StageTestStatePlacement();
    placement->state.setVector(state, false);
    element.placement.set(placement, false);
    return placement;
}

glm::vec3 stateOf(const kavel::StageElement& element)
{
    return static_cast<const StageTestStatePlacement*>(element.getPlacement())->state.getVector();
}

// Points on a stage live in the test's element space.
class CalibrationPoints : public elementtest::ElementTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new stagetest::StageTestClasses(); }

    void TearDown() override
    {
        task->space.clearRootElement();
        ElementTest::TearDown();
    }

    kavel::RootStageNode* start()
    {
        root = stagetest::make<kavel::RootStageNode>("RootStageNode");
        auto* holder = new elementtest::TestElement();
        holder->children.append(root, false);
        setRoot(holder);
        return root;
    }

    kavel::RootStageNode* root = nullptr;
};

TEST_F(CalibrationPoints, APointIsWhereTheStageElementAboveItPutsIt)
{
    start();
    auto* surface = stagetest::placed<stagetest::StageTestSurface>("StageTestSurface", "surface", {0.0f, 0.0f, 5.0f});
    root->elements.append(surface, true);
    auto* onSurface = new PointCalibrationElement(glm::vec3(1.0f, 0.0f, 0.0f));
    surface->calibrationElements.append(onSurface, true);
    kavel::updateStageWorldMatrices(*root);
    // A point in a plain holder, with no stage element above it.
    auto* holder = new elementtest::TestElement();
    auto* loose = new PointCalibrationElement(glm::vec3(1.0f, 2.0f, 3.0f));
    holder->children.append(loose, false);
    const qix::Ref<elementtest::TestElement> held(holder);
    struct Case
    {
        const char* what;
        const PointCalibrationElement* point;
        glm::vec3 expected;
    };
    const Case cases[] = {{"on a surface at z 5", onSurface, {1.0f, 0.0f, 5.0f}},
                          {"without a stage element above", loose, {1.0f, 2.0f, 3.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.point->getWorldPosition(), c.expected);
    }
    EXPECT_EQ(onSurface->getParentWorldMatrix(), surface->worldMatrix.getMatrix());
    EXPECT_EQ(loose->getParentWorldMatrix(), glm::mat4(1.0f));
}

TEST_F(CalibrationPoints, UnderASnapshotEachPlacementGivesTheMatrixOfItsStoredState)
{
    start();
    auto* node = stagetest::make<kavel::StageNode>("StageNode");
    statePlacement(*node, {1.0f, 0.0f, 0.0f});
    root->elements.append(node, true);
    // Placed without a member "state".
    auto* element = stagetest::placed<stagetest::StageTestSurface>("StageTestSurface", "e", {0.0f, 3.0f, 0.0f});
    node->elements.append(element, true);
    auto* point = new PointCalibrationElement(glm::vec3(0.0f, 0.0f, 1.0f));
    element->calibrationElements.append(point, true);
    kavel::updateStageWorldMatrices(*root);
    EXPECT_EQ(point->getWorldPosition(), glm::vec3(1.0f, 3.0f, 1.0f));

    const qix::Ref<PlacementsState> snapshot(new PlacementsState());
    // Empty: the node's placement for no state, the element's current one.
    EXPECT_EQ(point->getWorldPositionForPlacements(*snapshot), glm::vec3(0.0f, 3.0f, 1.0f));
    snapshot->capture(point);
    ASSERT_EQ(snapshot->getNumElements(), 1u) << "only the node's placement has a state";
    EXPECT_EQ(snapshot->getKey(0), node);
    static_cast<StageTestStatePlacement*>(node->getPlacement())->state.setVector({7.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(point->getWorldPositionForPlacements(*snapshot), glm::vec3(1.0f, 3.0f, 1.0f));
}

TEST_F(CalibrationPoints, TheHelperIsOnePointInTheColourLabelWhenSelected)
{
    start();
    struct Case
    {
        const char* what;
        bool selected;
        bool coloured;
        bool canBegin;
        const char* calls;
    };
    const Case cases[] = {{"selected", true, false, true, "begin 1 1 1 1 | point (1,2,3) 7 | end"},
                          {"selected, coloured", true, true, true, "begin 1 0 0 1 | point (1,2,3) 7 | end"},
                          {"not selected", false, true, true, ""},
                          {"the colour draw refused", true, false, false, "begin 1 1 1 1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<PointCalibrationElement> point(new PointCalibrationElement({1.0f, 2.0f, 3.0f}));
        if (c.coloured)
            point->colorLabel.setRGB(1.0, 0.0, 0.0);
        typetest::RecordingRenderer renderer;
        renderer.canBegin = c.canBegin;
        point->renderBuiltinHelpers(renderer, c.selected);
        EXPECT_EQ(renderer.calls.joinIntoString(" | "), c.calls);
    }
}

TEST_F(CalibrationPoints, ActivationSignalsAChangeOfThePosition)
{
    start();
    auto* surface = stagetest::placed<stagetest::StageTestSurface>("StageTestSurface", "surface", {});
    root->elements.append(surface, true);
    auto* point = new PointCalibrationElement(glm::vec3(1.0f, 0.0f, 0.0f));
    surface->calibrationElements.append(point, true);
    const uint64_t before = point->position.getNumChanges();
    EXPECT_TRUE(point->onActivate());
    EXPECT_GT(point->position.getNumChanges(), before);
    EXPECT_EQ(point->position.getVector(), glm::vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(CalibrationPoints, ADeletedElementsEntryGoesAtTheNextAccess)
{
    start();
    auto* node = stagetest::make<kavel::StageNode>("StageNode");
    statePlacement(*node, {1.0f, 0.0f, 0.0f});
    root->elements.append(node, true);
    auto* first = stagetest::make<StageTestElement>("StageTestElement");
    statePlacement(*first, {0.0f, 1.0f, 0.0f});
    node->elements.append(first, true);
    auto* second = stagetest::make<StageTestElement>("StageTestElement");
    statePlacement(*second, {0.0f, 2.0f, 0.0f});
    node->elements.append(second, true);

    const qix::Ref<PlacementsState> snapshot(new PlacementsState());
    snapshot->capture(first);
    snapshot->capture(second);
    ASSERT_EQ(snapshot->getNumElements(), 3u);
    node->elements.remove(second, true);
    EXPECT_EQ(snapshot->getNumElements(), 2u);
    EXPECT_EQ(snapshot->getKey(0), first);
    EXPECT_EQ(snapshot->getKey(1), node);
    EXPECT_TRUE(snapshot->matchesCurrentPlacements());
}

// A stage as the root of a document space with a history: edits are
// recorded and undone.
class CalibrationEditingModules : public qix::Library
{
public:
    CalibrationEditingModules()
    {
        addSubLibrary(new stagetest::StageTestClasses());
        addSubLibrary(graphics::createGraphicsLibrary());
        addSubLibrary(kavel::createKavelSDKLibrary());
    }
    juce::String getName() const override { return "CalibrationEditing"; }
};

class PlacementSnapshots : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override { return new CalibrationEditingModules(); }
    qix::Object* createRootObject() override
    {
        root = make<kavel::RootStageNode>("RootStageNode");
        node = make<kavel::StageNode>("StageNode");
        statePlacement(*node, {1.0f, 0.0f, 0.0f});
        root->elements.append(node, false);
        first = make<StageTestElement>("StageTestElement");
        statePlacement(*first, {0.0f, 1.0f, 0.0f});
        node->elements.append(first, false);
        second = make<StageTestElement>("StageTestElement");
        statePlacement(*second, {0.0f, 2.0f, 0.0f});
        node->elements.append(second, false);
        // Placed without a member "state": nothing to capture.
        plain = make<StageTestElement>("StageTestElement");
        root->elements.append(plain, false);
        return root;
    }

    static void move(kavel::StageElement& element, const glm::vec3& state)
    {
        auto* placement = static_cast<StageTestStatePlacement*>(element.getPlacement());
        qix::ScopedTransaction transaction("Move", &placement->state);
        placement->state.setVector(state, true);
    }

    kavel::RootStageNode* root = nullptr;
    kavel::StageNode* node = nullptr;
    StageTestElement* first = nullptr;
    StageTestElement* second = nullptr;
    StageTestElement* plain = nullptr;
};

TEST_F(PlacementSnapshots, ACaptureTakesTheElementAndItsAncestorsUpToOneAlreadyTaken)
{
    const qix::Ref<PlacementsState> snapshot(new PlacementsState());
    snapshot->capture(first);
    ASSERT_EQ(snapshot->getNumElements(), 2u);
    EXPECT_EQ(snapshot->getKey(0), first);
    EXPECT_EQ(snapshot->getKey(1), node);
    EXPECT_NE(snapshot->getValue(0), first->getPlacement()->getStateVariable()) << "a copy";
    EXPECT_EQ(static_cast<kavel::Position3d*>(snapshot->getValue(0))->getVector(), glm::vec3(0.0f, 1.0f, 0.0f));

    // The second element stops at the node, whose stored state stays.
    move(*node, {4.0f, 0.0f, 0.0f});
    snapshot->capture(second);
    ASSERT_EQ(snapshot->getNumElements(), 3u);
    EXPECT_EQ(snapshot->getKey(2), second);
    EXPECT_EQ(static_cast<kavel::Position3d*>(snapshot->find(node))->getVector(), glm::vec3(1.0f, 0.0f, 0.0f));
    snapshot->capture(plain);
    EXPECT_EQ(snapshot->getNumElements(), 3u);
}

TEST_F(PlacementSnapshots, ARestoreBringsThePlacementsBackAsOneUndoStep)
{
    const qix::Ref<PlacementsState> snapshot(new PlacementsState());
    snapshot->capture(first);
    snapshot->capture(second);
    EXPECT_TRUE(snapshot->matchesCurrentPlacements());
    move(*first, {0.0f, 9.0f, 0.0f});
    EXPECT_FALSE(snapshot->matchesCurrentPlacements());
    move(*node, {8.0f, 0.0f, 0.0f});

    const int steps = numSteps();
    snapshot->restore();
    EXPECT_TRUE(snapshot->matchesCurrentPlacements());
    EXPECT_EQ(stateOf(*first), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(stateOf(*node), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(node->getPlacement()->getMatrix(), stagetest::translation({1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Load state " + snapshot->getFriendlyName());

    history->undo();
    EXPECT_EQ(stateOf(*first), glm::vec3(0.0f, 9.0f, 0.0f));
    EXPECT_EQ(stateOf(*node), glm::vec3(8.0f, 0.0f, 0.0f));
    EXPECT_FALSE(snapshot->matchesCurrentPlacements());
}

TEST_F(PlacementSnapshots, AnElementThatLostItsPlacementComparesAsDifferent)
{
    const qix::Ref<PlacementsState> snapshot(new PlacementsState());
    snapshot->capture(second);
    ASSERT_TRUE(snapshot->matchesCurrentPlacements());
    {
        qix::ScopedTransaction transaction("Remove placement", &second->placement);
        second->placement.set(nullptr, true);
    }
    EXPECT_FALSE(snapshot->matchesCurrentPlacements());
    // The restore leaves the element as it is and puts the others back.
    move(*node, {3.0f, 0.0f, 0.0f});
    snapshot->restore();
    EXPECT_EQ(second->getPlacement(), nullptr);
    EXPECT_EQ(stateOf(*node), glm::vec3(1.0f, 0.0f, 0.0f));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
