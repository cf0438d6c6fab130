// The group generator (the active children's final geometries drawn as one
// group, every child picked and bounded) and the reference generator (the
// target's or its private copy's final geometry, none through a cycle).

#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Generator/GroupNodeGenerator.h>
#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Answers its own decorator over what it is given, or none.
class WrappingTestModifier : public kavel::NodeModifier
{
public:
    WrappingTestModifier() { output.setOwner(this); }
    ~WrappingTestModifier() override { output.geometry.set(nullptr, false); }

    kavel::Geometry* applyToGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& geometry,
                                     kavel::VertexMask* /*mask*/) override
    {
        if (fails)
            return nullptr;
        output.geometry.set(&geometry, false);
        return &output;
    }

    kavel::HomogeneousTransformGeometry output;
    bool fails = false;

    QIX_CLASS(WrappingTestModifier, NodeModifier)
};

// Writes down the labels of the helpers it is given.
class HelperLabelsTestRenderer : public kavel::DummyGraphicsRenderer
{
public:
    void addHelper(kavel::Element& element) override { labels.add(element.label.getValue()); }

    juce::StringArray labels;
};

class GroupReferenceTestLibrary : public qix::Library
{
public:
    GroupReferenceTestLibrary() { declare<WrappingTestModifier>(); }
    ~GroupReferenceTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "GroupReferenceTest"; }
};

class GroupAndReference : public nodeplugintest::NodePluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new GroupReferenceTestLibrary(); }

    // A 1 x 1 plane placed at that point, with that label.
    static kavel::PlaneNodeGenerator* makePlane(const char* name, const glm::vec3& at)
    {
        auto* plane = new kavel::PlaneNodeGenerator();
        plane->label.setValue(name, false);
        auto* placed = new kavel::PositionOrientation3dPlacement();
        placed->setPosition(at);
        plane->placement.set(placed, false);
        plane->updateLocalMatrix();
        return plane;
    }

    kavel::DummyGraphicsRenderer renderer;
};

TEST_F(GroupAndReference, AGroupDrawsItsActiveChildrenThroughTheirOwnPlacementsAndModifiers)
{
    const qix::Ref<kavel::GroupNodeGenerator> group(new kavel::GroupNodeGenerator());
    kavel::PlaneNodeGenerator* first = makePlane("first", {-1.0f, 0.0f, 0.0f});
    kavel::PlaneNodeGenerator* asleep = makePlane("asleep", {0.0f, 0.0f, 0.0f});
    kavel::PlaneNodeGenerator* wrapped = makePlane("wrapped", {1.0f, 0.0f, 0.0f});
    kavel::PlaneNodeGenerator* refused = makePlane("refused", {2.0f, 0.0f, 0.0f});
    asleep->activation.setValue(qix::ActivationState::inactive);
    auto* modifier = new WrappingTestModifier();
    wrapped->modifiers.append(modifier, false);
    auto* failing = new WrappingTestModifier();
    failing->fails = true;
    refused->modifiers.append(failing, false);
    for (kavel::NodeGenerator* child :
         {static_cast<kavel::NodeGenerator*>(first), static_cast<kavel::NodeGenerator*>(asleep),
          static_cast<kavel::NodeGenerator*>(wrapped), static_cast<kavel::NodeGenerator*>(refused)})
        group->generators.append(child, false);

    kavel::Geometry* base = group->createGeometry(renderer);
    ASSERT_EQ(base, &group->getGroupGeometry());
    kavel::SelectionGroupGeometry& parts = group->getGroupGeometry();
    ASSERT_EQ(parts.getNumGeometries(), 2);
    EXPECT_EQ(parts.getGeometry(0), &first->getPlacementTransform());
    EXPECT_EQ(parts.getGeometry(1), &modifier->output);
    EXPECT_EQ(modifier->output.geometry.get(), &wrapped->getPlacementTransform());
    EXPECT_EQ(group->computeGeometry(renderer), &group->getPlacementTransform())
        << "the group's own placement transform over its group";
    EXPECT_EQ(parts.getNumTriangles(), 400u) << "two planes of 200 triangles";

    for (int i = 0; i < group->generators.size(); ++i)
        group->generators.getElement(i)->activation.setValue(qix::ActivationState::inactive);
    group->createGeometry(renderer);
    EXPECT_EQ(parts.getNumGeometries(), 0);
    EXPECT_EQ(parts.getNumTriangles(), 0u);
}

