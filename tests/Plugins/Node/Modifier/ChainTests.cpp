// The group and reference modifiers on a renderer that draws nothing: what
// a nested chain hands on, which mask its children get, which helpers it
// adds, references to shared, private, missing and cyclic targets, and the
// timing each gives what it applies.

#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Modifier/Utility/GroupNodeModifier.h>
#include <Plugins/Node/Modifier/Utility/ReferenceNodeModifier.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>

#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Answers its own decorator over what it is given (or none), and writes
// down the outer mask of each call.
class MarkTestModifier : public kavel::NodeModifier
{
public:
    MarkTestModifier() { output.setOwner(this); }
    ~MarkTestModifier() override { output.geometry.set(nullptr, false); }

    kavel::Geometry* applyToGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& geometry,
                                     kavel::VertexMask* mask) override
    {
        outerMasks.push_back(mask);
        timingDepths.push_back(getTimingDepth());
        if (answersNone)
            return nullptr;
        output.geometry.set(&geometry, false);
        return &output;
    }

    kavel::HomogeneousTransformGeometry output;
    std::vector<kavel::VertexMask*> outerMasks;
    // Its own timing depth at each call (counted while the engine profiles).
    std::vector<int> timingDepths;
    bool answersNone = false;

    QIX_CLASS(MarkTestModifier, NodeModifier)
};

// The same, for geometries with triangles only.
class TrianglesOnlyTestModifier : public MarkTestModifier
{
    QIX_CLASS(TrianglesOnlyTestModifier, MarkTestModifier)
};

class LabelsTestRenderer : public kavel::DummyGraphicsRenderer
{
public:
    void addHelper(kavel::Element& element) override { labels.add(element.label.getValue()); }

    juce::StringArray labels;
};

class ChainTestLibrary : public qix::Library
{
public:
    ChainTestLibrary()
    {
        declare<MarkTestModifier>();
        declare<TrianglesOnlyTestModifier>();
        getClasses().back()->setAttributeSilently("geometryRequirement", new qix::State("triangles"));
    }
    ~ChainTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "ChainTest"; }
};

class ModifierChain : public nodeplugintest::NodePluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new ChainTestLibrary(); }

    static MarkTestModifier* mark(kavel::GroupNodeModifier& group, const char* name)
    {
        auto* child = new MarkTestModifier();
        child->label.setValue(name, false);
        group.modifiers.append(child, false);
        return child;
    }

    kavel::DummyGraphicsRenderer renderer;
    kavel::DummyGeometry input;
};

TEST_F(ModifierChain, AnEmptyOrSleepingGroupHandsOnItsInput)
{
    const qix::Ref<kavel::GroupNodeModifier> group(new kavel::GroupNodeModifier());
    EXPECT_EQ(group->applyToGeometry(renderer, input, nullptr), &input);
    MarkTestModifier* child = mark(*group, "asleep");
    child->activation.setValue(qix::ActivationState::inactive);
    EXPECT_EQ(group->applyToGeometry(renderer, input, nullptr), &input);
    EXPECT_TRUE(child->outerMasks.empty());
}

TEST_F(ModifierChain, TheChildrenRunInOrderUnderTheGroupsMask)
{
    const qix::Ref<kavel::GroupNodeModifier> group(new kavel::GroupNodeModifier());
    MarkTestModifier* first = mark(*group, "first");
    MarkTestModifier* second = mark(*group, "second");
    for (kavel::VertexMask* outer :
         {static_cast<kavel::VertexMask*>(nullptr), static_cast<kavel::VertexMask*>(new kavel::FullVertexMask())})
    {
        SCOPED_TRACE(outer != nullptr ? "under an outer mask" : "at the top");
        const qix::Ref<kavel::VertexMask> keep(outer);
        first->outerMasks.clear();
        second->outerMasks.clear();
        EXPECT_EQ(group->applyToGeometry(renderer, input, outer), &second->output);
        EXPECT_EQ(second->output.geometry.get(), &first->output);
        EXPECT_EQ(first->output.geometry.get(), &input);
        kavel::VertexMask* effective = group->computeMask(input, outer);
        ASSERT_EQ(first->outerMasks.size(), 1u);
        EXPECT_EQ(first->outerMasks[0], effective);
        EXPECT_EQ(second->outerMasks[0], effective);
    }
    // A second child answering none ends the group's chain.
    second->answersNone = true;
    EXPECT_EQ(group->applyToGeometry(renderer, input, nullptr), nullptr);
}

TEST_F(ModifierChain, AChildThatRefusesTheGeometryEndsTheGroupWithItsMessage)
{
    const qix::Ref<kavel::GroupNodeModifier> group(new kavel::GroupNodeModifier());
    MarkTestModifier* first = mark(*group, "first");
    auto* refusing = new TrianglesOnlyTestModifier();
    group->modifiers.append(refusing, false);
    EXPECT_EQ(group->applyToGeometry(renderer, input, nullptr), nullptr);
    EXPECT_EQ(first->outerMasks.size(), 1u);
    EXPECT_TRUE(refusing->outerMasks.empty());
    EXPECT_EQ(refusing->getGeometryRequirement().getMessage(), "No triangles information in geometry");
    input.addProperty(kavel::GeometryProperty::triangles);
    EXPECT_EQ(group->applyToGeometry(renderer, input, nullptr), &refusing->output) << "the requirement met now";
}

