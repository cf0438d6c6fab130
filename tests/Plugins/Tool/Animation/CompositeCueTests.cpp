#include "Plugins/Tool/Animation/CueTestSupport.h"

#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AnimationState;

struct IgnoredDeclarations : qix::VariableDependenciesDeclarator
{
    void declare(qix::Object* /*object*/) override {}
};

// A (2 s), B (an enable cue on the rig's flag) and C (3 s).
class Sequences : public cuetest::CueTest
{
protected:
    void SetUp() override
    {
        CueTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        sequence = add<kavel::SequenceCue>();
        a = addWithLength<kavel::WaitingCue>(2.0, sequence);
        b = add<kavel::EnableCue>(sequence);
        b->target.set(&rig->flag, true);
        c = addWithLength<kavel::WaitingCue>(3.0, sequence);
        sequence->update(nextFrame());
    }

    kavel::SequenceCue* sequence = nullptr;
    kavel::WaitingCue* a = nullptr;
    kavel::EnableCue* b = nullptr;
    kavel::WaitingCue* c = nullptr;
};

TEST_F(Sequences, PlaysItsCuesOneAfterTheOther)
{
    EXPECT_DOUBLE_EQ(sequence->transport.length.getValue(), 5.0);
    struct Step
    {
        double at;
        int64_t a, b, c;
        double aAt, bAt, cAt;
        bool flag;
        int current;
    };
    const Step steps[] = {
        {1.0, AnimationState::playing, AnimationState::ready, AnimationState::ready, 1.0, 0.0, 0.0, false, 0},
        {2.0, AnimationState::finalized, AnimationState::finalized, AnimationState::playing, 2.0, 0.0, 0.0, true, 2},
        {3.5, AnimationState::finalized, AnimationState::finalized, AnimationState::playing, 2.0, 0.0, 1.5, true, 2},
        {5.0, AnimationState::finalized, AnimationState::finalized, AnimationState::finalized, 2.0, 0.0, 3.0, true, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.at);
        drive(*sequence, AnimationState::playing, s.at);
        expectAt(*a, s.a, s.aAt);
        expectAt(*b, s.b, s.bAt);
        expectAt(*c, s.c, s.cAt);
        EXPECT_EQ(rig->flag.getValue(), s.flag);
        EXPECT_EQ(sequence->currentCue.getValue(), s.current);
    }
    // Each entry's look-ahead: the sequence's own at its update, shifted and held.
    sequence->update(task->context.frameInformation);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sequence->getEntryLookAhead(i)->sourceLookAhead.get(), sequence->transport.getLookAhead());
    EXPECT_EQ(c->transport.getLookAhead(), sequence->getEntryLookAhead(2));
    EXPECT_DOUBLE_EQ(sequence->getEntryLookAhead(2)->start, 2.0);
    EXPECT_DOUBLE_EQ(sequence->getEntryLookAhead(2)->length, 3.0);
}

TEST_F(Sequences, AnInactiveCueTakesNoTimeAndKeepsItsPlace)
{
    b->setActivation(qix::ActivationState::inactive);
    sequence->update(nextFrame());
    EXPECT_DOUBLE_EQ(sequence->transport.length.getValue(), 5.0);
    drive(*sequence, AnimationState::playing, 2.0);
    expectAt(*c, AnimationState::playing, 0.0);
    expectAt(*b, AnimationState::ready, 0.0);
    EXPECT_FALSE(rig->flag.getValue());
    EXPECT_EQ(sequence->currentCue.getValue(), 2);
}

TEST_F(Sequences, RewindingResetsTheCuesFromTheLast)
{
    drive(*sequence, AnimationState::playing, 4.0);
    ASSERT_TRUE(rig->flag.getValue());
    cuetest::CueStateLog log;
    log.watch(*a, "A");
    log.watch(*b, "B");
    log.watch(*c, "C");
    log.watchValue(rig->flag, "flag");
    drive(*sequence, AnimationState::ready, 0.0);
    // B takes its action back in its own reaction to the reset, before the
    // reset reaches the transport's other observers.
    EXPECT_EQ(log.entries.joinIntoString(" "), "C flag B A");
    EXPECT_FALSE(rig->flag.getValue());
    for (const kavel::Cue* cue :
         {static_cast<kavel::Cue*>(a), static_cast<kavel::Cue*>(b), static_cast<kavel::Cue*>(c)})
        expectAt(*cue, AnimationState::ready, 0.0);
    EXPECT_EQ(sequence->currentCue.getValue(), 2) << "rewinding keeps the index";

    drive(*sequence, AnimationState::finalized, 5.0);
    for (const kavel::Cue* cue :
         {static_cast<kavel::Cue*>(a), static_cast<kavel::Cue*>(b), static_cast<kavel::Cue*>(c)})
        EXPECT_EQ(cue->transport.getState(), AnimationState::finalized);
    EXPECT_TRUE(rig->flag.getValue());
}

