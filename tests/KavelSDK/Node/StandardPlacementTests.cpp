#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Node/NodeTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Node/KavelSDKNodeLibrary.h>
#include <KavelSDK/Node/Placed3dElement.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Node/PositionTargetRoll3dPlacement.h>
#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>
#include <KavelSDK/Type/VectorMath.h>

#include <glm/ext/scalar_constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::PositionOrientation3dPlacement;
using kavel::PositionOrientationSize3dPlacement;
using kavel::PositionTargetRoll3dPlacement;
using kavel::TargetOrientationDistance3dPlacement;
constexpr float halfPi = glm::half_pi<float>();

// A placed element of the kind later modules declare, with a list of parts
// that may own placed elements in turn.
class TestPlacedElement : public kavel::Placed3dElement
{
public:
    qix::OwnedVector<kavel::Element> parts;

    QIX_CLASS(TestPlacedElement, Placed3dElement, .members = {{QIX_MEMBER(parts)}})
};

class StandardPlacementTestLibrary : public qix::Library
{
public:
    StandardPlacementTestLibrary() { declare<TestPlacedElement>(); }
    juce::String getName() const override { return "StandardPlacementTest"; }
};

// Counts the changes the space is told of for one object and its members.
struct PlacementChangeCounter : qix::ObjectSpaceView
{
    const qix::Object* watched = nullptr;
    int changes = 0;

    void objectCreated(qix::Object*) override {}
    void objectChanged(qix::Object* object) override
    {
        for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
            if (o == watched)
            {
                ++changes;
                return;
            }
    }
};

// The element tests' rendering thread and local space, with the node module.
class StandardPlacements : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new StandardPlacementTestLibrary()); }

    void SetUp() override { ElementTest::SetUp(); }

    // The placement made by its class, as a document would make it, living
    // as the root of the task's space.
    template <class T>
    T* makeLive(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        if (c == nullptr)
            return nullptr;
        auto* made = qix::Object::castTo<T>(c->createObject());
        EXPECT_NE(made, nullptr) << className;
        EXPECT_TRUE(task->space.setRootElement(made, nullptr, true)) << className;
        return made;
    }
};

void expectNearVector(const glm::vec3& actual, const glm::vec3& expected, const juce::String& what,
                      float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}

void expectNearMatrix(const glm::mat4& actual, const glm::mat4& expected, const juce::String& what,
                      float tolerance = 1e-5f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << what << " [" << c << "][" << r << "]";
}

