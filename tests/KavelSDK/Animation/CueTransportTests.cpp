#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "qix/ServiceTestSupport.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Animation/CueTransportSeekMessage.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/Integer.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using animationtest::CueTestClip;
using kavel::AnimationState;
using kavel::CueTransport;

using CueTransports = animationtest::AnimationTest;

// A clip of the given length whose play parameters follow it, ready.
qix::Ref<CueTestClip> makeClip(double length)
{
    auto clip = animationtest::make<CueTestClip>();
    clip->transport.length.setValue(length, true);
    return clip;
}

void setRange(kavel::CuePlayParameters& parameters, double in, double out)
{
    parameters.in.setEnabled(true, true);
    parameters.in.getValue()->setValue(in, true);
    parameters.out.setEnabled(true, true);
    parameters.out.getValue()->setValue(out, true);
}

TEST_F(CueTransports, WritingPositionAndChangingStateFollowThePlayRangeAsEachRowSays)
{
    struct Case
    {
        const char* what;
        bool withParameters;
        bool backwards;
        double length;
        int64_t stateBefore;
        std::function<void(CueTransport&)> act;
        double position;
        int64_t stateAfter;
        const char* fired;
    };
    const auto writePosition = [](double x) { return [x](CueTransport& t) { t.position.setValue(x, true); }; };
    const auto enter = [](int64_t s) { return [s](CueTransport& t) { t.setState(s, true); }; };
    const Case cases[] = {
        {"beyond the length stores the length and finalizes", false, false, 10, AnimationState::ready,
         writePosition(12), 10, AnimationState::finalized, "finalize"},
        {"the start of the range keeps ready", false, false, 10, AnimationState::ready, writePosition(0), 0,
         AnimationState::ready, ""},
        {"elsewhere pauses a ready transport", false, false, 10, AnimationState::ready, writePosition(4), 4,
         AnimationState::paused, ""},
        {"a finalized transport moved elsewhere pauses", false, false, 10, AnimationState::finalized, writePosition(4),
         4, AnimationState::paused, ""},
        {"a playing transport keeps playing", false, false, 10, AnimationState::playing, writePosition(4), 4,
         AnimationState::playing, ""},
        {"the in-point starts the range of a cue", true, false, 10, AnimationState::ready, writePosition(2), 2,
         AnimationState::ready, ""},
        {"the out-point ends the range of a cue", true, false, 10, AnimationState::paused, writePosition(8), 8,
         AnimationState::finalized, "finalize"},
        {"backwards the range starts at the out-point", true, true, 10, AnimationState::paused,
         enter(AnimationState::ready), 8, AnimationState::ready, "reset"},
        {"backwards the range ends at the in-point", true, true, 10, AnimationState::paused,
         enter(AnimationState::finalized), 2, AnimationState::finalized, "finalize"},
        {"forwards finalize goes to the out-point", true, false, 10, AnimationState::paused,
         enter(AnimationState::finalized), 8, AnimationState::finalized, "finalize"},
        {"length 0 without parameters: writing 0 finalizes", false, false, 0, AnimationState::ready,
         [](CueTransport& t) {
             {
                 const qix::ScopedAssignment quiet(t);
                 t.position.setValue(1, false);
             }
             t.position.setValue(0, true);
         },
         0, AnimationState::finalized, "finalize"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto clip = makeClip(c.length);
        qix::Ref<CueTransport> alone;
        CueTransport* transport = &clip->transport;
        if (!c.withParameters)
        {
            alone = animationtest::make<CueTransport>();
            alone->length.setValue(c.length, true);
            transport = alone.get();
        }
        else
        {
            setRange(clip->parameters, 2, 8);
            if (c.backwards)
                clip->parameters.playMode.setValue(kavel::CuePlayMode::backward);
        }
        {
            const qix::ScopedAssignment quiet(*transport);
            transport->state.setValue(c.stateBefore);
            transport->position.setValue(c.withParameters ? 5 : 0, false);
        }
        animationtest::TriggerLog log(*transport);
        c.act(*transport);
        EXPECT_DOUBLE_EQ(transport->position.getValue(), c.position);
        EXPECT_EQ(transport->getState(), c.stateAfter);
        EXPECT_EQ(log.take(), c.fired);
    }
}

TEST_F(CueTransports, FinalizeIsEditableOnAnEndlessTransportOnlyBelowAnOutPointThatEnds)
{
    struct Case
    {
        const char* what;
        double length;
        bool outOn;
        double out;
        bool editable;
    };
    const Case cases[] = {
        {"a known length", 10, false, 0, true},
        {"endless without out-point", CueTransport::endless, false, 0, false},
        {"endless with an out-point", CueTransport::endless, true, 5, true},
        {"endless with an endless out-point", CueTransport::endless, true, CueTransport::endless, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto clip = makeClip(c.length);
        if (c.outOn)
        {
            const qix::ScopedAssignment quiet(clip->parameters);
            clip->parameters.out.setEnabled(true, false);
            clip->parameters.out.getValue()->setValue(c.out, false);
        }
        qix::IgnoreVariableDependenciesDeclarator ignore;
        EXPECT_EQ(clip->transport.declareVariableDependencies(&clip->transport.finalize, ignore), c.editable);
    }
    qix::IgnoreVariableDependenciesDeclarator ignore;
    auto alone = animationtest::make<CueTransport>();
    alone->length.setValue(CueTransport::endless, true);
    EXPECT_FALSE(alone->declareVariableDependencies(&alone->finalize, ignore)) << "without parameters";
    EXPECT_FALSE(alone->declareVariableDependencies(&alone->length, ignore)) << "length: no cue owns it";
    auto clip = makeClip(1);
    EXPECT_FALSE(clip->transport.declareVariableDependencies(&clip->transport.length, ignore))
        << "length: the cue's length is not editable";
}

TEST_F(CueTransports, DriveMovesWithoutTriggerNotesTheFrameAndReappliesAnActiveCue)
{
    auto clip = makeClip(10);
    clip->transport.setState(AnimationState::playing, false);
    auto lookAhead = animationtest::make<kavel::SimpleCueTransportLookAhead>();
    animationtest::TriggerLog log(clip->transport);
    clip->applied.clear();
    clip->transport.drive(AnimationState::playing, 4, lookAhead.get(), 7);
    EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), 4);
    EXPECT_EQ(clip->transport.getLookAhead(), lookAhead.get());
    EXPECT_EQ(clip->transport.getLastDrivenFrame(), 7);
    EXPECT_EQ(log.take(), "");
    ASSERT_EQ(clip->applied.size(), 1u) << "an active cue applies at once";
    EXPECT_EQ(clip->applied[0].state, AnimationState::playing);
    EXPECT_DOUBLE_EQ(clip->applied[0].position, 4);
    EXPECT_FALSE(clip->isTransportChangePending());

    clip->transport.drive(AnimationState::ready, 6, lookAhead.get(), 8);
    EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), 6) << "ready inside drive does not rewind";
    EXPECT_EQ(clip->transport.getState(), AnimationState::ready);
    EXPECT_EQ(log.take(), "");
    ASSERT_EQ(clip->applied.size(), 2u);
    EXPECT_DOUBLE_EQ(clip->applied[1].position, 6);

    clip->activation.setValue(qix::ActivationState::inactive);
    clip->transport.drive(AnimationState::paused, 3, lookAhead.get(), 9);
    EXPECT_EQ(clip->applied.size(), 2u) << "an inactive cue applies at its next advance";
    EXPECT_TRUE(clip->isTransportChangePending());
}