TEST_F(Sequences, AWaitingCueDelaysWhatFollows)
{
    auto* later = add<kavel::SequenceCue>();
    addWithLength<kavel::WaitingCue>(3.0, later);
    auto* open = add<kavel::ActivateCue>(later);
    open->target.set(&rig->box.state, true);
    auto* flagOn = add<kavel::EnableCue>(later);
    flagOn->target.set(&rig->flag, true);
    later->update(nextFrame());
    EXPECT_DOUBLE_EQ(later->transport.length.getValue(), 3.0);
    drive(*later, AnimationState::playing, 2.96);
    EXPECT_FALSE(rig->flag.getValue());
    drive(*later, AnimationState::playing, 3.0);
    EXPECT_TRUE(rig->flag.getValue());
}

TEST_F(Sequences, WithoutLookAheadOrCuesNothingIsDriven)
{
    auto* empty = add<kavel::SequenceCue>();
    empty->update(nextFrame());
    EXPECT_EQ(empty->transport.length.getValue(), 0.0);
    drive(*empty, AnimationState::playing, 1.0);
    EXPECT_EQ(empty->currentCue.getValue(), 0);

    // A playing state with no look-ahead leaves the children alone.
    sequence->transport.drive(AnimationState::playing, 1.0, nullptr, frameNumber());
    expectAt(*a, AnimationState::ready, 0.0);
    // Entries follow the cues: one fewer, one fewer look-ahead.
    sequence->cues.remove(c, true);
    sequence->update(nextFrame());
    EXPECT_NE(sequence->getEntryLookAhead(1), nullptr);
    EXPECT_EQ(sequence->getEntryLookAhead(2), nullptr);
    EXPECT_DOUBLE_EQ(sequence->transport.length.getValue(), 2.0);
}

using Simultaneous = cuetest::CueTest;

TEST_F(Simultaneous, PlaysItsCuesTogetherForAsLongAsTheLongest)
{
    auto* together = add<kavel::SimultaneousCue>();
    auto* shorter = addWithLength<kavel::WaitingCue>(1.0, together);
    auto* longer = addWithLength<kavel::WaitingCue>(4.0, together);
    auto* off = addWithLength<kavel::WaitingCue>(9.0, together);
    off->setActivation(qix::ActivationState::inactive);
    together->update(nextFrame());
    EXPECT_DOUBLE_EQ(together->transport.length.getValue(), 4.0);
    drive(*together, AnimationState::playing, 2.0);
    expectAt(*shorter, AnimationState::finalized, 1.0);
    expectAt(*longer, AnimationState::playing, 2.0);
    expectAt(*off, AnimationState::ready, 0.0);
    EXPECT_EQ(longer->transport.getLookAhead(), together->transport.getLookAhead());
    drive(*together, AnimationState::ready, 0.0);
    expectAt(*shorter, AnimationState::ready, 0.0);
    expectAt(*longer, AnimationState::ready, 0.0);
    EXPECT_EQ(together->getAnimationFunction(rig), nullptr);
}

using Repeats = cuetest::CueTest;