glm::vec3 transformPoint(const glm::mat4& m, const glm::vec3& p)
{
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

glm::vec3 transformDirection(const glm::mat4& m, const glm::vec3& d)
{
    return glm::vec3(m * glm::vec4(d, 0.0f));
}

using kavel::isFiniteMatrix;

glm::mat4 rotationAboutY(float angle)
{
    return glm::rotate(glm::mat4(1.0f), angle, {0.0f, 1.0f, 0.0f});
}

glm::mat4 rotationAboutX(float angle)
{
    return glm::rotate(glm::mat4(1.0f), angle, {1.0f, 0.0f, 0.0f});
}

struct PointCase
{
    const char* what;
    std::function<kavel::Placement3d*()> make;
    glm::vec3 local;
    glm::vec3 expected;
};

TEST_F(StandardPlacements, EachPlacementMapsPointsAsItsParametersSay)
{
    const PointCase cases[] = {
        {"position-orientation looking along -z turned a quarter about y",
         [] {
             auto* p = new PositionOrientation3dPlacement();
             p->position.setValues(1.0, 2.0, 3.0);
             p->orientation.y.setValue(halfPi, true);
             return p;
         },
         {0.0f, 0.0f, -1.0f},
         {0.0f, 2.0f, 3.0f}},
        {"position-orientation-size turning and scaling about the anchor",
         [] {
             auto* p = new PositionOrientationSize3dPlacement();
             p->position.setValues(4.0, 5.0, 6.0);
             p->orientation.z.setValue(0.7, true);
             p->size.setSize(2.0, 1.0, 1.0);
             p->anchor.setValues(1.0, 0.0, 0.0);
             return p;
         },
         {1.0f, 0.0f, 0.0f},
         {4.0f, 5.0f, 6.0f}},
        {"position-orientation-size scaling x by 2",
         [] {
             auto* p = new PositionOrientationSize3dPlacement();
             p->size.linked.setValue(false, true);
             p->size.setSize(2.0, 1.0, 1.0);
             return p;
         },
         {1.0f, 1.0f, 0.0f},
         {2.0f, 1.0f, 0.0f}},
        {"position-target-roll facing +x",
         [] {
             auto* p = new PositionTargetRoll3dPlacement();
             p->target.setValues(1.0, 0.0, 0.0);
             return p;
         },
         {0.0f, 0.0f, -1.0f},
         {1.0f, 0.0f, 0.0f}},
        {"position-target-roll from elsewhere, rolled: still facing the target",
         [] {
             auto* p = new PositionTargetRoll3dPlacement();
             p->position.setValues(1.0, 1.0, 1.0);
             p->target.setValues(-2.0, 5.0, 1.0);
             p->roll.setValue(0.4, true);
             return p;
         },
         {0.0f, 0.0f, -5.0f},
         {-2.0f, 5.0f, 1.0f}},
        {"target-orientation-distance at 3.5",
         [] {
             auto* p = new TargetOrientationDistance3dPlacement();
             p->distance.setValue(3.5, true);
             return p;
         },
         {0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 3.5f}},
        {"target-orientation-distance looks at its target",
         [] {
             auto* p = new TargetOrientationDistance3dPlacement();
             p->target.setValues(1.0, 2.0, 3.0);
             p->orientation.x.setValue(0.3, true);
             p->orientation.y.setValue(-1.1, true);
             p->distance.setValue(2.0, true);
             return p;
         },
         {0.0f, 0.0f, -2.0f},
         {1.0f, 2.0f, 3.0f}},
    };
    for (const auto& c : cases)
    {
        qix::Ref<kavel::Placement3d> placement(c.make());
        expectNearVector(transformPoint(placement->getMatrix(), c.local), c.expected, c.what);
    }
}

TEST_F(StandardPlacements, PositionTargetRollTakesYawThenPitchThenRoll)
{
    struct AngleCase
    {
        const char* what;
        glm::vec3 target;
        double roll;
        glm::mat4 rotation;
    };
    const AngleCase cases[] = {
        {"target (1, 0, 0): yaw -pi/2", {1.0f, 0.0f, 0.0f}, 0.0, rotationAboutY(-halfPi)},
        {"target (-1, 0, 0): yaw pi/2", {-1.0f, 0.0f, 0.0f}, 0.0, rotationAboutY(halfPi)},
        {"target (0, 1, -1): pitch pi/4", {0.0f, 1.0f, -1.0f}, 0.0, rotationAboutX(halfPi / 2.0f)},
        {"target (0, -1, -1): pitch -pi/4", {0.0f, -1.0f, -1.0f}, 0.0, rotationAboutX(-halfPi / 2.0f)},
        {"behind: yaw pi", {0.0f, 0.0f, 1.0f}, 0.0, rotationAboutY(glm::pi<float>())},
        {"rolled about -z", {0.0f, 0.0f, -4.0f}, 0.5, glm::rotate(glm::mat4(1.0f), 0.5f, {0.0f, 0.0f, 1.0f})},
    };
    for (const auto& c : cases)
    {
        qix::Ref<PositionTargetRoll3dPlacement> p(new PositionTargetRoll3dPlacement());
        p->target.setVector(c.target, true);
        p->roll.setValue(c.roll, true);
        expectNearMatrix(p->getMatrix(), c.rotation, c.what);
    }
}

// Without a yaw the formulas divide by zero: the matrix stays finite.
TEST_F(StandardPlacements, PositionTargetRollWithoutAHorizontalDirectionGivesAFiniteMatrix)
{
    struct DegenerateCase
    {
        const char* what;
        glm::vec3 target;
        glm::vec3 facing;
    };
    const DegenerateCase cases[] = {
        {"straight above", {1.0f, 5.0f, 2.0f}, {0.0f, 1.0f, 0.0f}},
        {"straight below", {1.0f, -5.0f, 2.0f}, {0.0f, -1.0f, 0.0f}},
        {"at the position", {1.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}},
    };
    for (const auto& c : cases)
    {
        qix::Ref<PositionTargetRoll3dPlacement> p(new PositionTargetRoll3dPlacement());
        p->position.setValues(1.0, 1.0, 2.0);
        p->target.setVector(c.target, true);
        const glm::mat4 m = p->getMatrix();
        ASSERT_TRUE(isFiniteMatrix(m)) << c.what;
        expectNearVector(transformDirection(m, {0.0f, 0.0f, -1.0f}), c.facing, c.what);
        expectNearVector(glm::vec3(m[3]), {1.0f, 1.0f, 2.0f}, c.what);
    }
}

struct RoundTripCase
{
    const char* what;
    std::function<kavel::Placement3d*()> make;
};

TEST_F(StandardPlacements, EachPlacementTakesBackItsOwnMatrix)
{
    const RoundTripCase cases[] = {
        {"position-orientation",
         [] {
             auto* p = new PositionOrientation3dPlacement();
             p->position.setValues(1.0, -2.0, 3.0);
             p->orientation.x.setValue(0.2, true);
             p->orientation.y.setValue(-0.5, true);
             p->orientation.z.setValue(1.1, true);
             return p;
         }},
        {"position-orientation in order zyx",
         [] {
             auto* p = new PositionOrientation3dPlacement();
             p->orientation.order.setValue(kavel::EulerAnglesOrder::zyx);
             p->orientation.x.setValue(0.3, true);
             p->orientation.y.setValue(0.4, true);
             p->orientation.z.setValue(-0.6, true);
             return p;
         }},
        {"position-orientation-size",
         [] {
             auto* p = new PositionOrientationSize3dPlacement();
             p->position.setValues(4.0, 0.5, -1.0);
             p->orientation.x.setValue(-0.3, true);
             p->orientation.y.setValue(0.6, true);
             p->orientation.z.setValue(0.2, true);
             p->size.linked.setValue(false, true);
             p->size.setSize(2.0, 0.5, 3.0);
             return p;
         }},
        {"position-target-roll",
         [] {
             auto* p = new PositionTargetRoll3dPlacement();
             p->position.setValues(1.0, 2.0, 3.0);
             p->target.setValues(-3.0, 0.0, 5.0);
             p->roll.setValue(-0.8, true);
             return p;
         }},
        {"target-orientation-distance",
         [] {
             auto* p = new TargetOrientationDistance3dPlacement();
             p->target.setValues(0.5, 0.5, 0.5);
             p->orientation.x.setValue(0.4, true);
             p->orientation.y.setValue(0.9, true);
             p->distance.setValue(6.0, true);
             return p;
         }},
    };
    for (const auto& c : cases)
    {
        qix::Ref<kavel::Placement3d> source(c.make());
        const glm::mat4 m = source->getMatrix();
        // Into a fresh placement of the same class, and into the source itself.
        qix::Ref<kavel::Placement3d> fresh(qix::Object::castTo<kavel::Placement3d>(source->getClass()->createObject()));
        ASSERT_NE(fresh.get(), nullptr) << c.what;
        fresh->setFromMatrix(m);
        expectNearMatrix(fresh->getMatrix(), m, juce::String(c.what) + " into a new one", 1e-4f);
        source->setFromMatrix(m);
        expectNearMatrix(source->getMatrix(), m, juce::String(c.what) + " into itself", 1e-4f);
    }
}

// The matrix's translation column becomes the position, so with an anchor
// the placement moves by the anchor's image.
TEST_F(StandardPlacements, WithAnAnchorSettingFromTheMatrixTakesItsTranslationAsThePosition)
{
    const RoundTripCase cases[] = {
        {"position-orientation", [] { return new PositionOrientation3dPlacement(); }},
        {"position-orientation-size", [] { return new PositionOrientationSize3dPlacement(); }},
        {"target-orientation-distance", [] { return new TargetOrientationDistance3dPlacement(); }},
    };
    for (const auto& c : cases)
    {
        qix::Ref<kavel::Placement3d> p(c.make());
        p->anchor.setValues(1.0, 0.0, 0.0);
        const glm::mat4 m = p->getMatrix();
        ASSERT_NEAR(m[3].x, -1.0f, 1e-5f) << c.what;
        p->setFromMatrix(m);
        // The matrix's translation, moved once more by the turned anchor.
        expectNearVector(p->getPosition(), glm::vec3(m[3]) - glm::vec3(1.0f, 0.0f, 0.0f), c.what);
        EXPECT_GT(glm::length(glm::vec3(p->getMatrix()[3]) - glm::vec3(m[3])), 0.5f) << c.what;
    }
}

TEST_F(StandardPlacements, SetPositionMovesPositionsAndOrbitsButNotAPositionAimedAtATarget)
{
    qix::Ref<PositionOrientation3dPlacement> po(new PositionOrientation3dPlacement());
    po->setPosition({1.0f, 2.0f, 3.0f});
    expectNearVector(po->position.getVector(), {1.0f, 2.0f, 3.0f}, "position-orientation");

    qix::Ref<TargetOrientationDistance3dPlacement> orbit(new TargetOrientationDistance3dPlacement());
    orbit->orientation.y.setValue(0.5, true);
    orbit->distance.setValue(2.0, true);
    orbit->setPosition({5.0f, 0.0f, 0.0f});
    expectNearVector(orbit->getPosition(), {5.0f, 0.0f, 0.0f}, "orbit position");
    EXPECT_NEAR(glm::length(orbit->target.getVector() - orbit->getPosition()), 2.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(orbit->distance.getValue(), 2.0);

    qix::Ref<PositionTargetRoll3dPlacement> aimed(new PositionTargetRoll3dPlacement());
    aimed->position.setValues(1.0, 1.0, 1.0);
    aimed->setPosition({9.0f, 9.0f, 9.0f});
    expectNearVector(aimed->position.getVector(), {1.0f, 1.0f, 1.0f}, "position-target-roll");

    qix::Ref<PositionOrientationSize3dPlacement> sized(new PositionOrientationSize3dPlacement());
    sized->setPosition({9.0f, 9.0f, 9.0f});
    expectNearVector(sized->position.getVector(), {0.0f, 0.0f, 0.0f}, "position-orientation-size");
}

TEST_F(StandardPlacements, TheOrbitsPositionIsBehindItsTargetEvenWithAnAnchor)
{
    qix::Ref<TargetOrientationDistance3dPlacement> orbit(new TargetOrientationDistance3dPlacement());
    orbit->target.setValues(0.0, 1.0, 0.0);
    orbit->distance.setValue(3.0, true);
    orbit->anchor.setValues(0.0, 0.0, 1.0);
    expectNearVector(orbit->getPosition(), {0.0f, 1.0f, 3.0f}, "orbit");
    // The matrix's translation is moved by the anchor; the orbit's position is not.
    expectNearVector(orbit->Placement3d::getPosition(), {0.0f, 1.0f, 2.0f}, "matrix");
}

TEST_F(StandardPlacements, SettingTheDistanceKeepsThePlaceAndMovesTheTargetWithOneChange)
{
    auto* orbit = makeLive<TargetOrientationDistance3dPlacement>("TargetOrientationDistance3dPlacement");
    ASSERT_NE(orbit, nullptr);
    orbit->target.setValues(1.0, 0.0, 0.0);
    orbit->orientation.y.setValue(0.3, true);
    orbit->distance.setValue(2.0, true);
    const glm::vec3 place = orbit->getPosition();
    const glm::vec3 viewing = transformDirection(orbit->getMatrix(), {0.0f, 0.0f, -1.0f});

    auto* counter = new PlacementChangeCounter();
    counter->watched = orbit;
    task->space.addView(counter);
    struct DistanceCase
    {
        double asked;
        double stored;
    };
    for (const DistanceCase c : {DistanceCase{5.0, 5.0}, DistanceCase{-2.0, 0.0}, DistanceCase{0.5, 0.5}})
    {
        counter->changes = 0;
        orbit->setDistance(c.asked);
        EXPECT_EQ(counter->changes, 1) << c.asked;
        EXPECT_DOUBLE_EQ(orbit->distance.getValue(), c.stored);
        expectNearVector(orbit->getPosition(), place, juce::String(c.asked));
        expectNearVector(orbit->target.getVector(), place + static_cast<float>(c.stored) * viewing,
                         juce::String(c.asked));
    }
}

TEST_F(StandardPlacements, AnOrbitSetFromAMatrixKeepsItsPlaceAndNeverStaysAtDistanceZero)
{
    const glm::mat4 m =
        glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}) * rotationAboutY(0.7f) * rotationAboutX(0.3f);
    const glm::vec3 viewing = transformDirection(m, {0.0f, 0.0f, -1.0f});
    for (double distance : {0.0, 4.0})
    {
        qix::Ref<TargetOrientationDistance3dPlacement> orbit(new TargetOrientationDistance3dPlacement());
        orbit->distance.setValue(distance, true);
        orbit->setFromMatrix(m);
        const double expected = distance == 0.0 ? 1.0 : distance;
        EXPECT_DOUBLE_EQ(orbit->distance.getValue(), expected);
        expectNearVector(orbit->getPosition(), {1.0f, 2.0f, 3.0f}, "position");
        expectNearVector(orbit->target.getVector(),
                         glm::vec3(1.0f, 2.0f, 3.0f) + static_cast<float>(expected) * viewing, "target");
    }
}