TEST_F(CueTransports, ProgressAliasesVisibilityAndAssignmentToAReal)
{
    auto alone = animationtest::make<CueTransport>();
    struct Case
    {
        int64_t state;
        double length, position;
        double progress;
    };
    const Case cases[] = {{AnimationState::finalized, 10, 2, 1},
                          {AnimationState::ready, 10, 2, 0},
                          {AnimationState::paused, 10, 2.5, 0.25},
                          {AnimationState::paused, 0, 0, 0},
                          {AnimationState::playing, 4, 4, 1}};
    for (const Case& c : cases)
    {
        const qix::ScopedAssignment quiet(*alone);
        alone->state.setValue(c.state);
        alone->length.setValue(c.length, false);
        alone->position.setValue(c.position, false);
        EXPECT_DOUBLE_EQ(alone->getProgress(), c.progress) << c.state << " " << c.position << "/" << c.length;
    }

    qix::Real fed;
    ASSERT_TRUE(alone->canAssignTo(fed));
    alone->assignTo(fed);
    EXPECT_DOUBLE_EQ(fed.getValue(), 4);

    EXPECT_EQ(alone->getVariableByName("looping"), nullptr);
    EXPECT_EQ(alone->getVariableByName("speed"), nullptr);
    EXPECT_FALSE(alone->isVariableVisible(&alone->play));
    EXPECT_FALSE(alone->isVariableVisible(&alone->playing));
    EXPECT_FALSE(alone->hasMarkers());
    auto clip = makeClip(3);
    EXPECT_EQ(clip->transport.getVariableByName("looping"), &clip->parameters.looping);
    EXPECT_EQ(clip->transport.getVariableByName("speed"), &clip->parameters.speed);
    EXPECT_TRUE(clip->transport.isVariableVisible(&clip->transport.pause));
}