TEST_F(Repeats, PlaysItsInnerCueOnceARepetition)
{
    auto* repeat = add<kavel::RepeatCue>();
    auto* inner = new kavel::WaitingCue();
    inner->transport.length.setValue(2.5, false);
    inner->label.setValue("Intro", false);
    repeat->cue.set(inner, true);
    repeat->repetitions.setValue(3, true);
    repeat->update(nextFrame());
    EXPECT_DOUBLE_EQ(repeat->transport.length.getValue(), 7.5);

    drive(*repeat, AnimationState::playing, 6.0);
    expectAt(*inner, AnimationState::playing, 1.0);
    EXPECT_EQ(inner->transport.getLookAhead(), &repeat->getInnerLookAhead());
    drive(*repeat, AnimationState::paused, 2.0);
    expectAt(*inner, AnimationState::paused, 2.0);
    drive(*repeat, AnimationState::finalized, 7.5);
    expectAt(*inner, AnimationState::finalized, 0.0);
    drive(*repeat, AnimationState::ready, 0.0);
    expectAt(*inner, AnimationState::ready, 0.0);

    EXPECT_EQ(repeat->getDefaultFriendlyName(), "Repeat (Intro)");
    qix::SuccessStatus status;
    EXPECT_TRUE(repeat->checkValidity(status));
    inner->status.setError("Broken inside");
    EXPECT_FALSE(repeat->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Broken inside");
    EXPECT_EQ(status.getState(), qix::SuccessState::error);
}

TEST_F(Repeats, TheModeDecidesWhatTheUserMayEdit)
{
    auto* repeat = add<kavel::RepeatCue>();
    repeat->cue.set(new kavel::WaitingCue(), true);
    IgnoredDeclarations ignored;
    struct Case
    {
        int64_t mode;
        bool repetitionsEditable;
        bool lengthEditable;
    };
    for (const Case c :
         {Case{kavel::CueLoopMode::repetitions, true, false}, Case{kavel::CueLoopMode::totalTime, false, true}})
    {
        SCOPED_TRACE(c.mode);
        repeat->loopMode.setValue(c.mode);
        EXPECT_EQ(repeat->declareVariableDependencies(&repeat->repetitions, ignored), c.repetitionsEditable);
        EXPECT_EQ(repeat->hasEditableLength(ignored), c.lengthEditable);
        EXPECT_EQ(repeat->transport.declareVariableDependencies(&repeat->transport.length, ignored), c.lengthEditable);
        EXPECT_FALSE(repeat->hasFiniteLength(ignored));
    }
    // In total time the user's length stays.
    repeat->transport.length.setValue(10.0, true);
    repeat->update(nextFrame());
    EXPECT_DOUBLE_EQ(repeat->transport.length.getValue(), 10.0);
}

TEST_F(Repeats, StoredAndPutInsideCuesAreMadeFit)
{
    const qix::Ref<kavel::RepeatCue> stored(new kavel::RepeatCue());
    EXPECT_TRUE(toolplugintest::loadText(*stored, "{loopMode = \"infinite\", repetitions = 4}"));
    EXPECT_EQ(stored->loopMode.getValue(), kavel::CueLoopMode::repetitions);
    EXPECT_EQ(stored->repetitions.getValue(), 4);
    EXPECT_TRUE(toolplugintest::loadText(*stored, "{loopMode = \"totalTime\"}"));
    EXPECT_EQ(stored->loopMode.getValue(), kavel::CueLoopMode::totalTime);
    EXPECT_TRUE(toolplugintest::loadText(*stored, "{loopMode = \"infinite\"}"));
    EXPECT_EQ(stored->loopMode.getValue(), kavel::CueLoopMode::totalTime) << "the mode stays as it was";

    auto* repeat = add<kavel::RepeatCue>();
    qix::SuccessStatus status;
    EXPECT_FALSE(repeat->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Missing inner cue to loop.");
    EXPECT_EQ(repeat->getDefaultFriendlyName(), repeat->kavel::Cue::getDefaultFriendlyName());
    repeat->update(nextFrame());
    drive(*repeat, AnimationState::playing, 1.0);

    auto* looping = new kavel::WaitingCue();
    looping->parameters.looping.setValue(true, false);
    repeat->cue.set(looping, true);
    EXPECT_FALSE(looping->parameters.looping.getValue());
    // Switched back on by the user, it stays on.
    looping->parameters.looping.setValue(true, true);
    repeat->update(nextFrame());
    EXPECT_TRUE(looping->parameters.looping.getValue());
}

// An inner cue without length leaves the repeat nothing to divide by.
TEST_F(Repeats, AnInnerCueWithoutLengthStaysAtZero)
{
    auto* repeat = add<kavel::RepeatCue>();
    auto* inner = new kavel::EnableCue();
    inner->target.set(&rig->flag, true);
    repeat->cue.set(inner, true);
    repeat->repetitions.setValue(5, true);
    repeat->update(nextFrame());
    EXPECT_EQ(repeat->transport.length.getValue(), 0.0);
    drive(*repeat, AnimationState::playing, 3.0);
    expectAt(*inner, AnimationState::playing, 0.0);
    EXPECT_FALSE(std::isnan(inner->transport.position.getValue()));
    drive(*repeat, AnimationState::finalized, 0.0);
    expectAt(*inner, AnimationState::finalized, 0.0);
    EXPECT_TRUE(rig->flag.getValue());
}

using LookAheads = cuetest::CueTest;

TEST_F(LookAheads, SequenceEntriesShiftAndHoldTheirSourcesPrediction)
{
    const qix::Ref<kavel::SequenceCueTransportLookAhead> entry(new kavel::SequenceCueTransportLookAhead());
    entry->start = 2.0;
    entry->length = 3.0;
    EXPECT_EQ(entry->predictPosition(1.0), 0.0) << "without source";
    entry->sourceLookAhead.set(driver.get(), false);
    driver->running.setValue(true, false);
    driver->speed.setValue(2.0, false);
    struct Case
    {
        double source;
        double dt;
        double expected;
    };
    for (const Case c :
         {Case{1.0, 0.0, 0.0}, Case{3.0, 0.0, 1.0}, Case{3.0, 0.5, 2.0}, Case{6.0, 0.0, 3.0}, Case{-4.0, 0.0, 0.0}})
    {
        SCOPED_TRACE(c.source);
        driver->position.setValue(c.source, false);
        EXPECT_DOUBLE_EQ(entry->predictPosition(c.dt), c.expected);
    }
    EXPECT_TRUE(entry->isRunning());
    EXPECT_DOUBLE_EQ(entry->getSpeed(), 2.0);
}

TEST_F(LookAheads, RepeatsKeepTheRemainderWithThePredictionsSign)
{
    auto* inner = addWithLength<kavel::WaitingCue>(2.5);
    const qix::Ref<kavel::RepeatCueTransportLookAhead> repeat(new kavel::RepeatCueTransportLookAhead());
    repeat->cue.set(inner, false);
    EXPECT_EQ(repeat->predictPosition(0.0), 0.0) << "without source";
    EXPECT_FALSE(repeat->isRunning());
    EXPECT_DOUBLE_EQ(repeat->getSpeed(), 1.0);
    repeat->sourceLookAhead.set(driver.get(), false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        double innerLength;
        double source;
        double expected;
    };
    const Case cases[] = {
        {"inside the third repetition", 2.5, 6.0, 1.0},
        {"at a whole repetition", 2.5, 7.5, 0.0},
        {"before the start", 2.5, -6.0, -1.0},
        {"an inner cue without length", 0.0, 6.0, 0.0},
        {"an inner cue of endless length", kavel::CueTransport::endless, 6.0, 6.0},
        {"an undefined prediction", 2.5, nan, 0.0},
        {"an infinite prediction", 2.5, infinity, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        inner->transport.length.setValue(c.innerLength, true);
        driver->position.setValue(c.source, false);
        const double predicted = repeat->predictPosition(0.0);
        EXPECT_FALSE(std::isnan(predicted));
        EXPECT_DOUBLE_EQ(predicted, c.expected);
    }
    repeat->cue.set(nullptr, false);
    driver->position.setValue(6.0, false);
    EXPECT_EQ(repeat->predictPosition(0.0), 0.0) << "without inner cue";
}

// Look-aheads that lead back to themselves answer 0.
TEST_F(LookAheads, ACycleOfLookAheadsEnds)
{
    const qix::Ref<kavel::SequenceCueTransportLookAhead> first(new kavel::SequenceCueTransportLookAhead());
    const qix::Ref<kavel::RepeatCueTransportLookAhead> second(new kavel::RepeatCueTransportLookAhead());
    first->length = 10.0;
    second->cue.set(addWithLength<kavel::WaitingCue>(2.0), false);
    first->sourceLookAhead.set(second.get(), false);
    second->sourceLookAhead.set(first.get(), false);
    EXPECT_EQ(first->predictPosition(1.0), 0.0);
    EXPECT_EQ(second->predictPosition(1.0), 0.0);
    EXPECT_FALSE(first->isRunning());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