TEST_F(StandardPlacements, AnAimedPlacementSetFromAMatrixWithoutADirectionKeepsItsTarget)
{
    qix::Ref<PositionTargetRoll3dPlacement> aimed(new PositionTargetRoll3dPlacement());
    aimed->target.setValues(0.0, 0.0, -7.0);
    glm::mat4 flat = glm::translate(glm::mat4(1.0f), {1.0f, 0.0f, 0.0f});
    flat[2] = glm::vec4(0.0f);
    aimed->setFromMatrix(flat);
    expectNearVector(aimed->position.getVector(), {1.0f, 0.0f, 0.0f}, "position");
    expectNearVector(aimed->target.getVector(), {0.0f, 0.0f, -7.0f}, "target");
    EXPECT_TRUE(std::isfinite(aimed->roll.getValue()));
    EXPECT_TRUE(isFiniteMatrix(aimed->getMatrix()));

    // A usable matrix puts the target one metre ahead, whatever its scale.
    aimed->setFromMatrix(glm::scale(rotationAboutY(halfPi), glm::vec3(3.0f)));
    expectNearVector(aimed->target.getVector(), {-1.0f, 0.0f, 0.0f}, "scaled");
}

TEST_F(StandardPlacements, OnlyTranslationRotationAndAxisScaleAreRepresentableBySize)
{
    glm::mat4 skewed(1.0f);
    skewed[1][0] = 0.5f;
    glm::mat4 slightlySkewed(1.0f);
    slightlySkewed[1][0] = 1e-4f;
    glm::mat4 projective = glm::perspective(1.0f, 1.5f, 0.1f, 10.0f);
    glm::mat4 flattened(1.0f);
    flattened[3][3] = 0.0f;
    glm::mat4 slightlyProjective(1.0f);
    slightlyProjective[0][3] = 1e-3f;
    struct RepresentCase
    {
        const char* what;
        glm::mat4 matrix;
        bool representable;
    };
    const RepresentCase cases[] = {
        {"identity", glm::mat4(1.0f), true},
        {"translation, rotation and scale",
         glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}) * rotationAboutX(0.7f) * rotationAboutY(-0.2f)
             * glm::scale(glm::mat4(1.0f), {2.0f, 3.0f, 0.5f}),
         true},
        {"a mirror", glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f}), true},
        {"skewed", skewed, false},
        {"skewed by 1e-4", slightlySkewed, false},
        {"perspective", projective, false},
        {"slightly projective", slightlyProjective, false},
        {"last element zero", flattened, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionOrientationSize3dPlacement::canRepresent(c.matrix), c.representable) << c.what;

    // A representable matrix is reproduced once taken.
    qix::Ref<PositionOrientationSize3dPlacement> p(new PositionOrientationSize3dPlacement());
    p->setFromMatrix(cases[1].matrix);
    expectNearMatrix(p->getMatrix(), cases[1].matrix, "taken", 1e-4f);
    // One that does not decompose leaves the origin, no turn and no scale.
    p->setFromMatrix(flattened);
    expectNearMatrix(p->getMatrix(), glm::mat4(1.0f), "not decomposed");
}

