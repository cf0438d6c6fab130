#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "qix/ProgramTestSupport.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ExecutionContext.h>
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
using animationtest::PlayerTestDeck;
using kavel::AnimationState;
using kavel::StandalonePlayableCueTransport;
using kavel::StandalonePlayer;

// Elements whose transports play by themselves, stepped frame by frame.
class StandalonePlayers : public animationtest::SteppedTest
{
protected:
    // A deck of the given length with a player, shown in the element tree
    // of a hall run in the task's space.
    PlayerTestDeck* makeDeck(double length)
    {
        auto* hall = new animationtest::AnimationTestHall();
        auto* deck = new PlayerTestDeck();
        deck->transport.length.setValue(length, true);
        deck->transport.player.set(new StandalonePlayer(), true);
        hall->elements.append(deck, false);
        run(hall);
        return deck;
    }

    static StandalonePlayer& playerOf(PlayerTestDeck& deck) { return *deck.transport.getPlayer(); }

    // Places the position without a reaction to it, as loading does.
    static void place(kavel::CueTransport& transport, double position)
    {
        const qix::ScopedAssignment quiet(transport);
        transport.position.setValue(position, false);
    }

    // Loads the text into a new object of the class, and answers it.
    template <class T>
    static qix::Ref<T> load(const char* text, qix::testing::RecordingContext& recorded)
    {
        auto made = animationtest::make<T>();
        const qix::StatePtr state = qix::State::parse(recorded.context, text, "test");
        EXPECT_NE(state, nullptr) << text;
        if (state != nullptr)
            made->loadFromState(recorded.context, *state);
        return made;
    }
};

TEST_F(StandalonePlayers, GivingTheTransportAPlayerPointsItThereAndItsParametersFollowTheLength)
{
    auto deck = animationtest::make<PlayerTestDeck>();
    StandalonePlayableCueTransport& transport = deck->transport;
    transport.length.setValue(8, true);
    EXPECT_EQ(transport.getCuePlayParameters(), nullptr);
    EXPECT_EQ(transport.getVariableByName("speed"), nullptr);
    for (const qix::Object* button :
         {static_cast<qix::Object*>(&transport.play), static_cast<qix::Object*>(&transport.pause),
          static_cast<qix::Object*>(&transport.playing)})
        EXPECT_FALSE(transport.isVariableVisible(button)) << "nothing plays it";
    EXPECT_TRUE(transport.isVariableVisible(&transport.reset));

    auto* player = new StandalonePlayer();
    transport.player.set(player, true);
    EXPECT_EQ(player->getTargetTransport(), &transport);
    EXPECT_DOUBLE_EQ(player->parameters.targetLength.getValue(), 8);
    EXPECT_EQ(transport.getCuePlayParameters(), &player->parameters);
    EXPECT_EQ(transport.getVariableByName("speed"), &player->parameters.speed);
    EXPECT_EQ(transport.getVariableByName("looping"), &player->parameters.looping);
    for (const qix::Object* button :
         {static_cast<qix::Object*>(&transport.play), static_cast<qix::Object*>(&transport.pause),
          static_cast<qix::Object*>(&transport.playing)})
        EXPECT_TRUE(transport.isVariableVisible(button)) << "its player plays it";

    transport.length.setValue(5, true);
    EXPECT_DOUBLE_EQ(player->parameters.targetLength.getValue(), 5);
    EXPECT_DOUBLE_EQ(player->parameters.getOut(), 5) << "a disabled out-point follows";
    player->parameters.in.setEnabled(true);
    player->parameters.in.getValue()->setNumericValue(1);
    double start = 0, end = 0;
    transport.getPlayRange(start, end);
    EXPECT_DOUBLE_EQ(start, 1);
    EXPECT_DOUBLE_EQ(end, 5);

    EXPECT_EQ(StandalonePlayableCueTransport::of(deck.get()), &transport);
    EXPECT_EQ(StandalonePlayableCueTransport::of(player), nullptr);

    transport.player.set(nullptr, true);
    EXPECT_EQ(transport.getCuePlayParameters(), nullptr);
    transport.getPlayRange(start, end);
    EXPECT_DOUBLE_EQ(start, 0) << "without a player the range is the length";
    EXPECT_DOUBLE_EQ(end, 5);
}

