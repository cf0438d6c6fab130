#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "qix/StateTestSupport.h"

#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <functional>

#include <qix/core/ScopedAssignment.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using animationtest::AnimationTestTransport;
using animationtest::TriggerLog;
using kavel::AnimationState;

// Notes every state the transport passes through.
class StateLog : public qix::View
{
public:
    explicit StateLog(AnimationTestTransport& watched) : transport(watched) { observe(&transport.state, false); }
    ~StateLog() override { unobserveAll(); }
    void objectChanged(qix::Object*, qix::Object*) override { seen.add(transport.state.toString()); }

    AnimationTestTransport& transport;
    juce::StringArray seen;
};

using TransportReactions = animationtest::AnimationTest;

// What each write from outside does, from each state it matters in.
TEST_F(TransportReactions, EachWriteMovesTheStateAndFiresOnlyTheTriggersOfItsRow)
{
    struct Case
    {
        const char* what;
        int64_t from;
        std::function<void(AnimationTestTransport&)> write;
        int64_t to;
        // Every trigger that fired, the written one included.
        const char* triggersSeen;
        // The states an observer of `state` sees, in order.
        const char* statesSeen;
        // `playing` is put out of step first, to show it re-aligned.
        bool playingOutOfStep = false;
    };
    const auto fire = [](qix::Trigger AnimationTestTransport::*trigger) {
        return [trigger](AnimationTestTransport& t) { (t.*trigger).trigger(); };
    };
    const auto setPlaying = [](bool on) { return [on](AnimationTestTransport& t) { t.playing.setValue(on, true); }; };
    const auto writeState = [](int64_t s) { return [s](AnimationTestTransport& t) { t.state.setValue(s); }; };
    const auto setState = [](int64_t s) { return [s](AnimationTestTransport& t) { t.setState(s, true); }; };
    using T = AnimationTestTransport;
    const Case cases[] = {
        {"reset from ready", AnimationState::ready, fire(&T::reset), AnimationState::ready, "reset", ""},
        {"reset from playing", AnimationState::playing, fire(&T::reset), AnimationState::ready, "reset", "ready"},
        {"reset from paused", AnimationState::paused, fire(&T::reset), AnimationState::ready, "reset", "ready"},
        {"reset from finalized", AnimationState::finalized, fire(&T::reset), AnimationState::ready, "reset", "ready"},
        {"play on ready", AnimationState::ready, fire(&T::play), AnimationState::playing, "play", "playing"},
        {"play on finalized passes through ready", AnimationState::finalized, fire(&T::play), AnimationState::playing,
         "play", "ready playing"},
        {"play on paused resumes", AnimationState::paused, fire(&T::play), AnimationState::playing, "play", "playing"},
        {"pause on playing", AnimationState::playing, fire(&T::pause), AnimationState::paused, "pause", "paused"},
        {"pause on ready", AnimationState::ready, fire(&T::pause), AnimationState::ready, "pause", ""},
        {"pause on paused", AnimationState::paused, fire(&T::pause), AnimationState::paused, "pause", ""},
        {"pause on finalized", AnimationState::finalized, fire(&T::pause), AnimationState::finalized, "pause", ""},
        {"finalize from playing", AnimationState::playing, fire(&T::finalize), AnimationState::finalized, "finalize",
         "finalized"},
        {"finalize from ready", AnimationState::ready, fire(&T::finalize), AnimationState::finalized, "finalize",
         "finalized"},
        {"playing := true on paused", AnimationState::paused, setPlaying(true), AnimationState::playing, "play",
         "playing"},
        {"playing := true on finalized", AnimationState::finalized, setPlaying(true), AnimationState::playing, "play",
         "playing"},
        {"playing := false while playing", AnimationState::playing, setPlaying(false), AnimationState::paused, "pause",
         "paused"},
        {"state written directly", AnimationState::ready, writeState(AnimationState::playing), AnimationState::playing,
         "", "playing", true},
        {"state written directly away from playing", AnimationState::playing, writeState(AnimationState::finalized),
         AnimationState::finalized, "", "finalized", true},
        {"setState to the current state", AnimationState::paused, setState(AnimationState::paused),
         AnimationState::paused, "", "", true},
        {"setState to another state", AnimationState::paused, setState(AnimationState::finalized),
         AnimationState::finalized, "finalize", "finalized"},
        {"previous", AnimationState::playing, fire(&T::previous), AnimationState::playing, "previous", ""},
        {"next", AnimationState::paused, fire(&T::next), AnimationState::paused, "next", ""},
    };
    for (const Case& c : cases)
    {
        const auto transport = animationtest::make<AnimationTestTransport>();
        transport->setState(c.from, false);
        if (c.playingOutOfStep)
        {
            const qix::ScopedAssignment quiet(*transport);
            transport->playing.setValue(c.from != AnimationState::playing, false);
        }
        TriggerLog triggers(*transport);
        StateLog states(*transport);
        c.write(*transport);

        EXPECT_EQ(transport->getState(), c.to) << c.what;
        EXPECT_EQ(transport->playing.getValue(), c.to == AnimationState::playing) << c.what;
        EXPECT_EQ(triggers.take(), c.triggersSeen) << c.what;
        EXPECT_EQ(states.seen.joinIntoString(" "), c.statesSeen) << c.what;
    }
}

// --- storage, copies, older names, editing ----------------------------------------------

using TransportStorage = animationtest::AnimationTest;