TEST_F(StandardPlacements, APlacedElementIsFoundFromItselfItsPlacementAndItsParts)
{
    auto* placed = qix::Object::castTo<TestPlacedElement>(qix::findClass("TestPlacedElement")->createObject());
    ASSERT_NE(placed, nullptr);
    auto* inner = new TestPlacedElement();
    auto* part = new elementtest::TestElement();
    placed->parts.append(part, false);
    placed->parts.append(inner, false);
    ASSERT_TRUE(task->space.setRootElement(placed, nullptr, true));

    EXPECT_EQ(kavel::findPlaced3dElementAncestor(placed), placed);
    EXPECT_EQ(kavel::findPlaced3dElementAncestor(placed->placement.get()), placed);
    EXPECT_EQ(kavel::findPlaced3dElementAncestor(&placed->placement.get()->anchor), placed);
    EXPECT_EQ(kavel::findPlaced3dElementAncestor(part), placed);
    EXPECT_EQ(kavel::findPlaced3dElementAncestor(inner->placement.get()), inner);
    qix::Ref<PositionOrientation3dPlacement> loose(new PositionOrientation3dPlacement());
    EXPECT_EQ(kavel::findPlaced3dElementAncestor(loose.get()), nullptr);
    EXPECT_EQ(kavel::findPlaced3dElementAncestor(nullptr), nullptr);

    // A new placed element owns a position-orientation-size placement.
    ASSERT_NE(placed->placement.get(), nullptr);
    EXPECT_EQ(placed->placement.get()->getClass()->getName(), "PositionOrientationSize3dPlacement");
    EXPECT_TRUE(placed->placement.get()->isActive());
}