TEST_F(GroupAndReference, AGroupsBoundsAndHitsTakeEveryChildWithoutTheGroupsPlacement)
{
    const qix::Ref<kavel::GroupNodeGenerator> group(new kavel::GroupNodeGenerator());
    auto* placed = new kavel::PositionOrientation3dPlacement();
    placed->setPosition({10.0f, 0.0f, 0.0f});
    group->placement.set(placed, false);
    group->updateLocalMatrix();

    const kavel::BoundingBox none = group->getBoundingBox();
    EXPECT_EQ(none.min, glm::vec3(0.0f));
    EXPECT_EQ(none.max, glm::vec3(0.0f));
    EXPECT_EQ(group->getBoundingSphere().radius, 0.0f);
    EXPECT_EQ(group->getBoundingSphere().centre, glm::vec3(0.0f));
    glm::vec3 hit(0.0f);
    EXPECT_FALSE(group->rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit));

    kavel::PlaneNodeGenerator* left = makePlane("left", {-1.0f, 0.0f, 0.0f});
    left->activation.setValue(qix::ActivationState::inactive);
    group->generators.append(left, false);
    group->createGeometry(renderer);
    EXPECT_EQ(group->getGroupGeometry().getNumGeometries(), 0) << "nothing drawn";
    const kavel::BoundingSphere only = group->getBoundingSphere();
    EXPECT_EQ(only.centre, left->getBoundingSphere().centre);
    EXPECT_EQ(only.radius, left->getBoundingSphere().radius);
    EXPECT_NEAR(only.centre.x, -1.0f, 1e-6f);

    group->generators.append(makePlane("right", {1.0f, 0.0f, 0.0f}), false);
    const kavel::BoundingBox both = group->getBoundingBox();
    EXPECT_NEAR(both.min.x, -1.5f, 1e-6f);
    EXPECT_NEAR(both.max.x, 1.5f, 1e-6f);
    EXPECT_NEAR(both.min.z, -0.5f, 1e-6f);
    EXPECT_NEAR(both.max.z, 0.5f, 1e-6f);
    const kavel::BoundingSphere around = group->getBoundingSphere();
    EXPECT_NEAR(around.centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(around.radius, 1.0f + std::sqrt(0.5f), 1e-5f);

    // The inactive left child is hit, through its own placement.
    ASSERT_TRUE(group->rayHitTest({{-1.0f, 5.0f, 0.0f}, {-1.0f, -5.0f, 0.0f}}, hit));
    EXPECT_NEAR(hit.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hit.y, 0.0f, 1e-5f);
    EXPECT_FALSE(group->rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit)) << "between the planes";

    // The first child that is hit answers, even when a later one lies nearer
    // the ray's start.
    group->generators.insert(0, makePlane("low", {1.0f, -2.0f, 0.0f}), false, false);
    ASSERT_TRUE(group->rayHitTest({{1.0f, 5.0f, 0.0f}, {1.0f, -5.0f, 0.0f}}, hit));
    EXPECT_NEAR(hit.y, -2.0f, 1e-5f);
}

TEST_F(GroupAndReference, AGroupAddsEveryChildAsAHelperAfterItsOwnHelpers)
{
    const qix::Ref<kavel::GroupNodeGenerator> group(new kavel::GroupNodeGenerator());
    group->label.setValue("group", false);
    auto* modifier = new WrappingTestModifier();
    modifier->label.setValue("modifier", false);
    group->modifiers.append(modifier, false);
    group->generators.append(makePlane("a", glm::vec3(0.0f)), false);
    kavel::PlaneNodeGenerator* b = makePlane("b", glm::vec3(0.0f));
    b->activation.setValue(qix::ActivationState::inactive);
    group->generators.append(b, false);
    HelperLabelsTestRenderer helpers;
    group->addHelpers(helpers);
    EXPECT_EQ(helpers.labels, juce::StringArray({"modifier", "group", "a", "b"}));
}

// Off the services' threads an address does not follow its pointer: it
// reads it once, here.
void pointAt(kavel::ReferenceNodeGenerator& reference, qix::ObjectOwnedPointer& holder)
{
    reference.referencer.address.setInternalElement(&holder);
    reference.referencer.address.refresh();
}

