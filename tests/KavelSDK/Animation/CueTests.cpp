#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using animationtest::CueTestClip;
using kavel::AnimationState;
using kavel::CueTransport;

// Cues stepped frame by frame through the engine's frame information.
class Cues : public animationtest::SteppedTest
{
protected:
    CueTestClip* makePlaying(double length)
    {
        auto* clip = new CueTestClip();
        clip->transport.length.setValue(length, true);
        run(clip);
        clip->transport.setState(AnimationState::playing, false);
        return clip;
    }
};

TEST_F(Cues, AnAdvanceMovesByTheSignedSpeedAndEndsAtTheBoundsOfTheRange)
{
    struct Case
    {
        const char* what;
        double length;
        bool backward, looping;
        double from, dt;
        double position;
        int64_t state;
        const char* fired;
    };
    const Case cases[] = {
        {"length 0 finalizes at the first advance", 0, false, false, 0, 0.04, 0, AnimationState::finalized, "finalize"},
        {"inside the range", 10, false, false, 2, 0.5, 2.5, AnimationState::playing, ""},
        {"looping off reaches the out-point", 10, false, false, 9.9, 0.5, 10, AnimationState::finalized, "finalize"},
        {"backwards reaches the in-point", 10, true, false, 0.1, 0.5, 0, AnimationState::finalized, "finalize"},
        {"looping lands on the out-point and plays on", 10, false, true, 9.5, 0.5, 10, AnimationState::playing, ""},
        {"looping past the out-point starts over", 10, false, true, 9.9, 0.5, 0, AnimationState::playing, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto clip = makePlaying(c.length);
        if (c.backward)
            clip->parameters.playMode.setValue(kavel::CuePlayMode::backward);
        clip->parameters.looping.setValue(c.looping, true);
        {
            const qix::ScopedAssignment quiet(clip->transport);
            clip->transport.position.setValue(c.from, false);
        }
        animationtest::TriggerLog log(clip->transport);
        step(*clip, c.dt);
        EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), c.position);
        EXPECT_EQ(clip->transport.getState(), c.state);
        EXPECT_EQ(log.take(), c.fired);
        EXPECT_EQ(clip->transport.getLookAhead(), &clip->getMasterLookAhead());
    }
}

TEST_F(Cues, ACueDrivenInThisFrameIsNotAdvancedAgainAndPendingChangesApplyFirst)
{
    auto clip = makePlaying(10);
    step(*clip, 1.0);
    EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), 1.0);
    auto driver = animationtest::make<kavel::SimpleCueTransportLookAhead>();
    const int next = frame->number.getValue() + 1;
    clip->transport.drive(AnimationState::playing, 5, driver.get(), next);
    step(*clip, 1.0);
    EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), 5) << "driven in this frame";
    EXPECT_EQ(clip->transport.getLookAhead(), driver.get());
    step(*clip, 1.0);
    EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), 6) << "advanced again the frame after";

    clip->applied.clear();
    clip->setTransportChangePending(true);
    step(*clip, 1.0);
    ASSERT_EQ(clip->applied.size(), 1u);
    EXPECT_DOUBLE_EQ(clip->applied[0].position, 6) << "applied before the advance";
}

TEST_F(Cues, TheLengthReachesTheTargetLengthAndTheFiniteLengthDecidesLooping)
{
    auto clip = makePlaying(10);
    EXPECT_DOUBLE_EQ(clip->parameters.targetLength.getValue(), 10);
    clip->transport.length.setValue(4, true);
    EXPECT_DOUBLE_EQ(clip->parameters.targetLength.getValue(), 4);
    EXPECT_DOUBLE_EQ(clip->parameters.getOut(), 4) << "a disabled out-point follows";

    struct Case
    {
        double length;
        bool finite;
    };
    qix::IgnoreVariableDependenciesDeclarator ignore;
    for (const Case c : {Case{0, false}, Case{CueTransport::endless, false}, Case{3, true}})
    {
        clip->transport.length.setValue(c.length, true);
        EXPECT_EQ(clip->hasFiniteLength(ignore), c.finite) << c.length;
        EXPECT_EQ(clip->parameters.declareVariableDependencies(&clip->parameters.looping, ignore), c.finite)
            << c.length;
    }
    auto alone = animationtest::make<kavel::CuePlayParameters>();
    EXPECT_FALSE(alone->declareVariableDependencies(&alone->looping, ignore)) << "no cue";
}

