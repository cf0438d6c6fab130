#include "Plugins/Tool/Animation/CueTestSupport.h"

#include <qix/core/VariableDependencies.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AnimationState;
using qix::ActivationState;

// Keeps what is declared to it.
struct DeclaredToCue : qix::VariableDependenciesDeclarator
{
    void declare(qix::Object* object) override { objects.push_back(object); }
    std::vector<qix::Object*> objects;
};

using AtomicCues = cuetest::CueTest;

TEST_F(AtomicCues, BooleanCuesSetTheirValueWhenFinalizedAndTheOtherWhenRewound)
{
    struct Case
    {
        const char* what;
        bool enable;
        bool initial;
        bool finalized;
        bool rewound;
    };
    const Case cases[] = {{"enable from false", true, false, true, false},
                          {"enable from true", true, true, true, false},
                          {"disable from true", false, true, false, true},
                          {"disable from false", false, false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::BooleanCue* cue = c.enable ? static_cast<kavel::BooleanCue*>(add<kavel::EnableCue>())
                                          : static_cast<kavel::BooleanCue*>(add<kavel::DisableCue>());
        cue->target.set(&rig->flag, true);
        rig->flag.setValue(c.initial, true);
        cue->transport.setState(AnimationState::playing, true);
        cue->transport.setState(AnimationState::paused, true);
        EXPECT_EQ(rig->flag.getValue(), c.initial) << "playing and pausing change nothing";
        cue->transport.setState(AnimationState::finalized, true);
        EXPECT_EQ(rig->flag.getValue(), c.finalized);
        cue->transport.setState(AnimationState::ready, true);
        EXPECT_EQ(rig->flag.getValue(), c.rewound);
        EXPECT_EQ(cue->transport.length.getValue(), 0.0);
    }
}

TEST_F(AtomicCues, ATriggerCueFiresOncePerFinalizeAndNeverWhenRewound)
{
    auto* cue = add<kavel::TriggerCue>();
    cue->target.set(&rig->bell, true);
    const uint64_t before = rig->bell.getCount();
    for (int round = 1; round <= 3; ++round)
    {
        cue->transport.setState(AnimationState::finalized, true);
        EXPECT_EQ(rig->bell.getCount(), before + round);
        cue->transport.setState(AnimationState::ready, true);
        EXPECT_EQ(rig->bell.getCount(), before + round);
    }
}

// An element's activation goes through the element's rule; a bare state
// takes the cue's state.
TEST_F(AtomicCues, ActivationCuesRequestActivationOfTheirElement)
{
    auto* porch = new cuetest::CueRigLamp();
    porch->label.setValue("Porch", true);
    rig->lamps.append(porch, true);
    auto* hall = new cuetest::CueRigLamp();
    hall->label.setValue("Hall", true);
    rig->lamps.append(hall, true);
    auto* shade = new cuetest::CueRigLamp();
    hall->lamps.append(shade, true);
    hall->setActivation(ActivationState::inactive);

    struct Case
    {
        const char* what;
        bool activate;
        qix::ActivationState* target;
        int64_t initial;
        int64_t finalized;
        int64_t rewound;
    };
    const Case cases[] = {
        {"activate under an active parent", true, &porch->activation, ActivationState::inactive,
         ActivationState::active, ActivationState::inactive},
        {"activate under an inactive parent", true, &shade->activation, ActivationState::inactive,
         ActivationState::activationRequested, ActivationState::inactive},
        {"deactivate under an active parent", false, &porch->activation, ActivationState::active,
         ActivationState::inactive, ActivationState::active},
        {"deactivate under an inactive parent", false, &shade->activation, ActivationState::active,
         ActivationState::inactive, ActivationState::activationRequested},
        // The porch is active again: its bulb follows it either way.
        {"activate a bulb that follows its lamp", true, &porch->bulb.activation, ActivationState::inactive,
         ActivationState::active, ActivationState::active},
        {"activate a bare state", true, &rig->box.state, ActivationState::activationRequested, ActivationState::active,
         ActivationState::inactive},
        {"deactivate a bare state", false, &rig->box.state, ActivationState::activationRequested,
         ActivationState::inactive, ActivationState::active},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::ActivationCue* cue = c.activate ? static_cast<kavel::ActivationCue*>(add<kavel::ActivateCue>())
                                               : static_cast<kavel::ActivationCue*>(add<kavel::DeactivateCue>());
        cue->target.set(c.target, true);
        c.target->setValue(c.initial);
        cue->transport.setState(AnimationState::finalized, true);
        EXPECT_EQ(c.target->getValue(), c.finalized);
        cue->transport.setState(AnimationState::ready, true);
        EXPECT_EQ(c.target->getValue(), c.rewound);
    }
}

TEST_F(AtomicCues, NamesComeFromTheTargetAndNoTargetDoesNothing)
{
    auto* porch = new cuetest::CueRigLamp();
    porch->label.setValue("Porch", true);
    rig->lamps.append(porch, true);
    auto* activate = add<kavel::ActivateCue>();
    auto* deactivate = add<kavel::DeactivateCue>();
    const juce::String unnamed = activate->getDefaultFriendlyName();
    EXPECT_EQ(unnamed, activate->kavel::Cue::getDefaultFriendlyName());
    activate->target.set(&porch->activation, true);
    deactivate->target.set(&porch->activation, true);
    EXPECT_EQ(activate->getDefaultFriendlyName(), "Activate Porch");
    EXPECT_EQ(deactivate->getDefaultFriendlyName(), "Deactivate Porch");
    activate->target.set(&rig->box.state, true);
    EXPECT_EQ(activate->getDefaultFriendlyName(), kavel::Element::getVariableDisplayName(&rig->box.state));

    auto* enable = add<kavel::EnableCue>();
    EXPECT_EQ(enable->getDefaultFriendlyName(), enable->kavel::Cue::getDefaultFriendlyName());
    enable->target.set(&rig->flag, true);
    EXPECT_EQ(enable->getDefaultFriendlyName(), kavel::Element::getVariableDisplayName(&rig->flag));
    DeclaredToCue declared;
    enable->declareFriendlyNameDependencies(declared);
    EXPECT_EQ(declared.objects.front(), &enable->target);

    // What it drives: the target, deep also from what holds it.
    qix::ObjectSelection animated;
    enable->getAnimatedElements(animated);
    ASSERT_EQ(animated.size(), 1);
    EXPECT_EQ(animated.getElement(0), &rig->flag);
    DeclaredToCue ignored;
    EXPECT_TRUE(enable->animates(&rig->flag, false, ignored));
    EXPECT_FALSE(enable->animates(rig, false, ignored));
    EXPECT_TRUE(enable->animates(rig, true, ignored));
    EXPECT_FALSE(enable->hasFiniteLength(ignored));
    EXPECT_FALSE(enable->hasEditableLength(ignored));

    // Without a target: valid, and nothing happens.
    for (kavel::AtomicCue* cue :
         std::vector<kavel::AtomicCue*>{add<kavel::TriggerCue>(), add<kavel::EnableCue>(), add<kavel::ActivateCue>()})
    {
        const bool flag = rig->flag.getValue();
        cue->transport.setState(AnimationState::finalized, true);
        cue->transport.setState(AnimationState::ready, true);
        EXPECT_EQ(rig->flag.getValue(), flag);
        qix::SuccessStatus status;
        EXPECT_TRUE(cue->checkValidity(status));
        qix::ObjectSelection none;
        cue->getAnimatedElements(none);
        EXPECT_EQ(none.size(), 0);
        EXPECT_FALSE(cue->animates(&rig->flag, true, ignored));
    }
}

using WaitingCues = cuetest::CueTest;

TEST_F(WaitingCues, AWaitingCueHasTheLengthTheUserGivesAndDoesNothingElse)
{
    auto* wait = addWithLength<kavel::WaitingCue>(3.0);
    DeclaredToCue ignored;
    EXPECT_TRUE(wait->hasEditableLength(ignored));
    EXPECT_TRUE(wait->hasFiniteLength(ignored));
    EXPECT_TRUE(wait->transport.declareVariableDependencies(&wait->transport.length, ignored));
    qix::ObjectSelection animated;
    wait->getAnimatedElements(animated);
    EXPECT_EQ(animated.size(), 0);
    EXPECT_FALSE(wait->animates(&rig->flag, true, ignored));
    EXPECT_EQ(wait->getAnimationFunction(rig), nullptr);
    auto* enable = add<kavel::EnableCue>();
    EXPECT_FALSE(enable->transport.declareVariableDependencies(&enable->transport.length, ignored));
}

using ReferenceCues = cuetest::CueTest;

TEST_F(ReferenceCues, ItCopiesItsTargetAtItsNextUpdateAndFollowsItWithoutDrivingItBack)
{
    auto* played = addWithLength<kavel::WaitingCue>(4.0);
    played->transport.timeBase.setValue(30, 1);
    played->transport.seek(1.5);
    auto* reference = add<kavel::ReferenceCue>();
    reference->target.set(&played->transport, true);
    EXPECT_EQ(reference->transport.length.getValue(), 0.0) << "nothing before its update";

    reference->update(nextFrame());
    EXPECT_EQ(reference->getBoundTransport(), &played->transport);
    EXPECT_DOUBLE_EQ(reference->transport.length.getValue(), 4.0);
    EXPECT_DOUBLE_EQ(reference->transport.position.getValue(), 1.5);
    EXPECT_EQ(reference->transport.timeBase.toString(), "30/1");
    EXPECT_FALSE(reference->isTransportChangePending());

    // The target plays by itself: the reference follows and drives nothing.
    played->transport.setState(AnimationState::playing, true);
    for (int i = 1; i <= 3; ++i)
    {
        played->update(nextFrame());
        reference->update(task->context.frameInformation);
        EXPECT_NEAR(played->transport.position.getValue(), 1.5 + 0.04 * i, 1e-9);
        EXPECT_DOUBLE_EQ(reference->transport.position.getValue(), played->transport.position.getValue());
        EXPECT_FALSE(reference->isTransportChangePending());
        EXPECT_EQ(reference->transport.getState(), AnimationState::ready);
    }
    played->transport.length.setValue(6.0, true);
    EXPECT_DOUBLE_EQ(reference->transport.length.getValue(), 6.0);
    played->transport.timeBase.setValue(24, 1);
    EXPECT_EQ(reference->transport.timeBase.toString(), "24/1");

    // A new target is copied at the next update.
    auto* other = addWithLength<kavel::WaitingCue>(9.0);
    other->transport.seek(2.0);
    reference->target.set(&other->transport, true);
    reference->update(nextFrame());
    EXPECT_EQ(reference->getBoundTransport(), &other->transport);
    EXPECT_DOUBLE_EQ(reference->transport.length.getValue(), 9.0);
    EXPECT_DOUBLE_EQ(reference->transport.position.getValue(), 2.0);
    EXPECT_EQ(reference->transport.timeBase.toString(), "50/1");
    // The old one is no longer followed.
    played->transport.length.setValue(7.0, true);
    EXPECT_DOUBLE_EQ(reference->transport.length.getValue(), 9.0);
}

TEST_F(ReferenceCues, PlayedInASequenceItPlaysItsTargetInStep)
{
    auto* played = addWithLength<kavel::WaitingCue>(4.0);
    auto* sequence = add<kavel::SequenceCue>();
    addWithLength<kavel::WaitingCue>(1.0, sequence);
    auto* reference = add<kavel::ReferenceCue>(sequence);
    reference->target.set(&played->transport, true);
    reference->update(nextFrame());
    sequence->update(task->context.frameInformation);
    EXPECT_DOUBLE_EQ(sequence->transport.length.getValue(), 5.0);

    drive(*sequence, AnimationState::playing, 2.5);
    expectAt(*reference, AnimationState::playing, 1.5);
    expectAt(*played, AnimationState::playing, 1.5);
    EXPECT_EQ(played->transport.getLookAhead(), reference->transport.getLookAhead());
    drive(*sequence, AnimationState::paused, 3.0);
    expectAt(*played, AnimationState::paused, 2.0);
    drive(*sequence, AnimationState::playing, 5.0);
    expectAt(*played, AnimationState::finalized, 4.0);
}

TEST_F(ReferenceCues, WithoutTargetItIsInvalidAndCyclesEnd)
{
    auto* reference = add<kavel::ReferenceCue>();
    qix::SuccessStatus status;
    EXPECT_FALSE(reference->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No target");
    EXPECT_EQ(status.getState(), qix::SuccessState::error);
    reference->update(nextFrame());
    drive(*reference, AnimationState::playing, 1.0);

    // Two naming each other's transports, and one naming its own.
    auto* second = add<kavel::ReferenceCue>();
    reference->target.set(&second->transport, true);
    second->target.set(&reference->transport, true);
    auto* itself = add<kavel::ReferenceCue>();
    itself->target.set(&itself->transport, true);
    for (kavel::ReferenceCue* cue : {reference, second, itself})
    {
        cue->update(nextFrame());
        EXPECT_TRUE(cue->checkValidity(status));
        EXPECT_EQ(cue->getAnimationFunction(rig), nullptr);
        drive(*cue, AnimationState::playing, 0.5);
        drive(*cue, AnimationState::finalized, 0.0);
        drive(*cue, AnimationState::ready, 0.0);
        cue->update(nextFrame());
    }
    // Names through the cycle end too, and name a cue of it.
    EXPECT_TRUE(reference->getDefaultFriendlyName().contains(second->kavel::Cue::getDefaultFriendlyName()));
    EXPECT_TRUE(itself->getDefaultFriendlyName().isNotEmpty());
    auto* intro = addWithLength<kavel::WaitingCue>(1.0);
    intro->label.setValue("Intro", true);
    itself->target.set(&intro->transport, true);
    EXPECT_EQ(itself->getDefaultFriendlyName(), kavel::Element::getVariableDisplayName(intro));
    EXPECT_TRUE(itself->getDefaultFriendlyName().contains("Intro"));
    DeclaredToCue ignored;
    EXPECT_TRUE(reference->animates(&second->transport, false, ignored));
    EXPECT_TRUE(reference->animates(second, true, ignored));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