TEST_F(CueTransports, LookAheadsPredictForwardClampAndCutTheirLoops)
{
    auto simple = animationtest::make<kavel::SimpleCueTransportLookAhead>();
    simple->position.setValue(2, true);
    simple->speed.setValue(0.5, true);
    simple->running.setValue(true, true);
    EXPECT_DOUBLE_EQ(simple->predictPosition(4), 4);
    EXPECT_TRUE(simple->isRunning());

    auto shift = animationtest::make<kavel::ShiftAndClampCueTransportLookAhead>();
    EXPECT_FALSE(shift->isRunning()) << "no source";
    EXPECT_DOUBLE_EQ(shift->getSpeed(), 1.0);
    EXPECT_DOUBLE_EQ(shift->predictPosition(1), 0);
    shift->sourceLookAhead.set(simple.get(), true);
    struct Case
    {
        double start, end, dt, predicted;
    };
    const Case cases[] = {{1, 10, 4, 3}, {5, 10, 0, 0}, {1, 3, 4, 2}, {6, 3, 0, 0}};
    for (const Case& c : cases)
    {
        shift->startTime.setValue(c.start, true);
        shift->endTime.setValue(c.end, true);
        EXPECT_DOUBLE_EQ(shift->predictPosition(c.dt), c.predicted) << c.start << ".." << c.end << " +" << c.dt;
    }

    auto first = animationtest::make<kavel::DecoratorCueTransportLookAhead>();
    auto second = animationtest::make<kavel::DecoratorCueTransportLookAhead>();
    first->sourceLookAhead.set(second.get(), true);
    second->sourceLookAhead.set(first.get(), true);
    EXPECT_FALSE(first->isRunning());
    EXPECT_DOUBLE_EQ(first->getSpeed(), 0);
    EXPECT_DOUBLE_EQ(first->predictPosition(1), 0);
}