// --- the registry -------------------------------------------------------------------------------

TEST_F(StandardPlacements, TheNodeRegistryDeclaresThePlacementsInItsOrder)
{
    qix::Library* node = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Node");
    ASSERT_NE(node, nullptr);
    // The placements are its first six rows.
    sdktest::expectCatalogueRows(*node, nodetest::nodeRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*node, nodetest::neverEqualNodeClasses, {},
                                                           nodetest::classMadeNodeClasses);

    struct NameCase
    {
        const char* className;
        const char* friendlyName;
    };
    for (const NameCase c : {NameCase{"PositionOrientation3dPlacement", "Position Orientation"},
                             NameCase{"PositionOrientationSize3dPlacement", "Position Orientation Size"},
                             NameCase{"PositionTargetRoll3dPlacement", "Position Target Roll"},
                             NameCase{"TargetOrientationDistance3dPlacement", "Target Orientation Distance"}})
    {
        qix::Class* placementClass = qix::findClass(c.className);
        ASSERT_NE(placementClass, nullptr) << c.className;
        EXPECT_EQ(placementClass->getFriendlyName(), c.friendlyName);
        EXPECT_EQ(placementClass->getVersion(), 0);
        EXPECT_TRUE(placementClass->getTextAttribute("description").isEmpty()) << c.className;
    }
}

