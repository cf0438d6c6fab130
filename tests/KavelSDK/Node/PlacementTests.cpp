#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Type/TypeTestSupport.h"

#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>

#include <graphics/Matrix.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A placement made of a position, Euler angles and a scale, turning and
// scaling about its anchor; it counts its computations.
class TestPlacement : public kavel::Placement3d
{
public:
    kavel::Position3d position;
    kavel::EulerAngles angles;
    kavel::Position3d scale{1.0, 1.0, 1.0};
    graphics::Matrix4d worldMatrix;

    mutable int computations = 0;
    int matricesTaken = 0;

    void setFromMatrix(const glm::mat4& matrix) override
    {
        ++matricesTaken;
        position.setVector(glm::vec3(matrix[3]), true);
        angles.setFromMatrix(matrix);
    }
    void setPosition(const glm::vec3& point) override { position.setVector(point, true); }
    void computeMatrix(glm::mat4& result, qix::Object* /*state*/) const override
    {
        ++computations;
        const glm::mat4 identity(1.0f);
        result = glm::translate(identity, position.getVector()) * angles.getMatrix()
                 * glm::scale(identity, scale.getVector()) * glm::translate(identity, -anchor.getVector());
    }

    QIX_CLASS(TestPlacement, Placement3d,
              .members = {{QIX_MEMBER(position)},
                          {QIX_MEMBER(angles)},
                          {QIX_MEMBER(scale)},
                          {QIX_MEMBER(worldMatrix), .readOnly = true}})
};

// Another kind of placement: it only records the matrices it is given.
class RecordingPlacement : public kavel::Placement3d
{
public:
    std::vector<glm::mat4> taken;

    void setFromMatrix(const glm::mat4& matrix) override { taken.push_back(matrix); }
    void computeMatrix(glm::mat4& result, qix::Object* /*state*/) const override { result = glm::mat4(1.0f); }

    QIX_CLASS(RecordingPlacement, Placement3d)
};

class NodeTestLibrary : public qix::Library
{
public:
    NodeTestLibrary()
    {
        declare<TestPlacement>();
        declare<RecordingPlacement>();
    }
    juce::String getName() const override { return "NodeTest"; }
};

// The element tests' rendering thread and local space; the node module is
// among the SDK's modules.
class Placements : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new NodeTestLibrary()); }

    void SetUp() override
    {
        ElementTest::SetUp();
        placement = new TestPlacement();
        ASSERT_TRUE(task->space.setRootElement(placement, nullptr, true));
    }

    TestPlacement* placement = nullptr;
};

void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << i;
}

TEST_F(Placements, TheFirstReadComputesTheMatrixAndLaterReadsReuseIt)
{
    EXPECT_TRUE(placement->isActive());
    EXPECT_TRUE(placement->isMatrixOutOfDate());
    placement->position.setValues(1.0, 2.0, 3.0);
    EXPECT_EQ(placement->computations, 0);
    expectNear(placement->getPosition(), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(placement->computations, 1);
    placement->getMatrix();
    placement->getAxes();
    EXPECT_FALSE(placement->isMirroring());
    EXPECT_EQ(placement->computations, 1);
}

struct ChangeCase
{
    const char* what;
    std::function<void(TestPlacement&)> change;
};

TEST_F(Placements, EachChangeOfPositionAnglesScaleOrAnchorRebuildsTheMatrixOnceAtTheNextRead)
{
    const ChangeCase cases[] = {
        {"position", [](TestPlacement& p) { p.position.setValues(0.0, 5.0, 0.0); }},
        {"angles",
         [](TestPlacement& p) {
             p.angles.setFromMatrix(glm::rotate(glm::mat4(1.0f), 0.5f, {0, 1, 0}));
         }},
        {"scale", [](TestPlacement& p) { p.scale.setValues(2.0, 2.0, 2.0); }},
        {"anchor", [](TestPlacement& p) { p.anchor.setValues(1.0, 0.0, 0.0); }},
        {"setPosition",
         [](TestPlacement& p) {
             p.setPosition({4.0f, 4.0f, 4.0f});
         }},
    };
    placement->getMatrix();
    for (const auto& c : cases)
    {
        const glm::mat4 before = placement->getMatrix();
        const int computed = placement->computations;
        c.change(*placement);
        EXPECT_TRUE(placement->isMatrixOutOfDate()) << c.what;
        EXPECT_NE(placement->getMatrix(), before) << c.what;
        placement->getMatrix();
        EXPECT_EQ(placement->computations, computed + 1) << c.what;
    }
    // Several changes cost one computation.
    const int computed = placement->computations;
    placement->position.setValues(9.0, 9.0, 9.0);
    placement->scale.setValues(3.0, 1.0, 1.0);
    placement->getMatrix();
    EXPECT_EQ(placement->computations, computed + 1);
}

TEST_F(Placements, ReadOnlyMembersAndEvaluationsForAStateLeaveTheCacheAlone)
{
    placement->position.setValues(1.0, 0.0, 0.0);
    const glm::mat4 matrix = placement->getMatrix();
    const int computed = placement->computations;
    placement->worldMatrix.setMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(7.0f)));
    EXPECT_FALSE(placement->isMatrixOutOfDate());
    glm::mat4 evaluated(0.0f);
    placement->computeMatrixFromState(evaluated, nullptr);
    EXPECT_EQ(evaluated, matrix);
    EXPECT_FALSE(placement->isMatrixOutOfDate());
    EXPECT_EQ(placement->getMatrix(), matrix);
    EXPECT_EQ(placement->computations, computed + 1);
    EXPECT_FALSE(placement->hasStateVariable());
    // An explicit invalidation recomputes.
    placement->invalidateMatrix();
    placement->getMatrix();
    EXPECT_EQ(placement->computations, computed + 2);
}

