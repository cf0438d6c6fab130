#include "KavelSDK/Animation/AnimationTestSupport.h"

#include <KavelSDK/Animation/CueTransportDynamicVariable.h>
#include <KavelSDK/Animation/StandalonePlayer.h>

#include <qix/core/ScopedAssignment.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using animationtest::DynamicTestHolder;
using kavel::AnimationState;
using kavel::CueTransport;
using kavel::CueTransportDynamicVariable;

// A transport variable held by an element in the task's space, linked to the
// transport of the element's clip.
class TransportVariables : public animationtest::SteppedTest
{
protected:
    DynamicTestHolder* holder = nullptr;
    CueTransportDynamicVariable* variable = nullptr;

    void SetUp() override
    {
        SteppedTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        holder = new DynamicTestHolder();
        holder->clip.transport.length.setValue(10, true);
        variable =
            static_cast<CueTransportDynamicVariable*>(CueTransportDynamicVariable::getStaticClass()->createObject());
        holder->variables.append(variable, false);
        run(holder);
        frame->number.setValue(41, false);
    }

    CueTransport& value() const { return *static_cast<CueTransport*>(variable->getValue()); }
    CueTransport& target() const { return holder->clip.transport; }

    // Moves the value as a user would, which pushes it to the target.
    void setValue(int64_t state, double position)
    {
        {
            const qix::ScopedAssignment quiet(value());
            value().setState(state, false);
            value().length.setValue(10, false);
        }
        value().position.setValue(position, true);
    }
};

TEST_F(TransportVariables, TheValueIsAPlayableTransportCopiedFromTheTemplate)
{
    EXPECT_NE(qix::Object::castTo<kavel::StandalonePlayableCueTransport>(variable->getValue()), nullptr);
    EXPECT_EQ(variable->getValueClass(), kavel::StandalonePlayableCueTransport::getStaticClass());
    variable->setDefaultValue(&target());
    auto* made = qix::Object::castTo<kavel::StandalonePlayableCueTransport>(variable->defaultValue.get());
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->length.getValue(), 10);
    EXPECT_EQ(made->getClass(), kavel::StandalonePlayableCueTransport::getStaticClass()) << "the value's class stays";
}

TEST_F(TransportVariables, TheValueDrivesItsTargetWithItsOwnLookAheadOrTheFallback)
{
    struct Case
    {
        const char* what;
        bool valueHasLookAhead;
        int64_t state;
        double position;
    };
    const Case cases[] = {
        {"without a look-ahead of its own", false, AnimationState::playing, 3.5},
        {"with the value's look-ahead", true, AnimationState::paused, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        variable->setTarget(&target(), false);
        auto own = animationtest::make<kavel::SimpleCueTransportLookAhead>();
        value().installLookAhead(c.valueHasLookAhead ? own.get() : nullptr);
        animationtest::TriggerLog log(target());
        setValue(c.state, c.position);
        EXPECT_EQ(target().getState(), c.state);
        EXPECT_DOUBLE_EQ(target().position.getValue(), c.position);
        EXPECT_EQ(target().getLastDrivenFrame(), 41) << "the holder's frame";
        EXPECT_EQ(log.take(), "") << "a drive fires nothing";
        if (c.valueHasLookAhead)
            EXPECT_EQ(target().getLookAhead(), own.get());
        else
        {
            const kavel::SimpleCueTransportLookAhead& fallback = variable->getFallbackLookAhead();
            EXPECT_EQ(target().getLookAhead(), &fallback);
            EXPECT_DOUBLE_EQ(fallback.position.getValue(), c.position);
            EXPECT_DOUBLE_EQ(fallback.speed.getValue(), 1.0);
            EXPECT_FALSE(fallback.running.getValue());
        }
        variable->setTarget(nullptr, false);
    }
}

TEST_F(TransportVariables, TheValueMirrorsTheObservedTransportWithoutItsTriggers)
{
    variable->setTarget(&target(), false);
    animationtest::TriggerLog log(value());
    target().timeBase.setValue(24, 1);
    target().length.setValue(7, true);
    target().drive(AnimationState::playing, 2.5, nullptr, 3);
    EXPECT_EQ(value().getState(), AnimationState::playing);
    EXPECT_TRUE(value().isPlaying());
    EXPECT_DOUBLE_EQ(value().position.getValue(), 2.5);
    EXPECT_DOUBLE_EQ(value().length.getValue(), 7);
    EXPECT_EQ(value().timeBase.toString(), target().timeBase.toString());
    target().finalize.trigger();
    EXPECT_EQ(value().getState(), AnimationState::finalized);
    EXPECT_DOUBLE_EQ(value().position.getValue(), 7);
    EXPECT_EQ(log.take(), "") << "the target's finalize is not the value's";
    EXPECT_EQ(target().getState(), AnimationState::finalized) << "the mirrored value does not drive it back";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