TEST_F(StandardPlacements, MembersFollowTheAnchorAnimatedAndWithTheirDefaults)
{
    struct MemberCase
    {
        const char* className;
        const char* members;
        const char* types;
    };
    const MemberCase cases[] = {
        {"PositionOrientation3dPlacement", "position orientation", "Position3d EulerAngles"},
        {"PositionOrientationSize3dPlacement", "position orientation size", "Position3d EulerAngles Size3d(Real)"},
        {"PositionTargetRoll3dPlacement", "position target roll", "Position3d Position3d SignedAngle"},
        {"TargetOrientationDistance3dPlacement", "target orientation distance", "Position3d EulerAngles PositiveReal"},
    };
    for (const auto& c : cases)
    {
        const qix::Class* placementClass = qix::findClass(c.className);
        ASSERT_NE(placementClass, nullptr) << c.className;
        const auto names = juce::StringArray::fromTokens(c.members, " ", "");
        const auto types = juce::StringArray::fromTokens(c.types, " ", "");
        const int first = kavel::Element::numElementVariables;
        ASSERT_EQ(placementClass->getNumVariables(), first + 1 + names.size()) << c.className;
        const qix::VariableSignature* anchor = placementClass->getVariableDeclaration(first);
        EXPECT_EQ(anchor->name, "anchor");
        EXPECT_TRUE(anchor->attributes.getBoolean("advanced", false));
        EXPECT_FALSE(anchor->attributes.getBoolean("oftenAnimated", false));
        for (int i = 0; i < names.size(); ++i)
        {
            const qix::VariableSignature* d = placementClass->getVariableDeclaration(first + 1 + i);
            EXPECT_EQ(d->name, names[i]) << c.className;
            ASSERT_NE(d->declaredClass, nullptr) << c.className << "::" << names[i];
            EXPECT_EQ(d->declaredClass->getName(), types[i]) << c.className << "::" << names[i];
            EXPECT_TRUE(d->attributes.getBoolean("oftenAnimated", false)) << c.className << "::" << names[i];
        }
    }

    const qix::Class* placed = qix::findClass("Placed3dElement");
    ASSERT_NE(placed, nullptr);
    const qix::VariableSignature* placement = placed->findVariableDeclaration("placement");
    ASSERT_NE(placement, nullptr);
    ASSERT_NE(placement->declaredClass, nullptr);
    EXPECT_EQ(placement->declaredClass->getName(), "OwnedPointer(Placement3d)");
    EXPECT_EQ(placed->getVariableDeclaration(placed->getNumVariables() - 1), placement);
    const qix::State* placementDefault = placement->attributes.getState("default");
    ASSERT_NE(placementDefault, nullptr);
    EXPECT_TRUE(placementDefault->toText().contains("PositionOrientationSize3dPlacement"))
        << placementDefault->toText();

    // Made through their classes, with the declared defaults.
    auto* sized = makeLive<PositionOrientationSize3dPlacement>("PositionOrientationSize3dPlacement");
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->size.getValues(), glm::dvec3(1.0, 1.0, 1.0));
    EXPECT_TRUE(sized->size.linked.getValue());
    EXPECT_EQ(sized->orientation.order.getValue(), kavel::EulerAnglesOrder::xyz);
    EXPECT_EQ(sized->getMatrix(), glm::mat4(1.0f));
    task->space.clearRootElement();

    auto* orbit = makeLive<TargetOrientationDistance3dPlacement>("TargetOrientationDistance3dPlacement");
    ASSERT_NE(orbit, nullptr);
    EXPECT_DOUBLE_EQ(orbit->distance.getValue(), 1.0);
    EXPECT_EQ(orbit->orientation.x.getValue(), 0.0);
    expectNearVector(orbit->getPosition(), {0.0f, 0.0f, 1.0f}, "orbit");
    task->space.clearRootElement();

    for (const char* name : {"PositionOrientation3dPlacement", "PositionTargetRoll3dPlacement"})
    {
        auto* made = makeLive<kavel::Placement3d>(name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getMatrix(), glm::mat4(1.0f)) << name;
        task->space.clearRootElement();
    }
}

TEST_F(StandardPlacements, NothingResolvesOnceTheRegistryIsGone)
{
    // Registries go once the services have stopped, as in the program.
    task.reset();
    endProgram();
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("StandardPlacementTest");
    qix::Library* modules = top.findSubLibrary("KavelSDKTest");
    ASSERT_NE(modules, nullptr);
    modules->removeSubLibrary("Node");
    for (const char* name :
         {"Placement3d", "PositionOrientationSize3dPlacement", "Placed3dElement", "PositionTargetRoll3dPlacement",
          "TargetOrientationDistance3dPlacement", "PositionOrientation3dPlacement"})
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(PositionOrientation3dPlacement::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Placed3dElement::getStaticClass(), nullptr);
    // Back for the fixture's own teardown.
    auto* node = new kavel::KavelSDKNodeLibrary();
    modules->addSubLibrary(node);
    node->initialize();
    top.addSubLibrary(new StandardPlacementTestLibrary());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