TEST_F(ModifierChain, AGroupAddsItsActiveChildrensHelpersThenItsMasksAndItself)
{
    const qix::Ref<kavel::GroupNodeModifier> group(new kavel::GroupNodeModifier());
    group->label.setValue("group", false);
    auto* mask = new kavel::FullVertexMask();
    mask->label.setValue("mask", false);
    group->masks.append(mask, false);
    mark(*group, "a");
    mark(*group, "b")->activation.setValue(qix::ActivationState::inactive);
    mark(*group, "c");
    LabelsTestRenderer helpers;
    group->addHelpers(helpers);
    const bool maskActive = mask->isActivationOn();
    EXPECT_EQ(helpers.labels,
              maskActive ? juce::StringArray({"a", "c", "mask", "group"}) : juce::StringArray({"a", "c", "group"}));
}

// Off the services' threads an address does not follow its pointer: it
// reads it once, here.
void pointAt(kavel::ReferenceNodeModifier& reference, qix::ObjectOwnedPointer& holder)
{
    reference.referencer.address.setInternalElement(&holder);
    reference.referencer.address.refresh();
}

TEST_F(ModifierChain, AReferenceRunsItsSharedTargetAndPassesItsInputWithoutOne)
{
    const qix::Ref<kavel::ReferenceNodeModifier> unset(new kavel::ReferenceNodeModifier());
    EXPECT_EQ(unset->applyToGeometry(renderer, input, nullptr), &input);
    qix::SuccessStatus status;
    EXPECT_FALSE(unset->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Unspecified reference");

    auto* target = new MarkTestModifier();
    qix::OwnedPointer<kavel::NodeModifier> holder;
    holder.set(target, false);
    const qix::Ref<kavel::ReferenceNodeModifier> shared(new kavel::ReferenceNodeModifier());
    shared->referencer.shared.setValue(true, false);
    pointAt(*shared, holder);
    ASSERT_EQ(shared->referencer.address.getTarget(), target);
    // Its own requirement and activation are not the target's business.
    target->activation.setValue(qix::ActivationState::inactive);
    EXPECT_EQ(shared->applyToGeometry(renderer, input, nullptr), &target->output);
    ASSERT_EQ(target->outerMasks.size(), 1u);
    EXPECT_EQ(target->outerMasks[0], shared->computeMask(input, nullptr)) << "the reference's own mask";
    EXPECT_FALSE(shared->referencer.isTargetLocked()) << "the lock is given back";

    const qix::Ref<kavel::ReferenceNodeModifier> own(new kavel::ReferenceNodeModifier());
    pointAt(*own, holder);
    EXPECT_EQ(own->applyToGeometry(renderer, input, nullptr), &input) << "no private copy before the preload";
    holder.set(nullptr, false);
}

TEST_F(ModifierChain, AReferenceThatReachesItselfThroughAGroupIsCutAndPassesItsInput)
{
    auto* group = new kavel::GroupNodeModifier();
    MarkTestModifier* before = mark(*group, "before");
    auto* self = new kavel::ReferenceNodeModifier();
    self->referencer.shared.setValue(true, false);
    group->modifiers.append(self, false);
    qix::OwnedPointer<kavel::NodeModifier> holder;
    holder.set(group, false);
    pointAt(*self, holder);
    ASSERT_EQ(self->referencer.address.getTarget(), group);
    // The reference runs the group: "before", then the reference again,
    // which is cut there and hands on what it gets.
    kavel::Geometry* result = self->applyToGeometry(renderer, input, nullptr);
    EXPECT_EQ(before->outerMasks.size(), 1u);
    EXPECT_EQ(result, &before->output);
    EXPECT_TRUE(self->referencer.hasCyclicReference());
    EXPECT_FALSE(self->referencer.isTargetLocked());
    holder.set(nullptr, false);
}

TEST_F(ModifierChain, TheReferenceForwardsItsLifeCycleToItsReferencer)
{
    const qix::Ref<kavel::ReferenceNodeModifier> reference(new kavel::ReferenceNodeModifier());
    auto* target = new MarkTestModifier();
    target->label.setValue("target", false);
    qix::OwnedPointer<kavel::NodeModifier> holder;
    holder.set(target, false);
    pointAt(*reference, holder);
    EXPECT_EQ(reference->getDefaultFriendlyName(), "[" + reference->referencer.address.toString() + "]");
    EXPECT_EQ(reference->getChangeCount(),
              reference->referencer.getChangeCount() + reference->NodeModifier::getChangeCount());
    holder.set(nullptr, false);
}
TEST_F(ModifierChain, TheGroupAndTheReferenceRunWhatTheyApplyInsideItsOwnTiming)
{
    // Timings are counted while the engine of what is timed profiles.
    const qix::Ref<kavel::Engine> engine(new kavel::Engine());
    engine->configuration.general.profile.setValue(true, false);
    auto* target = new MarkTestModifier();
    qix::OwnedPointer<kavel::NodeModifier> holder;
    holder.set(target, false);
    target->preload(engine.get());
    const qix::Ref<kavel::ReferenceNodeModifier> reference(new kavel::ReferenceNodeModifier());
    reference->referencer.shared.setValue(true, false);
    pointAt(*reference, holder);
    EXPECT_EQ(reference->applyToGeometry(renderer, input, nullptr), &target->output);

    const qix::Ref<kavel::GroupNodeModifier> group(new kavel::GroupNodeModifier());
    MarkTestModifier* child = mark(*group, "child");
    group->preload(engine.get());
    EXPECT_EQ(group->applyToGeometry(renderer, input, nullptr), &child->output);

    EXPECT_EQ(target->timingDepths, std::vector<int>{1}) << "the reference's target";
    EXPECT_EQ(target->getTimingDepth(), 0) << "and its timing closed";
    EXPECT_EQ(child->timingDepths, std::vector<int>{1}) << "the group's child";
    EXPECT_EQ(child->getTimingDepth(), 0);
    group->unload(true);
    target->unload(true);
    holder.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
