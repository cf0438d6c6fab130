#include "KavelSDK/Animation/FootageTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"
#include "qix/StateTestSupport.h"

#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using footagetest::FootageTestLamp;
using kavel::AnimationState;
using kavel::CuePlayMode;
using kavel::CueTransport;
using kavel::Footage;
using kavel::FootagePosition;
using qix::ActivationState;

constexpr int64_t active = ActivationState::active;
constexpr int64_t inactive = ActivationState::inactive;

class Footages : public footagetest::FootageTest
{
protected:
    qix::Ref<Footage> footage;
    qix::Ref<kavel::ElementAutomationTarget> automation;
    FootageTestLamp* lamp = nullptr;

    void SetUp() override
    {
        FootageTest::SetUp();
        footage = animationtest::make<Footage>();
        automation = animationtest::make<kavel::ElementAutomationTarget>();
        lamp = new FootageTestLamp();
        runActive(lamp);
        automation->target.set(lamp, true);
    }

    void TearDown() override
    {
        footage = nullptr;
        automation = nullptr;
        FootageTest::TearDown();
    }
};

TEST_F(Footages, TheActivationFollowsThePhaseAndTheWindows)
{
    struct Case
    {
        const char* what;
        bool preload, unload, activate, deactivate;
        int64_t phase;
        double t;
        int64_t loadingBefore, activationBefore;
        int64_t loading, activation;
    };
    constexpr int64_t ready = AnimationState::ready, playing = AnimationState::playing, paused = AnimationState::paused,
                      finalized = AnimationState::finalized;
    const Case cases[] = {
        {"before the span", false, false, true, true, ready, -1, active, active, active, inactive},
        {"in the span", false, false, true, true, playing, 5, active, inactive, active, active},
        {"paused in the span", false, false, true, true, paused, 5, active, inactive, active, active},
        {"at the span's end", false, false, true, true, playing, 10, active, active, active, inactive},
        {"after the span", false, false, true, true, finalized, 11, active, active, active, inactive},
        {"in the preload window", true, false, true, true, playing, -0.5, inactive, active, active, inactive},
        {"preloaded, before the window", true, false, true, true, ready, -2, active, active, inactive, inactive},
        {"preloaded, finalized", true, false, true, true, finalized, 11, inactive, active, active, inactive},
        {"unloaded later, before the span", false, true, true, true, ready, -1, inactive, active, active, inactive},
        {"unloaded later, finalized", false, true, true, true, finalized, 11, active, active, inactive, inactive},
        {"only deactivating, before the span", false, false, false, true, ready, -1, active, inactive, active, active},
        {"only deactivating, in the span", false, false, false, true, playing, 5, active, inactive, active, inactive},
        {"only activating, finalized", false, false, true, false, finalized, 11, active, inactive, active, active},
        {"neither, finalized", false, false, false, false, finalized, 11, inactive, inactive, inactive, inactive},
    };
    kavel::FootageActivation& edges = footage->activation;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        edges.preload.setEnabled(c.preload);
        edges.unload.setEnabled(c.unload);
        edges.activate.setValue(c.activate, true);
        edges.deactivate.setValue(c.deactivate, true);
        lamp->loading.setValue(c.loadingBefore);
        lamp->activation.setValue(c.activationBefore);
        footage->apply(c.t, 10, c.phase, nullptr, *automation, 1);
        EXPECT_EQ(lamp->loading.getValue(), c.loading);
        EXPECT_EQ(lamp->activation.getValue(), c.activation);
        footagetest::ChangeCount changes{&lamp->loading, &lamp->activation};
        footage->apply(c.t, 10, c.phase, nullptr, *automation, 2);
        EXPECT_EQ(changes.changes, 0) << "unchanged values notify nothing";
    }
    footage->activation.automateActivation.setValue(false, true);
    lamp->activation.setValue(active);
    footage->apply(-1, 10, ready, nullptr, *automation, 3);
    EXPECT_EQ(lamp->activation.getValue(), active) << "not automated";
}

