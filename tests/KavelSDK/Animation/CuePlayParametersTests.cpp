#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <KavelSDK/Animation/CuePlayParameters.h>

#include <qix/core/ScopedAssignment.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::CuePlayMode;
using kavel::CuePlayParameters;

using CuePlayArithmetic = animationtest::AnimationTest;

// Parameters with in and out set behind the consistency rules, as any range
// may stand while the rules run.
qix::Ref<CuePlayParameters> makeRange(double in, double out)
{
    auto parameters = animationtest::make<CuePlayParameters>();
    const qix::ScopedAssignment quiet(*parameters);
    parameters->in.setEnabled(true, false);
    parameters->in.getValue()->setValue(in, false);
    parameters->out.setEnabled(true, false);
    parameters->out.getValue()->setValue(out, false);
    return parameters;
}

TEST_F(CuePlayArithmetic, ComputePositionStepsClampsWrapsBouncesAndEndsAsEachRowSays)
{
    struct Case
    {
        const char* what;
        int64_t mode;
        bool looping;
        bool secondState;
        double in, out, position;
        double expected;
        bool ended, bounced;
        // After advance: the second state and the signed speed.
        bool secondStateAfter;
        double speedAfter;
    };
    const Case cases[] = {
        {"forward ends at out", CuePlayMode::forward, false, false, 2, 5, 4.5, 5, true, false, false, 1},
        {"forward looping wraps to in", CuePlayMode::forward, true, false, 2, 5, 4.5, 2, false, false, false, 1},
        {"forward inside the range", CuePlayMode::forward, false, false, 2, 5, 3, 4, false, false, false, 1},
        {"pingPong first half reflects at out", CuePlayMode::pingPong, false, false, 2, 5, 4.5, 4.5, false, true, true,
         -1},
        {"pingPong second half ends at in", CuePlayMode::pingPong, false, true, 2, 5, 2.5, 2, true, true, false, 1},
        {"pingPong looping keeps reflecting", CuePlayMode::pingPong, true, true, 2, 5, 2.5, 2.5, false, true, false, 1},
        {"reversePingPong first half reflects at in", CuePlayMode::reversePingPong, false, false, 2, 5, 2.5, 2.5, false,
         true, true, 1},
        {"backward looping wraps to out", CuePlayMode::backward, true, false, 2, 5, 2.2, 5, false, false, false, -1},
        {"backward ends at in", CuePlayMode::backward, false, false, 2, 5, 2.2, 2, true, false, false, -1},
        {"below in is clamped before the step", CuePlayMode::forward, false, false, 2, 5, 0, 3, false, false, false, 1},
        {"above out is clamped before the step", CuePlayMode::backward, false, false, 2, 5, 9, 4, false, false, false,
         -1},
        // Clamped to 6, stepped to 5 (below in), reflected at in: 7; a clamp to out would give 8.
        {"in above out: the clamp gives in", CuePlayMode::reversePingPong, false, false, 6, 5, 5.5, 7, false, true,
         true, 1},
    };
    for (const Case& c : cases)
    {
        const auto parameters = makeRange(c.in, c.out);
        parameters->playMode.setValue(c.mode);
        parameters->looping.setValue(c.looping, true);
        parameters->playModeSecondState.setValue(c.secondState, true);

        bool ended = !c.ended;
        bool bounced = !c.bounced;
        const uint64_t before = parameters->playModeSecondState.getNumChanges();
        EXPECT_DOUBLE_EQ(parameters->computePosition(c.position, 1.0, ended, bounced), c.expected) << c.what;
        EXPECT_EQ(ended, c.ended) << c.what;
        EXPECT_EQ(bounced, c.bounced) << c.what;
        EXPECT_DOUBLE_EQ(parameters->computePosition(c.position, 1.0), c.expected) << c.what;
        EXPECT_EQ(parameters->playModeSecondState.getNumChanges(), before) << c.what << ": computing writes nothing";

        bool advancedEnd = !c.ended;
        EXPECT_DOUBLE_EQ(parameters->advance(c.position, 1.0, advancedEnd), c.expected) << c.what;
        EXPECT_EQ(advancedEnd, c.ended) << c.what;
        EXPECT_EQ(parameters->playModeSecondState.getValue(), c.secondStateAfter) << c.what;
        EXPECT_DOUBLE_EQ(parameters->getSignedSpeed(), c.speedAfter) << c.what;
    }
}