TEST_F(TransportStorage, ADocumentKeepsTheStateButNoTriggerAndNoPlayingWhileAPlainExportKeepsAll)
{
    const auto transport = animationtest::make<AnimationTestTransport>();
    transport->play.trigger();
    transport->next.trigger();
    ASSERT_EQ(transport->getState(), AnimationState::playing);

    const qix::StatePtr document = qix::exportObjectToState(*transport, qix::ExportSkipDefaults);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->findVariable("state"), nullptr);
    EXPECT_EQ(document->findVariable("state")->getString(), "playing");
    for (const char* left : {"reset", "play", "pause", "finalize", "previous", "next", "playing"})
        EXPECT_EQ(document->findVariable(left), nullptr) << left;

    const qix::StatePtr plain = qix::exportObjectToState(*transport, 0);
    for (const char* kept : {"reset", "play", "pause", "finalize", "previous", "next", "playing", "state"})
        EXPECT_NE(plain->findVariable(kept), nullptr) << kept;

    // Loading recomputes `playing` from the state.
    const auto loaded = animationtest::make<AnimationTestTransport>();
    qix::testing::RecordingContext recorded;
    ASSERT_TRUE(loaded->loadFromState(recorded.context, *document));
    EXPECT_EQ(loaded->getState(), AnimationState::playing);
    EXPECT_TRUE(loaded->playing.getValue());
    EXPECT_EQ(loaded->play.getCount(), 0u);
}

TEST_F(TransportStorage, LoadingReadsOlderNamesAndStateTextsAndReportsAnUnknownTextAsTheBaseDoes)
{
    struct Case
    {
        const char* stored;
        int64_t state;
        // Counts of reset, pause, finalize after loading.
        uint64_t resets, pauses, finalizes;
        const char* reported;
    };
    const Case cases[] = {
        {"{stop = 4}", AnimationState::ready, 0, 4, 0, ""},
        {"{backward = 2}", AnimationState::ready, 2, 0, 0, ""},
        {"{forward = 3}", AnimationState::ready, 0, 0, 3, ""},
        {"{state = \"animationReset\"}", AnimationState::ready, 0, 0, 0, ""},
        {"{state = \"animationUpdated\"}", AnimationState::playing, 0, 0, 0, ""},
        {"{state = \"animationFinalized\"}", AnimationState::finalized, 0, 0, 0, ""},
        {"{state = \"paused\"}", AnimationState::paused, 0, 0, 0, ""},
        {"{state = \"animationRewound\"}", AnimationState::ready, 0, 0, 0,
         "Could not find enumeration element \"animationRewound\""},
    };
    for (const Case& c : cases)
    {
        const auto transport = animationtest::make<AnimationTestTransport>();
        qix::testing::RecordingContext recorded;
        const qix::StatePtr state = qix::State::parse(recorded.context, c.stored, "test");
        ASSERT_NE(state, nullptr) << c.stored;
        transport->loadFromState(recorded.context, *state);
        juce::StringArray errors;
        for (const juce::String& e : recorded.recording.errors)
            errors.add(e);
        EXPECT_EQ(transport->getState(), c.state) << c.stored;
        EXPECT_EQ(transport->playing.getValue(), c.state == AnimationState::playing) << c.stored;
        EXPECT_EQ(transport->reset.getCount(), c.resets) << c.stored;
        EXPECT_EQ(transport->pause.getCount(), c.pauses) << c.stored;
        EXPECT_EQ(transport->finalize.getCount(), c.finalizes) << c.stored;
        if (juce::String(c.reported).isEmpty())
            EXPECT_TRUE(errors.isEmpty()) << c.stored << ": " << errors.joinIntoString(" / ");
        else
            EXPECT_TRUE(errors.joinIntoString(" / ").contains(c.reported))
                << c.stored << ": " << errors.joinIntoString(" / ");
    }
}

TEST_F(TransportStorage, ACopyTakesTheStateButNoTriggerCount)
{
    const auto source = animationtest::make<AnimationTestTransport>();
    source->finalize.trigger();
    source->previous.trigger();
    const auto target = animationtest::make<AnimationTestTransport>();
    TriggerLog triggers(*target);
    source->copyTo(*target);
    EXPECT_EQ(target->getState(), AnimationState::finalized);
    EXPECT_EQ(target->finalize.getCount(), 0u);
    EXPECT_EQ(target->previous.getCount(), 0u);
    EXPECT_EQ(triggers.take(), "") << "no reaction runs in the target";
    EXPECT_FALSE(target->hasFlag(qix::Object::BeingAssigned));
}

TEST_F(TransportStorage, TheStateIsNeverEditableAndTheMarkerButtonsShowOnlyWithMarkers)
{
    const auto transport = animationtest::make<AnimationTestTransport>();
    EXPECT_TRUE(transport->isTransactionUnit());
    EXPECT_FALSE(transport->state.isEditable());
    EXPECT_TRUE(transport->playing.isEditable());
    EXPECT_TRUE(transport->play.isEditable());
    for (const bool markers : {false, true})
    {
        transport->markers = markers;
        EXPECT_EQ(transport->isVariableVisible(&transport->previous), markers);
        EXPECT_EQ(transport->isVariableVisible(&transport->next), markers);
        EXPECT_TRUE(transport->isVariableVisible(&transport->play));
        EXPECT_TRUE(transport->isVariableVisible(&transport->state));
    }
    EXPECT_EQ(transport->getVariableByName("stop"), &transport->pause);
    EXPECT_EQ(transport->getVariableByName("backward"), &transport->reset);
    EXPECT_EQ(transport->getVariableByName("forward"), &transport->finalize);
    EXPECT_EQ(transport->getVariableByName("state"), &transport->state);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
