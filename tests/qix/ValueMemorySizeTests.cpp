#include "ValueTestSupport.h"

#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/values/Trigger.h>

#include <platform/Process.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

TEST_F(ValueTypes, MemorySizeTexts)
{
    struct Case
    {
        uint64_t size;
        const char* text;
    };
    const Case cases[] = {
        {0, "empty"},   {1, "1 bytes"},       {1023, "1023 bytes"}, {1024, "1 Kb"},       {1536, "1.5 Kb"},
        {2048, "2 Kb"}, {1048575, "1024 Kb"}, {1048576, "1 Mb"},    {5ull << 30, "5 Gb"}, {3ull << 40, "3072 Gb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qix::MemorySize(c.size).toString(), c.text) << c.size;
    EXPECT_EQ(qix::BoundedMemorySize(512, 1024).toString(), "512 bytes / 1 Kb");
}

TEST_F(ValueTypes, MemorySizeParsing)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint64_t size;
        const char* error;
    };
    const Case cases[] = {
        {"1,048,576", true, 1048576, ""},
        {" 2 048 ", true, 2048, ""},
        {"+12", true, 12, ""},
        {"18446744073709551615", true, 18446744073709551615ull, ""},
        {"18446744073709551616", false, 7, "Could not parse MemorySize value \"18446744073709551616\""},
        {"1.5 Kb", false, 7, "Could not parse MemorySize value \"1.5kb\""},
        {"-4", false, 7, "Could not parse MemorySize value \"-4\""},
    };
    for (const auto& c : cases)
    {
        qix::MemorySize size(7);
        juce::String error;
        EXPECT_EQ(size.fromString(c.text, error), c.ok) << c.text;
        EXPECT_EQ(size.getValue(), c.size) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(ValueTypes, MemorySizeRangesAndConstrain)
{
    auto size = make<qix::MemorySize>("MemorySize");
    EXPECT_EQ(size->getMinimum(), qix::Number::lowest);
    EXPECT_EQ(size->getMaximum(), qix::Number::largest);
    const double beyond4GiB = 6.0 * 1024 * 1024 * 1024 + 3.0;
    EXPECT_EQ(size->constrain(beyond4GiB + 0.4), beyond4GiB);
    size->setNumericValue(beyond4GiB + 0.5);
    EXPECT_EQ(size->getValue(), 6ull * 1024 * 1024 * 1024 + 4);
    size->setNumericValue(-5);
    EXPECT_EQ(size->getValue(), 0u);
    EXPECT_EQ(save(*size), "0");
    ASSERT_TRUE(load(*size, "4352"));
    EXPECT_EQ(size->getValue(), 4352u);
}

TEST_F(ValueTypes, BoundedMemorySizes)
{
    auto bounded = make<qix::BoundedMemorySize>("BoundedMemorySize");
    bounded->setValueAndBound(512, 1024);
    auto percentage = make<qix::Percentage>("Percentage");
    ASSERT_TRUE(bounded->canAssignTo(*percentage));
    bounded->assignTo(*percentage);
    EXPECT_DOUBLE_EQ(percentage->getValue(), 512.0 / 1023.0);
    bounded->setBound(1);
    bounded->assignTo(*percentage);
    EXPECT_EQ(percentage->getValue(), 0.0);

    bounded->setValueAndBound(9, 4);
    EXPECT_EQ(bounded->getValue(), 3u);
    EXPECT_EQ(save(*bounded), "{value = 3, bound = 4}");
    EXPECT_FALSE(load(*bounded, "{value = 8, bound = 8}"));
    EXPECT_EQ(errors.joinIntoString("|"), "value is too large (in BoundedMemorySize::load)");
    ASSERT_TRUE(load(*bounded, "{bound = 10}"));
    EXPECT_EQ(bounded->getValue(), 0u);
    EXPECT_EQ(bounded->getBound(), 10u);

    juce::String error;
    EXPECT_TRUE(bounded->fromString("5 6", error));
    EXPECT_EQ(bounded->toString(), "5 bytes / 6 bytes");
    EXPECT_FALSE(bounded->fromString("5", error));
    EXPECT_EQ(error, "Not enough tokens");
}

TEST_F(ValueTypes, NumberExpressions)
{
    struct Case
    {
        const char* text;
        const char* result;
        const char* error;
    };
    const Case cases[] = {
        {"2*3+4", "10", ""},
        {"8/2/2", "2", ""},
        {"2*(3+4)", "14", ""},
        {"-2*3", "-6", ""},
        {"2*-3", "-6", ""},
        {"5+", "5", ""},
        {"1.2.3", "1.2.3", ""},
        {"2(3)", "2(3)", ""},
        {"10+5px", "15px", ""},
        {" 1 + 2 ", "3", ""},
        {"1/3", "0.333333", ""},
        {"((2))*((3))", "6", ""},
        {"1/0", "inf", ""},
        {"", "", ""},
        {"(1+2", "", "missing closing parenthesis"},
        {"+5", "", "unexcepted operator '+'"},
        {"2*+5", "", "unexcepted operator '+'"},
        {"(2)3", "", "unexcepted token '3'"},
        {"2*px", "", "unexcepted token 'p'"},
        {"(2*+1)", "", "unexcepted operator '+'"},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ(qix::Number::evaluateExpression(c.text, error), c.result) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(ValueTypes, DeeplyNestedExpressionsFailCleanly)
{
    const juce::String text = juce::String::repeatedString("(", 10000) + "1" + juce::String::repeatedString(")", 10000);
    juce::String error;
    EXPECT_EQ(qix::Number::evaluateExpression(text, error), "");
    EXPECT_EQ(error, "expression too deeply nested");
}

TEST_F(ValueTypes, TriggersCountFirings)
{
    auto trigger = make<qix::Trigger>("Trigger");
    trigger->trigger();
    trigger->trigger();
    EXPECT_EQ(trigger->getCount(), 2u);
    EXPECT_EQ(trigger->getNumChanges(), 2u);
    EXPECT_EQ(save(*trigger), "2");
    EXPECT_EQ(save(*trigger, qix::ExportSkipDefaults), "void");
    ASSERT_TRUE(load(*trigger, "void"));
    EXPECT_EQ(trigger->getCount(), 2u);
    ASSERT_TRUE(load(*trigger, "5"));
    EXPECT_EQ(trigger->getCount(), 5u);
    EXPECT_EQ(trigger->getNumChanges(), 3u);

    auto other = make<qix::Trigger>("Trigger");
    trigger->copyTo(*other);
    EXPECT_TRUE(other->equals(*trigger));
    EXPECT_EQ(other->getNumChanges(), 1u);
}

TEST_F(ValueTypes, AsyncTriggersWithoutAServiceWaitForTheirOwner)
{
    auto trigger = make<qix::AsyncTrigger>("AsyncTrigger");
    trigger->trigger();
    trigger->trigger();
    EXPECT_TRUE(trigger->isPending());
    EXPECT_EQ(trigger->getNumChanges(), 0u);
    trigger->flush(true);
    EXPECT_FALSE(trigger->isPending());
    EXPECT_EQ(trigger->getNumChanges(), 1u);
    trigger->flush(true);
    EXPECT_EQ(trigger->getNumChanges(), 1u);
    trigger->trigger();
    trigger->cancel();
    trigger->flush(true);
    EXPECT_EQ(trigger->getNumChanges(), 1u);
}

namespace
{
// A program with one service that runs on the calling thread.
class ServiceOnThisThread : public ValueTypes
{
protected:
    void SetUp() override
    {
        ValueTypes::SetUp();
        program = std::make_unique<qix::Program>("value tests");
        service = std::make_unique<qix::Service>("service");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
    }
    void TearDown() override
    {
        program->removeService(service.get());
        service.reset();
        program.reset();
        ValueTypes::TearDown();
    }
    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
};

// Counts its notifications and can act on other triggers when it fires.
class Watched : public qix::AsyncTrigger
{
public:
    std::function<void()> whenFired;
    void onChanged() override
    {
        if (whenFired)
            whenFired();
    }
};
} // namespace

TEST_F(ServiceOnThisThread, AsyncTriggersFireOnceAtTheServiceFlush)
{
    Watched first;
    Watched second;
    first.trigger();
    first.trigger();
    second.trigger();
    EXPECT_EQ(service->getNumPendingTriggers(), 2);
    service->flushTriggers();
    EXPECT_EQ(first.getNumChanges(), 1u);
    EXPECT_EQ(second.getNumChanges(), 1u);
    EXPECT_FALSE(first.isPending());
}

TEST_F(ServiceOnThisThread, TriggersFiredDuringAFlushWaitForTheNext)
{
    Watched first;
    Watched second;
    first.whenFired = [&] { second.trigger(); };
    first.trigger();
    service->flushTriggers();
    EXPECT_EQ(first.getNumChanges(), 1u);
    EXPECT_EQ(second.getNumChanges(), 0u);
    EXPECT_TRUE(second.isPending());
    service->flushTriggers();
    EXPECT_EQ(second.getNumChanges(), 1u);
}

TEST_F(ServiceOnThisThread, WithdrawnTriggersAreSkipped)
{
    Watched first;
    auto second = std::make_unique<Watched>();
    Watched third;
    first.whenFired = [&] { second.reset(); };
    first.trigger();
    second->trigger();
    third.trigger();
    service->flushTriggers();
    EXPECT_EQ(first.getNumChanges(), 1u);
    EXPECT_EQ(third.getNumChanges(), 1u);

    third.trigger();
    third.cancel();
    service->flushTriggers();
    EXPECT_EQ(third.getNumChanges(), 1u);
}

TEST_F(ServiceOnThisThread, AClosedListTakesNoMoreTriggers)
{
    Watched trigger;
    service->closeTriggers();
    trigger.trigger();
    EXPECT_EQ(service->getNumPendingTriggers(), 0);
    EXPECT_TRUE(trigger.isPending());
}

TEST_F(ServiceOnThisThread, ATriggerDestroyedOnAnotherThreadLeavesItsServiceList)
{
    auto* trigger = new Watched();
    trigger->trigger();
    std::thread([trigger] { delete trigger; }).join();
    EXPECT_EQ(service->getNumPendingTriggers(), 0);
    service->flushTriggers();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