TEST_F(Placements, AxesMirroringAndAlignmentAreReadFromTheMatrix)
{
    placement->scale.setValues(2.0, 3.0, 4.0);
    const glm::mat3 axes = placement->getAxes();
    EXPECT_NEAR(glm::length(axes[0]), 2.0f, 1e-5f);
    EXPECT_NEAR(glm::length(axes[2]), 4.0f, 1e-5f);
    const glm::mat3 unit = placement->getNormalizedAxes();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(glm::length(unit[i]), 1.0f, 1e-5f) << i;
    EXPECT_TRUE(placement->isAxisAligned());

    placement->scale.setValues(-1.0, 1.0, 1.0);
    EXPECT_TRUE(placement->isMirroring());
    EXPECT_TRUE(placement->isAxisAligned());

    placement->scale.setValues(1.0, 1.0, 1.0);
    placement->angles.setFromMatrix(glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 0, 1}));
    EXPECT_FALSE(placement->isMirroring());
    EXPECT_FALSE(placement->isAxisAligned());
}

TEST_F(Placements, AssigningGivesAMatrixToMatricesAndOtherPlacementsAndMembersToItsOwnKind)
{
    placement->position.setValues(1.0, 2.0, 3.0);
    const glm::mat4 matrix = placement->getMatrix();

    qix::Ref<graphics::Matrix4d> target(new graphics::Matrix4d());
    ASSERT_TRUE(placement->canAssignTo(*target));
    placement->assignTo(*target);
    EXPECT_EQ(target->getMatrix(), matrix);

    qix::Ref<RecordingPlacement> other(new RecordingPlacement());
    ASSERT_TRUE(placement->canAssignTo(*other));
    placement->assignTo(*other);
    ASSERT_EQ(other->taken.size(), 1u);
    EXPECT_EQ(other->taken[0], matrix);

    qix::Ref<TestPlacement> same(new TestPlacement());
    placement->assignTo(*same);
    EXPECT_EQ(same->matricesTaken, 0);
    expectNear(same->position.getVector(), {1.0f, 2.0f, 3.0f});

    qix::Ref<qix::Integer> unrelated(new qix::Integer(3));
    EXPECT_FALSE(placement->canAssignTo(*unrelated));
}

// The class as the root registers it, in the node module's slot.
using PlacementClass = typetest::TypeTest;

TEST_F(PlacementClass, ResolvesByNameThroughTheNodeRegistryAsAnAbstractElement)
{
    qix::Library* root = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK");
    ASSERT_NE(root, nullptr);
    juce::StringArray names;
    for (int i = 0; i < root->getNumSubLibraries(); ++i)
        names.add(root->getSubLibrary(i)->getName());
    const int node = names.indexOf("Node");
    ASSERT_GE(node, 0) << names.joinIntoString(",");
    EXPECT_GT(node, names.indexOf("Tool"));
    EXPECT_GT(node, names.indexOf("Element"));
    ASSERT_EQ(root->getSubLibrary(node)->getClasses().size(), 56u);

    qix::Class* c = qix::findClass("Placement3d");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(root->getSubLibrary(node)->getClasses()[0], c);
    EXPECT_EQ(c, kavel::Placement3d::getStaticClass());
    ASSERT_NE(c->getBaseClass(), nullptr);
    EXPECT_EQ(c->getBaseClass()->getName(), "Element");
    EXPECT_TRUE(c->isAbstract());
    EXPECT_EQ(qix::Ref<qix::Object>(c->createObject()).get(), nullptr);
    EXPECT_EQ(c->getFriendlyName(), "3D Placement");
    EXPECT_EQ(c->getTextAttribute("nameForFriendlyNames"), "3dPlacement");
    ASSERT_EQ(c->getNumVariables(), kavel::Element::numElementVariables + 1);
    const qix::VariableSignature* anchor = c->getVariableDeclaration(kavel::Element::numElementVariables);
    EXPECT_EQ(anchor->name, "anchor");
    ASSERT_NE(anchor->declaredClass, nullptr);
    EXPECT_EQ(anchor->declaredClass->getName(), "Anchor3d");
    EXPECT_TRUE(anchor->attributes.getBoolean("advanced", false));

    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDK");
    EXPECT_EQ(qix::findClass("Placement3d"), nullptr);
    EXPECT_EQ(kavel::Placement3d::getStaticClass(), nullptr);
    top.addSubLibrary(kavel::createKavelSDKLibrary());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