TEST_F(StandalonePlayers, APlayerAdvancesAPlayingTargetThatNoDriverPlacedInTheFrame)
{
    struct Case
    {
        const char* what;
        double length;
        double from, dt;
        bool drivenThisFrame;
        int64_t startState;
        double position;
        int64_t state;
        const char* fired;
    };
    const Case cases[] = {
        {"inside the range", 10, 2, 0.5, false, AnimationState::playing, 2.5, AnimationState::playing, ""},
        {"length 0 finalizes at the first advance", 0, 0, 0.04, false, AnimationState::playing, 0,
         AnimationState::finalized, "finalize"},
        {"the out-point ends it", 10, 9.9, 0.5, false, AnimationState::playing, 10, AnimationState::finalized,
         "finalize"},
        {"driven by another in this frame", 10, 2, 0.5, true, AnimationState::playing, 2, AnimationState::playing, ""},
        {"paused", 10, 2, 0.5, false, AnimationState::paused, 2, AnimationState::paused, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerTestDeck* deck = makeDeck(c.length);
        kavel::CueTransport& transport = deck->transport;
        transport.setState(c.startState, false);
        place(transport, c.from);
        auto other = animationtest::make<kavel::SimpleCueTransportLookAhead>();
        if (c.drivenThisFrame)
            transport.drive(c.startState, c.from, other.get(), frame->number.getValue() + 1);
        animationtest::TriggerLog log(transport);
        step(playerOf(*deck), c.dt);
        EXPECT_DOUBLE_EQ(transport.position.getValue(), c.position);
        EXPECT_EQ(transport.getState(), c.state);
        EXPECT_EQ(log.take(), c.fired);
        if (c.drivenThisFrame)
            EXPECT_EQ(transport.getLookAhead(), other.get()) << "the other driver's look-ahead stays";
        else if (c.startState == AnimationState::playing)
        {
            EXPECT_EQ(transport.getLookAhead(), &playerOf(*deck).getLookAhead());
            EXPECT_EQ(transport.getLastDrivenFrame(), frame->number.getValue());
        }
    }
}

TEST_F(StandalonePlayers, ThePlayersLookAheadPredictsItsTargetAfterThePreload)
{
    PlayerTestDeck* deck = makeDeck(10);
    StandalonePlayer& player = playerOf(*deck);
    player.parameters.speed.setValue(2, true);
    deck->transport.setState(AnimationState::playing, false);
    place(deck->transport, 3);
    EXPECT_EQ(player.getLookAhead().transport.get(), &deck->transport);
    EXPECT_EQ(player.getLookAhead().parameters.get(), &player.parameters);
    EXPECT_DOUBLE_EQ(player.getLookAhead().predictPosition(0.5), 4);
    EXPECT_TRUE(player.getLookAhead().isRunning());
    EXPECT_EQ(player.getLookAhead().getFriendlyName(), player.getFriendlyName());
}

TEST_F(StandalonePlayers, ReachingTheEndSwitchesOffTheElementThatShowsTheTransportWhenAsked)
{
    for (const bool deactivateAtEnd : {true, false})
    {
        PlayerTestDeck* deck = makeDeck(1);
        ASSERT_TRUE(kavel::Element::isShownInElementTree(deck));
        playerOf(*deck).parameters.deactivateAtEnd.setValue(deactivateAtEnd, true);
        deck->activation.setValue(qix::ActivationState::active);
        deck->transport.setState(AnimationState::playing, false);
        place(deck->transport, 0.9);
        step(playerOf(*deck), 0.5);
        EXPECT_EQ(deck->transport.getState(), AnimationState::finalized);
        EXPECT_EQ(deck->activation.getValue(),
                  deactivateAtEnd ? qix::ActivationState::inactive : qix::ActivationState::active)
            << deactivateAtEnd;
    }
}

TEST_F(StandalonePlayers, APlayerWithoutTargetIsInvalidAndNeitherPreloadsNorActivates)
{
    auto player = animationtest::make<StandalonePlayer>();
    qix::SuccessStatus status;
    EXPECT_FALSE(player->checkValidity(status));
    EXPECT_EQ(status.state.getValue(), qix::SuccessState::error);
    EXPECT_EQ(status.message.getValue(), "No target transport");
    EXPECT_FALSE(player->onPreload());
    EXPECT_FALSE(player->onActivate());
    player->onDeactivate();
    EXPECT_EQ(player->getTypeColour(), kavel::Animation::typeColour);

    PlayerTestDeck* deck = makeDeck(4);
    EXPECT_TRUE(playerOf(*deck).checkValidity(status));
    EXPECT_TRUE(playerOf(*deck).isLoaded());
}

TEST_F(StandalonePlayers, AnActivationRestartsTheTargetWhenTheLaunchModeSaysSo)
{
    PlayerTestDeck* deck = makeDeck(4);
    StandalonePlayer& player = playerOf(*deck);
    player.parameters.launchMode.setValue(kavel::AnimationLaunchMode::restartWithActivation);
    deck->transport.setState(AnimationState::paused, false);
    place(deck->transport, 2);
    deck->getParentElement()->activation.setValue(qix::ActivationState::active);
    deck->activation.setValue(qix::ActivationState::active);
    ASSERT_TRUE(player.isActive());
    EXPECT_EQ(deck->transport.getState(), AnimationState::playing);
    EXPECT_DOUBLE_EQ(deck->transport.position.getValue(), 0) << "rewound on the way";
    deck->activation.setValue(qix::ActivationState::inactive);
    EXPECT_EQ(deck->transport.getState(), AnimationState::ready) << "rewound when switched off";
}

TEST_F(StandalonePlayers, AStoredPlayerLoadsItsOlderFlatEntriesIntoItsParameters)
{
    struct Case
    {
        const char* stored;
        double offset, speed;
        bool automateTransport, looping;
        double out;
    };
    const Case cases[] = {
        {"{shift = 0.25}", 0.25, 1, true, false, 0},
        {"{target = 7, shape = {}, transport = {}, footageLookAhead = {}}", 0, 1, true, false, 0},
        {"{automateTransport = False, looping = True}", 0, 1, false, true, 0},
        {"{footage = {speed = 2.0, automateTransport = False}}", 0, 2, false, false, 0},
        {"{footage = {position = {shift = 0.5, looping = True, parameters = {speed = 3.0}}}}", 0.5, 3, true, true, 0},
        {"{out = {enabled = True, value = 1.5}, parameters = {speed = 0.5}}", 0, 0.5, true, false, 1.5},
    };
    for (const Case& c : cases)
    {
        qix::testing::RecordingContext recorded;
        const auto player = load<StandalonePlayer>(c.stored, recorded);
        EXPECT_TRUE(recorded.recording.errors.empty()) << c.stored;
        EXPECT_TRUE(recorded.recording.warnings.empty()) << c.stored;
        EXPECT_DOUBLE_EQ(player->parameters.offset.getValue(), c.offset) << c.stored;
        EXPECT_DOUBLE_EQ(player->parameters.speed.getValue(), c.speed) << c.stored;
        EXPECT_EQ(player->parameters.automateTransport.getValue(), c.automateTransport) << c.stored;
        EXPECT_EQ(player->parameters.looping.getValue(), c.looping) << c.stored;
        EXPECT_DOUBLE_EQ(player->parameters.getOut(), c.out) << c.stored;
    }
}

TEST_F(StandalonePlayers, AnEndlessTransportLoadsFromItsDefaultAndFromText)
{
    const auto deck = animationtest::make<animationtest::PlayerTestEndlessDeck>();
    EXPECT_EQ(deck->transport.length.getValue(), kavel::CueTransport::endless);
    EXPECT_FALSE(deck->transport.player.isSet());

    qix::testing::RecordingContext recorded;
    const auto loaded = load<StandalonePlayableCueTransport>("{length=+oo}", recorded);
    EXPECT_TRUE(recorded.recording.errors.empty());
    EXPECT_EQ(loaded->length.getValue(), kavel::CueTransport::endless);
    EXPECT_FALSE(loaded->player.isSet()) << "no older entry, no document: nothing to convert";
}

TEST_F(StandalonePlayers, AnOlderTransportMovesItsSettingsIntoANewPlayer)
{
    struct Case
    {
        const char* stored;
        double speed;
        bool looping;
        int64_t launchMode;
        bool deactivateAtEnd;
        double length;
        int64_t state;
        const char* fired;
    };
    using Mode = kavel::AnimationLaunchMode;
    const Case cases[] = {
        {"{speed = 2.0, length = 6.0}", 2, false, Mode::restartWithActivation, false, 6, AnimationState::paused,
         "pause"},
        {"{looping = True, pause = True}", 1, true, Mode::restartWithActivation, false, 0, AnimationState::playing,
         "pause"},
        {"{pause = False, linkWithActivation = \"bidirectionalLinkedWithActivation\"}", 1, false,
         Mode::restartWithActivation, true, 0, AnimationState::ready, ""},
        {"{pause = False, rewindOnActivation = False}", 1, false, Mode::manual, false, 0, AnimationState::ready, ""},
        {"{pause = False, linkWithActivation = \"none\", backward = True, forward = False}", 1, false, Mode::manual,
         false, 0, AnimationState::ready, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        auto transport = animationtest::make<StandalonePlayableCueTransport>();
        animationtest::TriggerLog log(*transport);
        qix::testing::RecordingContext recorded;
        const qix::StatePtr state = qix::State::parse(recorded.context, c.stored, "test");
        ASSERT_NE(state, nullptr);
        transport->loadFromState(recorded.context, *state);
        EXPECT_TRUE(recorded.recording.errors.empty());
        EXPECT_TRUE(recorded.recording.warnings.empty());
        StandalonePlayer* player = transport->getPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->getTargetTransport(), transport.get());
        EXPECT_DOUBLE_EQ(player->parameters.speed.getValue(), c.speed);
        EXPECT_EQ(player->parameters.looping.getValue(), c.looping);
        EXPECT_EQ(player->parameters.launchMode.getValue(), c.launchMode);
        EXPECT_EQ(player->parameters.deactivateAtEnd.getValue(), c.deactivateAtEnd);
        EXPECT_DOUBLE_EQ(transport->length.getValue(), c.length);
        EXPECT_DOUBLE_EQ(player->parameters.targetLength.getValue(), c.length);
        EXPECT_EQ(transport->getState(), c.state);
        EXPECT_EQ(log.take(), c.fired) << "a stored pause True plays again without a trigger";
    }
}

// Older documents kept standalone players among an element's animations.
TEST_F(StandalonePlayers, AnAnimationBankMovesItsStoredPlayersIntoTheElementsTransport)
{
    struct Case
    {
        const char* what;
        const char* stored;
        double speed; // of the transport's player; 0: none
        int animations;
        std::vector<juce::String> warnings;
    };
    const char* twoPlayers = "'PlayerTestDeck {label = \"Deck\", tools = {=> 'AnimationBank {animations = {"
                             "=> 'StandalonePlayer {parameters = {speed = 2.0}}, => 'CueTestClip {}, "
                             "=> 'StandalonePlayer {parameters = {speed = 5.0}}}}}}";
    const Case cases[] = {
        {"two players: the first is kept",
         twoPlayers,
         2,
         1,
         {"warning Multiple standalone players for Deck used the first one loaded"}},
        {"an older footage cue is a player",
         "'PlayerTestDeck {tools = {=> 'AnimationBank {animations = {=> 'LocalFootageCue {shift = 0.5, "
         "parameters = {speed = 4.0}}}}}}",
         4,
         0,
         {}},
        {"nothing needs one",
         "'PlayerTestPlainDeck {label = \"Plain\", tools = {=> 'AnimationBank {animations = {"
         "=> 'StandalonePlayer {}, => 'CueTestClip {}}}}}",
         0,
         1,
         {"warning Could not find the target of a standalone player (Plain doesn't need one), it will be removed"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<juce::String> reported;
        auto* view = new runtime_test::RecordingView(reported);
        qix::ExecutionContext& current = qix::getCurrentExecutionContext();
        current.addView(view);
        qix::testing::RecordingContext recorded;
        const qix::StatePtr state = qix::State::parse(recorded.context, c.stored, "test");
        const qix::Ref<qix::Object> loaded(
            state != nullptr ? qix::Object::createObjectFromState(recorded.context, *state, nullptr, 0, nullptr)
                             : nullptr);
        current.removeView(view); // which deletes it
        auto* element = qix::Object::castTo<kavel::AnnotatedElement>(loaded.get());
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(recorded.recording.errors.empty());
        EXPECT_EQ(reported, c.warnings);
        StandalonePlayableCueTransport* transport = StandalonePlayableCueTransport::of(element);
        StandalonePlayer* player = transport != nullptr ? transport->getPlayer() : nullptr;
        if (c.speed == 0)
            EXPECT_EQ(player, nullptr);
        else
        {
            ASSERT_NE(player, nullptr);
            EXPECT_DOUBLE_EQ(player->parameters.speed.getValue(), c.speed);
            EXPECT_EQ(player->getTargetTransport(), transport);
        }
        ASSERT_EQ(element->tools.size(), 1);
        auto* bank = qix::Object::castTo<kavel::AnimationBank>(element->tools.getElement(0));
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->animations.size(), c.animations);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