// In a space with undo, what the footage writes reaches the other side
// without forming an undo step.
TEST_F(Footages, ApplyWritesEachVariableInAVolatileEdit)
{
    historytest::HistorySpace space("footage");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* played = static_cast<FootageTestLamp*>(FootageTestLamp::getStaticClass()->createObject());
    space.setRootObject(played, true);
    space.enableTransactions(&sink);
    automation->target.set(played, true);
    {
        animationtest::VolatileWriteLog activations(played->activation);
        animationtest::VolatileWriteLog loadings(played->loading);
        animationtest::VolatileWriteLog intensities(played->opacity);
        footage->activation.preload.setEnabled(true);
        footage->intensity.maximum.setValue(0.5, true);
        played->loading.setValue(inactive);
        played->activation.setValue(inactive);
        activations.writes.clear();
        loadings.writes.clear();
        footage->apply(2, 10, AnimationState::playing, nullptr, *automation, 1);
        EXPECT_EQ(activations.writes, std::vector<bool>{true});
        EXPECT_EQ(loadings.writes, std::vector<bool>{true});
        EXPECT_EQ(intensities.writes, std::vector<bool>{true});
    }
    automation->target.set(nullptr, true);
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(Footages, TheIntensityFadesBetweenItsBoundsAndKeepsItsTimes)
{
    kavel::FootageIntensity& level = footage->intensity;
    setFade(level.fadeIn, 2);
    setFade(level.fadeOut, 1);
    level.minimum.setValue(0.2, true);
    level.maximum.setValue(0.8, true);
    struct Case
    {
        double t, intensity;
    };
    for (const Case c : {Case{1, 0.5}, Case{9.5, 0.5}, Case{5, 0.8}, Case{0, 0.2}, Case{10, 0.2}, Case{-3, 0.2}})
        EXPECT_NEAR(level.compute(c.t, 10), c.intensity, 1e-12) << c.t;
    for (const Case c : {Case{-1, 0.2}, Case{1, 0.5}, Case{12, 0.2}})
    {
        footage->apply(c.t, 10, AnimationState::playing, nullptr, *automation, 1);
        EXPECT_NEAR(lamp->opacity.getValue(), c.intensity, 1e-12) << "clamped into the span: " << c.t;
    }
    std::set<double> times;
    level.collectKeyTimes(10, times);
    EXPECT_EQ(times, (std::set<double>{0, 2, 9, 10}));
    times.clear();
    level.collectKeyTimes(1.5, times);
    EXPECT_EQ(times, (std::set<double>{0, 0.5, 1.5})) << "a fade longer than the span marks nothing";

    level.fadeIn.setEnabled(false);
    level.fadeOut.setEnabled(false);
    EXPECT_DOUBLE_EQ(level.compute(0, 10), 0.8) << "without fades the maximum from the first instant";
    EXPECT_DOUBLE_EQ(level.compute(-0.1, 10), 0.2) << "outside the span the minimum";

    level.automateIntensity.setValue(false, true);
    lamp->opacity.setValue(0.3, true);
    footage->apply(5, 10, AnimationState::playing, nullptr, *automation, 2);
    EXPECT_DOUBLE_EQ(lamp->opacity.getValue(), 0.3) << "not automated";
    EXPECT_FALSE(level.maximum.isEditable());
    EXPECT_TRUE(level.automateIntensity.isEditable());
}

TEST_F(Footages, AFadeEvaluatesThroughItsShapeAndOneOfLengthZeroJumpsAtItsStart)
{
    auto ease = animationtest::make<kavel::OpacityEaseParameters>();
    EXPECT_EQ(ease->shape.get(), nullptr) << "the plug-in's default shape is not registered here";
    struct Case
    {
        const char* what;
        const char* shape;
        double length, x, value;
    };
    const Case cases[] = {
        {"no shape passes the ratio", nullptr, 2, 0.5, 0.25}, {"the identity", "FootageTestRamp", 2, 1, 0.5},
        {"another curve", "FootageTestSquare", 2, 1, 0.25},   {"before the start", "FootageTestSquare", 2, -0.5, 0},
        {"at the end", "FootageTestSquare", 2, 2, 1},         {"length 0 before its start", nullptr, 0, -0.01, 0},
        {"length 0 at its start", nullptr, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        ease->shape.set(c.shape != nullptr ? footagetest::create<kavel::FunctionShape>(c.shape) : nullptr, true);
        ease->length.setValue(c.length, true);
        EXPECT_DOUBLE_EQ(ease->evaluate(c.x), c.value) << c.what;
    }
}

TEST_F(Footages, OlderNamesLoadTheMaximumAndTheOffset)
{
    qix::testing::RecordingContext recorded;
    const qix::StatePtr state =
        qix::State::parse(recorded.context, "{intensity = {level = 0.4}, position = {shift = 0.25}}", "test");
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(footage->loadFromState(recorded.context, *state));
    EXPECT_TRUE(recorded.recording.errors.empty());
    EXPECT_DOUBLE_EQ(footage->intensity.maximum.getValue(), 0.4);
    EXPECT_DOUBLE_EQ(footage->position.offset.getValue(), 0.25);
}

TEST_F(Footages, ThePositionMapsLocalTimeThroughThePlayModeAndTheShape)
{
    struct Case
    {
        const char* what;
        int64_t mode;
        bool looping;
        double speed, offset, span, t;
        double natural, phase, position;
    };
    const Case cases[] = {
        {"forward", CuePlayMode::forward, false, 2, 0, 8, 3, 5, 0.6, 6},
        {"forward at the end stays", CuePlayMode::forward, false, 2, 0, 8, 7, 5, 1, 10},
        {"forward past the span", CuePlayMode::forward, false, 2, 0, 8, 9, 5, 1, 10},
        {"before the span the offset", CuePlayMode::forward, false, 2, 0.5, 8, -1, 5, 0.5, 5},
        {"backward", CuePlayMode::backward, false, 2, 0, 8, 3, 5, 0.6, 4},
        {"ping-pong", CuePlayMode::pingPong, false, 2, 0, 12, 7.5, 10, 0.75, 5},
        {"ping-pong on the way out", CuePlayMode::pingPong, false, 2, 0, 12, 2, 10, 0.2, 4},
        {"reverse ping-pong", CuePlayMode::reversePingPong, false, 2, 0, 12, 1, 10, 0.1, 8},
        {"reverse ping-pong coming back", CuePlayMode::reversePingPong, false, 2, 0, 12, 9, 10, 0.9, 8},
        {"looping wraps the phase", CuePlayMode::forward, true, 2, 0, 20, 6, 5, 0.2, 2},
        {"looping with an offset", CuePlayMode::forward, true, 2, 0.5, 20, 3, 5, 0.1, 1},
        {"speed 0 stays at the offset", CuePlayMode::forward, false, 0, 0.3, 8, 3, 0, 0.3, 3},
    };
    FootagePosition& position = footage->position;
    setRange(position, 0, 10);
    useRamp(position.shape);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        position.playMode.setValue(c.mode);
        position.looping.setValue(c.looping, true);
        position.speed.setValue(c.speed, true);
        position.offset.setValue(c.offset, true);
        EXPECT_DOUBLE_EQ(position.getNaturalLength(), c.natural);
        EXPECT_NEAR(position.getPhase(std::min(c.t, c.span)), c.phase, 1e-12);
        EXPECT_NEAR(position.compute(c.t, c.span), c.position, 1e-12);
    }
    position.playMode.setValue(CuePlayMode::forward);
    position.looping.setValue(false, true);
    position.speed.setValue(2, true);
    position.offset.setValue(0, true);
    position.shape.set(new footagetest::FootageTestSquare(), true);
    EXPECT_DOUBLE_EQ(position.compute(2.5, 8), 2.5) << "the shape bends the phase 0.5";
    setRange(position, 4, 4);
    EXPECT_DOUBLE_EQ(position.getNaturalLength(), 0) << "in equals out";
}

TEST_F(Footages, EndlessContentPlaysLinearlyAndApplyClampsTheTimeFirst)
{
    FootagePosition& position = footage->position;
    setRange(position, 2, CueTransport::endless);
    position.speed.setValue(1.5, true);
    EXPECT_EQ(position.getNaturalLength(), CueTransport::endless);
    for (const double span : {0.0, 3.0, 100.0})
        EXPECT_DOUBLE_EQ(position.compute(4, span), 8) << span;
    auto source = animationtest::make<kavel::SimpleCueTransportLookAhead>();
    footage->apply(4, 3, AnimationState::playing, source.get(), *automation, 7);
    EXPECT_DOUBLE_EQ(lamp->transport.position.getValue(), 6.5);
    EXPECT_EQ(lamp->transport.getState(), AnimationState::playing);
    EXPECT_EQ(lamp->transport.getLookAhead(), source.get());
    EXPECT_EQ(lamp->transport.getLastDrivenFrame(), 7);

    position.automateTransport.setValue(false, true);
    footage->apply(1, 3, AnimationState::playing, source.get(), *automation, 8);
    EXPECT_DOUBLE_EQ(lamp->transport.position.getValue(), 6.5) << "not automated";
}

TEST_F(Footages, TheSpeedFactorIsSignedByTheModeAndTheHalf)
{
    struct Case
    {
        int64_t mode;
        double t, factor;
    };
    const Case cases[] = {
        {CuePlayMode::forward, 2, 2},    {CuePlayMode::backward, 2, -2},        {CuePlayMode::pingPong, 2, 2},
        {CuePlayMode::pingPong, 7, -2},  {CuePlayMode::reversePingPong, 2, -2}, {CuePlayMode::reversePingPong, 7, 2},
        {CuePlayMode::pingPong, 30, -2},
    };
    FootagePosition& position = footage->position;
    setRange(position, 0, 10);
    position.speed.setValue(2, true);
    for (const Case& c : cases)
    {
        position.playMode.setValue(c.mode);
        EXPECT_DOUBLE_EQ(position.getSpeedFactor(c.t, 10), c.factor) << c.mode << " at " << c.t;
    }
}

TEST_F(Footages, ThePositionsKeyTimesMarkItsPeriods)
{
    struct Case
    {
        const char* what;
        int64_t mode;
        bool looping;
        double offset, span;
        std::set<double> times;
    };
    const Case cases[] = {
        {"once", CuePlayMode::forward, false, 0, 8, {0, 8}},
        {"looping", CuePlayMode::forward, true, 0, 12, {0, 5, 10, 12}},
        {"looping to the end", CuePlayMode::forward, true, 0, 10, {0, 5, 10}},
        {"offset", CuePlayMode::forward, true, 0.4, 9, {0, 3, 8, 9}},
        {"ping-pong turns", CuePlayMode::pingPong, true, 0, 12, {0, 5, 10, 12}},
    };
    FootagePosition& position = footage->position;
    setRange(position, 0, 10);
    position.speed.setValue(2, true);
    for (const Case& c : cases)
    {
        position.playMode.setValue(c.mode);
        position.looping.setValue(c.looping, true);
        position.offset.setValue(c.offset, true);
        std::set<double> times;
        position.collectKeyTimes(c.span, times);
        EXPECT_EQ(times, c.times) << c.what;
    }
    position.speed.setValue(0, true);
    position.looping.setValue(true, true);
    std::set<double> still;
    position.collectKeyTimes(6, still);
    EXPECT_EQ(still, (std::set<double>{0, 6})) << "content that does not move";
}

TEST_F(Footages, ThePositionFollowsTheDrivenTransportsLengthAndHidesTheLaunchSettings)
{
    FootagePosition& position = footage->position;
    auto* other = new FootageTestLamp();
    const qix::Ref<qix::Object> keepOther(other);
    lamp->transport.length.setValue(7, true);
    other->transport.length.setValue(3, true);
    position.targetTransport.set(&lamp->transport, true);
    EXPECT_DOUBLE_EQ(position.targetLength.getValue(), 7);
    EXPECT_DOUBLE_EQ(position.getOut(), 7) << "an out-point that is off follows";
    lamp->transport.length.setValue(9, true);
    EXPECT_DOUBLE_EQ(position.targetLength.getValue(), 9);
    position.targetTransport.set(&other->transport, true);
    EXPECT_DOUBLE_EQ(position.targetLength.getValue(), 3);
    lamp->transport.length.setValue(5, true);
    EXPECT_DOUBLE_EQ(position.targetLength.getValue(), 3) << "the old transport is no longer followed";
    position.targetTransport.set(nullptr, true);
    EXPECT_DOUBLE_EQ(position.targetLength.getValue(), 0);

    for (const qix::Object* hidden : {static_cast<const qix::Object*>(&position.launchMode),
                                      static_cast<const qix::Object*>(&position.deactivateAtEnd),
                                      static_cast<const qix::Object*>(&position.resetAtPreload),
                                      static_cast<const qix::Object*>(&position.targetTransport)})
        EXPECT_FALSE(position.isVariableVisible(hidden)) << position.getVariableIndex(hidden);
    EXPECT_TRUE(position.isVariableVisible(&position.automateTransport));
    EXPECT_TRUE(position.isVariableVisible(&position.speed));
    EXPECT_TRUE(position.looping.isEditable()) << "footage loops over its span";
    position.automateTransport.setValue(false, true);
    EXPECT_FALSE(position.speed.isEditable());
    EXPECT_FALSE(position.looping.isEditable());
    EXPECT_TRUE(position.automateTransport.isEditable());
}

TEST_F(Footages, SplittingCutsTheWindowsFadesAndPlayRangeAtTheLocalTime)
{
    struct Case
    {
        const char* what;
        int64_t mode;
        bool deactivate;
        double t;
        bool cut;
        double firstOut;
        bool firstOutOn;
        double secondIn;
        bool secondInOn;
        double secondOffset;
        bool secondActivate;
    };
    // In 0, out 10, speed 2, over a span of 8: the cut at 3 falls on the
    // position 6 (forward) or on the phase 0.3 (ping-pong).
    const Case cases[] = {
        {"forward", CuePlayMode::forward, true, 3, true, 6, true, 6, true, 0, true},
        {"forward, the first part not deactivating", CuePlayMode::forward, false, 3, true, 6, true, 6, true, 0, false},
        {"ping-pong keeps the range and moves the phase", CuePlayMode::pingPong, true, 3, true, 10, true, 0, false, 0.3,
         true},
        {"at 0 only copies", CuePlayMode::forward, true, 0, false, 10, true, 0, false, 0, true},
        {"before 0 only copies", CuePlayMode::forward, true, -1, false, 10, true, 0, false, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto first = animationtest::make<Footage>();
        auto second = animationtest::make<Footage>();
        setRange(first->position, 0, 10);
        first->position.speed.setValue(2, true);
        first->position.playMode.setValue(c.mode);
        first->activation.preload.setEnabled(true);
        first->activation.unload.setEnabled(true);
        first->activation.deactivate.setValue(c.deactivate, true);
        setFade(first->intensity.fadeIn, 1);
        setFade(first->intensity.fadeOut, 1);
        first->split(c.t, 8, *second);
        EXPECT_EQ(first->activation.unload.isEnabled(), !c.cut);
        EXPECT_TRUE(first->activation.preload.isEnabled());
        EXPECT_EQ(second->activation.preload.isEnabled(), !c.cut);
        EXPECT_TRUE(second->activation.unload.isEnabled());
        EXPECT_EQ(second->activation.activate.getValue(), c.secondActivate);
        EXPECT_EQ(first->intensity.fadeOut.isEnabled(), !c.cut);
        EXPECT_TRUE(first->intensity.fadeIn.isEnabled());
        EXPECT_EQ(second->intensity.fadeIn.isEnabled(), !c.cut);
        EXPECT_TRUE(second->intensity.fadeOut.isEnabled());
        EXPECT_DOUBLE_EQ(first->position.getOut(), c.firstOut);
        EXPECT_EQ(first->position.out.isEnabled(), c.firstOutOn);
        EXPECT_DOUBLE_EQ(second->position.getIn(), c.secondIn);
        EXPECT_EQ(second->position.in.isEnabled(), c.secondInOn);
        EXPECT_NEAR(second->position.offset.getValue(), c.secondOffset, 1e-12);
        EXPECT_DOUBLE_EQ(second->position.speed.getValue(), 2) << "copied";
    }
    auto untouched = animationtest::make<Footage>();
    auto target = animationtest::make<Footage>();
    target->position.speed.setValue(3, true);
    untouched->split(8, 8, *target);
    EXPECT_DOUBLE_EQ(target->position.speed.getValue(), 3) << "a cut at or past the end does nothing";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