TEST_F(Cues, ACueTakesItsSetupsTimeBaseEachFrameUnlessItsClassKeepsItsOwn)
{
    auto* setup = new animationtest::CueTestSetup();
    setup->parameters.timeBase.setValue(25, 1);
    auto* follower = new CueTestClip();
    auto* keeper = new animationtest::CueTestOwnTimeClip();
    setup->elements.append(follower, false);
    setup->elements.append(keeper, false);
    run(setup);
    for (kavel::Cue* cue : {static_cast<kavel::Cue*>(follower), static_cast<kavel::Cue*>(keeper)})
        step(*cue, 0.04);
    EXPECT_EQ(follower->transport.timeBase.toString(), setup->parameters.timeBase.toString());
    EXPECT_EQ(keeper->transport.timeBase.toString(), qix::Rational(50, 1).toString());
    setup->parameters.timeBase.setValue(30, 1);
    step(*follower, 0.04);
    EXPECT_EQ(follower->transport.timeBase.toString(), qix::Rational(30, 1).toString());

    auto* alone = new CueTestClip();
    run(alone);
    step(*alone, 0.04);
    EXPECT_EQ(alone->transport.timeBase.toString(), qix::Rational(50, 1).toString()) << "no setup";
}

// Notes, across children, which transport changed to which state.
class ChildOrder : public qix::View
{
public:
    explicit ChildOrder(const kavel::CompositeCue& composite)
    {
        for (int i = 0; i < composite.cues.size(); ++i)
            observe(&composite.cues.getElement(i)->transport.state, false);
    }
    ~ChildOrder() override { unobserveAll(); }
    void objectChanged(qix::Object* observed, qix::Object* /*origin*/) override
    {
        if (const auto* cue = dynamic_cast<const kavel::Cue*>(observed->getOwner()->getOwner()))
            order.add(cue->label.getValue());
    }
    juce::StringArray order;
};

TEST_F(Cues, TheCompositesOperationsVisitTheirRunningChildrenInTheirOrder)
{
    auto sequence = animationtest::make<animationtest::CueTestSequence>();
    for (const char* name : {"a", "b", "c"})
    {
        auto* child = new CueTestClip();
        child->label.setValue(name);
        child->transport.length.setValue(5, true);
        sequence->cues.append(child, false);
    }
    sequence->cues.getElement(1)->activation.setValue(qix::ActivationState::inactive);
    struct Case
    {
        const char* what;
        void (kavel::CompositeCue::*operation)();
        const char* order;
        int64_t state;
    };
    const Case cases[] = {
        {"play", &kavel::CompositeCue::playCues, "a c", AnimationState::playing},
        {"pause", &kavel::CompositeCue::pauseCues, "a c", AnimationState::paused},
        {"finalize", &kavel::CompositeCue::finalizeCues, "a c", AnimationState::finalized},
        {"reset", &kavel::CompositeCue::resetCues, "c a", AnimationState::ready},
    };
    for (const Case& c : cases)
    {
        ChildOrder log(*sequence);
        (sequence.get()->*c.operation)();
        EXPECT_EQ(log.order.joinIntoString(" "), c.order) << c.what;
        EXPECT_EQ(sequence->cues.getElement(0)->transport.getState(), c.state) << c.what;
        EXPECT_EQ(sequence->cues.getElement(1)->transport.getState(), AnimationState::ready) << c.what;
    }
    EXPECT_TRUE(sequence->hasActiveCue());
    EXPECT_FALSE(sequence->hasPlayingCue());
    EXPECT_TRUE(sequence->hasUnfinishedCue());
    sequence->playCues();
    EXPECT_TRUE(sequence->hasPlayingCue());
    sequence->finalizeCues();
    EXPECT_FALSE(sequence->hasUnfinishedCue()) << "the inactive child does not count";
    for (int i = 0; i < 3; ++i)
        sequence->cues.getElement(i)->activation.setValue(qix::ActivationState::inactive);
    EXPECT_FALSE(sequence->hasActiveCue());
}

TEST_F(Cues, OlderStoredEntriesOnTheCueAndInItsTransportReachTheirNewPlaces)
{
    struct Case
    {
        const char* stored;
        double speed;
        bool looping;
        double position, length;
    };
    const Case cases[] = {
        {"{transport = {speed = 2.5, length = 8.0}}", 2.5, false, 0, 8},
        {"{transport = {looping = True, speed = 0.5}}", 0.5, true, 0, 0},
        {"{position = 3.0, length = 6.0}", 1, false, 3, 6},
        {"{transport = {length = 4.0}, speed = 2.0, looping = True}", 2, true, 0, 4},
    };
    for (const Case& c : cases)
    {
        auto clip = animationtest::make<CueTestClip>();
        qix::testing::RecordingContext recorded;
        const qix::StatePtr state = qix::State::parse(recorded.context, c.stored, "test");
        ASSERT_NE(state, nullptr) << c.stored;
        clip->loadFromState(recorded.context, *state);
        EXPECT_TRUE(recorded.recording.errors.empty()) << c.stored;
        EXPECT_TRUE(recorded.recording.warnings.empty()) << c.stored;
        EXPECT_DOUBLE_EQ(clip->parameters.speed.getValue(), c.speed) << c.stored;
        EXPECT_EQ(clip->parameters.looping.getValue(), c.looping) << c.stored;
        EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), c.position) << c.stored;
        EXPECT_DOUBLE_EQ(clip->transport.length.getValue(), c.length) << c.stored;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
