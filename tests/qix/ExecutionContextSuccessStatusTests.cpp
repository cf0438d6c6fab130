#include <qix/values/Integer.h>
#include <qix/core/Library.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using qix::SuccessState;

TEST(SuccessStatusValues, StartAsSuccessWithoutMessage)
{
    const qix::SuccessStatus status;
    EXPECT_TRUE(status.isSuccess());
    EXPECT_EQ(status.getMessage(), "");
    EXPECT_EQ(status.toString(), "success");
}

TEST(SuccessStatusValues, TextIsTheStateAndTheMessage)
{
    EXPECT_EQ(qix::SuccessStatus(int64_t(SuccessState::warning), "look").toString(), "warning: look");
    EXPECT_EQ(qix::SuccessStatus(int64_t(SuccessState::error), "M").toString(), "error: M");
    EXPECT_EQ(qix::SuccessStatus(int64_t(SuccessState::error), "").toString(), "error");
}

struct OutcomeCase
{
    const char* name;
    bool succeeded;
    const char* message;
    int64_t state;
};

class Outcomes : public ::testing::TestWithParam<OutcomeCase>
{
};

TEST_P(Outcomes, SetTheStateByTheOutcomeRule)
{
    const auto& c = GetParam();
    qix::SuccessStatus fromSetter(int64_t(SuccessState::error), "earlier");
    fromSetter.setFromOutcome(c.succeeded, c.message);
    EXPECT_EQ(fromSetter.getState(), c.state);
    EXPECT_EQ(fromSetter.getMessage(), c.message);

    const qix::SuccessStatus constructed(c.succeeded, juce::String(c.message));
    EXPECT_EQ(constructed.getState(), c.state);
    EXPECT_EQ(constructed.getMessage(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, Outcomes,
                         ::testing::Values(OutcomeCase{"quietSuccess", true, "", SuccessState::success},
                                           OutcomeCase{"successWithRemark", true, "note", SuccessState::warning},
                                           OutcomeCase{"failure", false, "", SuccessState::error},
                                           OutcomeCase{"failureWithMessage", false, "why", SuccessState::error}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SuccessStatusChanges, NotifyOnlyWhenStateOrMessageDiffer)
{
    qix::SuccessStatus status;
    const auto initial = status.getNumChanges();
    status.setSuccess("");
    EXPECT_EQ(status.getNumChanges(), initial);
    status.setWarning("w");
    const auto afterWarning = status.getNumChanges();
    EXPECT_GT(afterWarning, initial);
    status.setWarning("w");
    EXPECT_EQ(status.getNumChanges(), afterWarning);
    status.setError("w");
    EXPECT_GT(status.getNumChanges(), afterWarning);
    EXPECT_TRUE(status.isError());
}

// Conversions need the classes of the values they convert between.
class ActivationStates : public ::testing::Test
{
protected:
    void SetUp() override { qix::initializeCoreLibraries(); }
    void TearDown() override { qix::shutdownCoreLibraries(); }
};

TEST_F(ActivationStates, ConvertFromBooleansAndIntegers)
{
    struct Case
    {
        int integer;
        int64_t expected;
    };
    for (const Case c : {Case{0, qix::ActivationState::inactive}, Case{5, qix::ActivationState::active},
                         Case{-1, qix::ActivationState::active}})
    {
        qix::ActivationState state(qix::ActivationState::activationRequested);
        const qix::Integer integer(c.integer);
        ASSERT_TRUE(state.canConvertFrom(integer));
        state.convertFrom(integer);
        EXPECT_EQ(state.getValue(), c.expected) << c.integer;
    }
    qix::ActivationState state(qix::ActivationState::active);
    state.convertFrom(qix::Boolean(false));
    EXPECT_EQ(state.getValue(), qix::ActivationState::inactive);
    state.convertFrom(qix::Boolean(true));
    EXPECT_EQ(state.getValue(), qix::ActivationState::active);
}

TEST_F(ActivationStates, OnlyAFullyActiveStateAssignsTrue)
{
    for (const auto& [value, expected] :
         {std::pair{qix::ActivationState::active, true}, std::pair{qix::ActivationState::activationRequested, false},
          std::pair{qix::ActivationState::inactive, false}})
    {
        const qix::ActivationState state(value);
        qix::Boolean target(!expected);
        ASSERT_TRUE(state.canAssignTo(target));
        state.assignTo(target);
        EXPECT_EQ(target.getValue(), expected) << value;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