TEST_F(CueTransports, TheMasterPredictsWithoutTurningThePingPongAndFindsTheNextFrameOrStaysWhilePaused)
{
    auto clip = makeClip(10);
    auto master = animationtest::make<kavel::MasterCueTransportLookAhead>();
    EXPECT_DOUBLE_EQ(master->predictPosition(1), 0) << "without transport and parameters";
    master->transport.set(&clip->transport, true);
    master->parameters.set(&clip->parameters, true);
    clip->parameters.playMode.setValue(kavel::CuePlayMode::pingPong);
    clip->transport.position.setValue(9.5, true);
    clip->transport.setState(AnimationState::playing, false);
    EXPECT_DOUBLE_EQ(master->predictPosition(1), 9.5);
    EXPECT_FALSE(clip->parameters.playModeSecondState.getValue());
    EXPECT_TRUE(master->isRunning());

    clip->parameters.playMode.setValue(kavel::CuePlayMode::forward);
    clip->transport.position.setValue(1.0, true);
    EXPECT_EQ(master->getNextFrameIndex(25), 26u);
    clip->transport.setState(AnimationState::paused, false);
    EXPECT_DOUBLE_EQ(master->predictPosition(3), 1.0) << "paused: the position stays";
    EXPECT_EQ(master->getNextFrameIndex(25), 25u) << "paused: the current index once the step is past 1000000 s";
    auto still = animationtest::make<kavel::SimpleCueTransportLookAhead>();
    still->position.setValue(1.0, true);
    still->speed.setValue(0, true);
    EXPECT_EQ(still->getNextFrameIndex(25), 25u);
}
// The rendering side's end of a seek made on the user interface.
TEST_F(CueTransports, ASeekMessageMovesItsTransportAsAUserSeekAndNothingOnceItIsGone)
{
    auto clip = makeClip(10);
    animationtest::TriggerLog log(clip->transport);
    qix::testing::RecordingContext recorded;
    kavel::CueTransportSeekMessage(&clip->transport, 10).apply(recorded.context);
    EXPECT_DOUBLE_EQ(clip->transport.position.getValue(), 10);
    EXPECT_EQ(clip->transport.getState(), AnimationState::finalized) << "the reaction runs";
    EXPECT_EQ(log.take(), "finalize");

    kavel::CueTransportSeekMessage orphan(&clip->transport, 4);
    clip = nullptr;
    orphan.apply(recorded.context);
    EXPECT_EQ(orphan.transport.get(), nullptr);
    EXPECT_TRUE(recorded.recording.errors.empty());

    auto alone = animationtest::make<CueTransport>();
    alone->length.setValue(10, true);
    alone->seek(12);
    EXPECT_DOUBLE_EQ(alone->position.getValue(), 10) << "a seek on the rendering thread stays here";
}

// A service of the test's own on a thread of its own, with the name it is
// given.
class SeekingService : public qix::Service
{
public:
    explicit SeekingService(const juce::String& name) : qix::Service(name) {}
};

// A seek made on the user interface's thread reaches the rendering side's
// copy of the transport (a space of the same name, the same uids) as a
// message; a seek on any other service's thread stays where it is made.
TEST_F(CueTransports, ASeekOnTheUserInterfaceReachesTheRenderingCopyThroughAMessage)
{
    qix::ObjectSpace renderingSpace("seeking");
    program->rendering()->addObjectSpace(&renderingSpace);
    auto* copy = new CueTestClip();
    copy->transport.length.setValue(10, true);
    renderingSpace.setRootObject(copy, true);

    struct Case
    {
        const char* serviceName;
        bool reaches;
    };
    for (const Case c : {Case{"plain", false}, Case{"userinterface", true}})
    {
        SCOPED_TRACE(c.serviceName);
        SeekingService service(c.serviceName);
        program->addService(&service);
        qix::ObjectSpace space("seeking");
        service.addObjectSpace(&space);
        qix::Integer configuration(0);
        ASSERT_TRUE(service.start(&configuration));
        std::atomic<bool> sought{false};
        service.runOnServiceThread([&] {
            auto* original = new CueTestClip();
            original->transport.length.setValue(10, true);
            space.setRootObject(original, true);
            original->transport.seek(4);
            sought = original->transport.position.getValue() == 4;
            space.setRootObject(nullptr, true);
        });
        EXPECT_TRUE(servicetest::eventually([&] { return sought.load(); }));
        if (c.reaches)
            EXPECT_GE(program->rendering()->getNumQueuedMessages(), 1);
        animationtest::TriggerLog log(copy->transport);
        program->rendering()->processQueuedMessages(program->rendering()->getExecutionContext());
        EXPECT_DOUBLE_EQ(copy->transport.position.getValue(), c.reaches ? 4 : 0);
        EXPECT_EQ(copy->transport.getState(), c.reaches ? AnimationState::paused : AnimationState::ready)
            << "the rendering side's reaction runs there";
        EXPECT_EQ(log.take(), "");
        service.stop(10000);
        service.removeObjectSpace(&space);
        program->removeService(&service);
    }
    renderingSpace.setRootObject(nullptr, true);
    program->rendering()->removeObjectSpace(&renderingSpace);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