// A plane held by a test pointer, and references to it.
class References : public GroupAndReference
{
protected:
    void SetUp() override
    {
        GroupAndReference::SetUp();
        target = makePlane("target", {3.0f, 0.0f, 0.0f});
        modifier = new WrappingTestModifier();
        target->modifiers.append(modifier, false);
        holder.set(target, false);
    }

    void TearDown() override
    {
        holder.set(nullptr, false);
        GroupAndReference::TearDown();
    }

    qix::OwnedPointer<kavel::NodeGenerator> holder;
    kavel::PlaneNodeGenerator* target = nullptr;
    WrappingTestModifier* modifier = nullptr;
};

TEST_F(References, SharedTheTargetsOwnFinalGeometryIsShownUnsharedNothingBeforeThePrivateCopyIsMade)
{
    const qix::Ref<kavel::ReferenceNodeGenerator> shared(new kavel::ReferenceNodeGenerator());
    shared->referencer.shared.setValue(true, false);
    pointAt(*shared, holder);
    ASSERT_EQ(shared->referencer.address.getTarget(), target);
    EXPECT_EQ(shared->createGeometry(renderer), &modifier->output) << "with the target's placement and modifiers";
    EXPECT_EQ(modifier->output.geometry.get(), &target->getPlacementTransform());
    EXPECT_FALSE(shared->referencer.isTargetLocked()) << "the lock is given back";
    EXPECT_EQ(shared->getDefaultFriendlyName(), "[[" + shared->referencer.address.toString() + "]]");

    const qix::Ref<kavel::ReferenceNodeGenerator> own(new kavel::ReferenceNodeGenerator());
    pointAt(*own, holder);
    EXPECT_EQ(own->createGeometry(renderer), nullptr) << "no private copy before the preload";
    EXPECT_EQ(own->getDefaultFriendlyName(), "[" + own->referencer.address.toString() + "]");
}

TEST_F(References, AReferenceThatReachesItselfShowsNothingAndItsReferencerTellsWhy)
{
    auto* self = new kavel::ReferenceNodeGenerator();
    self->referencer.shared.setValue(true, false);
    qix::OwnedPointer<kavel::NodeGenerator> holdsSelf;
    holdsSelf.set(self, false);
    pointAt(*self, holdsSelf);
    ASSERT_EQ(self->referencer.address.getTarget(), self);
    EXPECT_EQ(self->createGeometry(renderer), nullptr);
    EXPECT_EQ(self->computeGeometry(renderer), nullptr);
    EXPECT_TRUE(self->referencer.hasCyclicReference());
    EXPECT_FALSE(self->referencer.isTargetLocked());

    // Two references to each other.
    auto* a = new kavel::ReferenceNodeGenerator();
    auto* b = new kavel::ReferenceNodeGenerator();
    a->referencer.shared.setValue(true, false);
    b->referencer.shared.setValue(true, false);
    qix::OwnedPointer<kavel::NodeGenerator> holdsA;
    qix::OwnedPointer<kavel::NodeGenerator> holdsB;
    holdsA.set(a, false);
    holdsB.set(b, false);
    pointAt(*a, holdsB);
    pointAt(*b, holdsA);
    EXPECT_EQ(a->computeGeometry(renderer), nullptr);

    const qix::Ref<kavel::ReferenceNodeGenerator> unset(new kavel::ReferenceNodeGenerator());
    EXPECT_EQ(unset->createGeometry(renderer), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(unset->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "Unspecified reference");
}

TEST_F(References, TheReferenceClassIsNotCreatedInteractivelyAndMayBeShared)
{
    const qix::Class* c = qix::findClass("ReferenceNodeGenerator");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->getBooleanAttribute("creatableInteractively", true));
    EXPECT_TRUE(c->getBooleanAttribute("canShareReferences", false));
    const qix::VariableSignature* referencer = c->findVariableDeclaration("referencer");
    ASSERT_NE(referencer, nullptr);
    ASSERT_NE(referencer->declaredClass, nullptr);
    EXPECT_EQ(referencer->declaredClass->getName(), "Referencer(NodeGenerator)");
    EXPECT_EQ(kavel::findReferenceClass(qix::findClass("NodeGenerator")), c);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