// In a space with undo, a bounce flips the half of the ping-pong in a
// volatile edit: playing forms no undo step.
TEST_F(CuePlayArithmetic, ABounceFlipsTheHalfOfAPingPongInAVolatileEdit)
{
    historytest::HistorySpace space("cue");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* parameters = static_cast<CuePlayParameters*>(CuePlayParameters::getStaticClass()->createObject());
    space.setRootObject(parameters, true);
    space.enableTransactions(&sink);
    {
        const qix::ScopedAssignment quiet(*parameters);
        parameters->in.setEnabled(true, false);
        parameters->in.getValue()->setValue(2.0, false);
        parameters->out.setEnabled(true, false);
        parameters->out.getValue()->setValue(5.0, false);
    }
    parameters->playMode.setValue(CuePlayMode::pingPong);
    {
        animationtest::VolatileWriteLog flips(parameters->playModeSecondState);
        bool ended = true;
        EXPECT_DOUBLE_EQ(parameters->advance(4.5, 1.0, ended), 4.5);
        EXPECT_FALSE(ended);
        EXPECT_DOUBLE_EQ(parameters->advance(2.5, 1.0, ended), 2.0);
        EXPECT_TRUE(ended);
        EXPECT_EQ(flips.writes, (std::vector<bool>{true, true}));
    }
    EXPECT_FALSE(parameters->playModeSecondState.getValue());
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(CuePlayArithmetic, TheSignedSpeedFollowsTheModeAndTheHalfOfAPingPong)
{
    struct Case
    {
        int64_t mode;
        double first, second;
    };
    const Case cases[] = {{CuePlayMode::forward, 2, 2},
                          {CuePlayMode::backward, -2, -2},
                          {CuePlayMode::pingPong, 2, -2},
                          {CuePlayMode::reversePingPong, -2, 2}};
    const auto parameters = animationtest::make<CuePlayParameters>();
    parameters->speed.setValue(2.0, true);
    for (const Case& c : cases)
    {
        parameters->playMode.setValue(c.mode);
        parameters->playModeSecondState.setValue(false, true);
        EXPECT_DOUBLE_EQ(parameters->getSignedSpeed(), c.first) << c.mode;
        parameters->playModeSecondState.setValue(true, true);
        EXPECT_DOUBLE_EQ(parameters->getSignedSpeed(), c.second) << c.mode;
    }
}

// --- consistency of the range ----------------------------------------------------------

using CuePlayRange = animationtest::AnimationTest;

TEST_F(CuePlayRange, EachWriteKeepsInOutAndTheTargetLengthConsistentAsItsRowSays)
{
    struct Case
    {
        const char* what;
        bool inOn, outOn;
        double in, out, length;
        std::function<void(CuePlayParameters&)> write;
        double inAfter, outAfter;
    };
    const auto setIn = [](double v) { return [v](CuePlayParameters& p) { p.in.getValue()->setValue(v, true); }; };
    const auto setOut = [](double v) { return [v](CuePlayParameters& p) { p.out.getValue()->setValue(v, true); }; };
    const auto setLength = [](double v) { return [v](CuePlayParameters& p) { p.targetLength.setValue(v, true); }; };
    const auto outOff = [](CuePlayParameters& p) { p.out.setEnabled(false, true); };
    const auto inOff = [](CuePlayParameters& p) { p.in.setEnabled(false, true); };
    const Case cases[] = {
        {"in above the length", true, true, 1, 8, 6, setIn(7), 6, 8},
        {"in above the length, then above out", true, true, 1, 4, 6, setIn(7), 4, 4},
        {"in above out without a length", true, true, 1, 4, 0, setIn(7), 4, 4},
        {"in inside the range", true, true, 1, 4, 6, setIn(3), 3, 4},
        {"out above the length", true, true, 1, 4, 6, setOut(9), 1, 6},
        {"out below in", true, true, 3, 5, 6, setOut(2), 3, 3},
        {"out switched off takes the length", true, true, 1, 4, 6, outOff, 1, 6},
        {"out switched off without a length", true, true, 1, 4, 0, outOff, 1, 4},
        {"a length change sets a disabled out", true, false, 1, 4, 6, setLength(10), 1, 10},
        {"a length change sets a zero out", true, true, 0, 0, 6, setLength(10), 0, 10},
        {"a length change leaves an enabled out", true, true, 1, 4, 6, setLength(10), 1, 4},
        {"a length of 0 leaves out", true, false, 1, 4, 6, setLength(0), 1, 4},
        {"in switched off goes to 0", true, true, 3, 4, 6, inOff, 0, 4},
        {"a negative in is stored as 0", true, true, 3, 4, 6, setIn(-2), 0, 4},
        {"a negative out is stored as 0 then pushed up to in", true, true, 0, 4, 6, setOut(-1), 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto parameters = makeRange(c.in, c.out);
        {
            const qix::ScopedAssignment quiet(*parameters);
            parameters->in.setEnabled(c.inOn, false);
            parameters->out.setEnabled(c.outOn, false);
            parameters->targetLength.setValue(c.length, false);
        }
        c.write(*parameters);
        EXPECT_DOUBLE_EQ(parameters->getIn(), c.inAfter) << c.what;
        EXPECT_DOUBLE_EQ(parameters->getOut(), c.outAfter) << c.what;
        EXPECT_FALSE(parameters->hasFlag(qix::Object::BeingAssigned)) << c.what;
    }
}

TEST_F(CuePlayRange, TheDefaultsHideOnlyTheTransportAutomationAndMakeATransactionUnit)
{
    const auto parameters = animationtest::make<CuePlayParameters>();
    EXPECT_TRUE(parameters->automateTransport.getValue());
    EXPECT_FALSE(parameters->in.isEnabled());
    EXPECT_FALSE(parameters->out.isEnabled());
    EXPECT_DOUBLE_EQ(parameters->speed.getValue(), 1.0);
    EXPECT_EQ(parameters->playMode.getValue(), CuePlayMode::forward);
    EXPECT_EQ(parameters->launchMode.getValue(), kavel::AnimationLaunchMode::manual);
    EXPECT_TRUE(parameters->resetAtPreload.getValue());
    EXPECT_TRUE(parameters->isTransactionUnit());
    EXPECT_TRUE(parameters->targetLength.isReadOnly());
    EXPECT_TRUE(parameters->playModeSecondState.isReadOnly());
    EXPECT_FALSE(parameters->isVariableVisible(&parameters->automateTransport));
    const qix::Object* const shown[] = {&parameters->launchMode, &parameters->deactivateAtEnd, &parameters->in,
                                        &parameters->looping};
    for (const qix::Object* variable : shown)
        EXPECT_TRUE(parameters->isVariableVisible(variable)) << variable->getClassName();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
