#include "KavelSDK/Device/TimeZoneTestSupport.h"
#include "KavelSDK/Engine/EngineDevicesTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/DecomposeTimeTool.h>

#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The engine of the shared rendering service runs a test clock for the
// clock input "Wall"; a tool reads it at each update.
class DecomposeTime : public enginedevicestest::EngineDevicesTest
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(toolplugintest::addToolPlugin(top), nullptr);
    }

    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        wall = addConfiguration(configuration().clockInputs, "Wall", identifier("Devices Test Clock", "Wall Clock"));
        apply();
        clock = dynamic_cast<kavel::ClockDevice*>(wall->getDevice());
        ASSERT_NE(clock, nullptr);
        tool = new kavel::DecomposeTimeTool();
        tool->clockChoice.setValue("Wall", false);
    }

    void TearDown() override
    {
        tool = {};
        EngineDevicesTest::TearDown();
    }

    // The tool's update at the clock time.
    void readAt(double time)
    {
        clock->time.setValue(time, false);
        tool->update(frame);
    }

    std::vector<int> fields() const
    {
        return {tool->month.getValue(),   tool->day.getValue(),     tool->hour.getValue(),
                tool->minutes.getValue(), tool->seconds.getValue(), tool->milliseconds.getValue()};
    }

    kavel::ClockInputConfiguration* wall = nullptr;
    kavel::ClockDevice* clock = nullptr;
    qix::Ref<kavel::DecomposeTimeTool> tool;
    kavel::FrameInformation frame;
};

TEST_F(DecomposeTime, TheClockTimeSplitsIntoLocalFieldsAndFractions)
{
    struct Row
    {
        const char* what;
        const char* zone;
        double time;
        std::vector<int> fields; // month, day, hour, minutes, seconds, milliseconds
        double fractions[4];     // second, minute, hour, day
    } rows[] = {
        {"13:45:30.250 on 29 February 2024",
         timezonetest::utc,
         1709214330.25,
         {1, 28, 13, 45, 30, 250},
         {0.25, 0.5041666666666667, 0.7584027777777778, 0.5732667824074074}},
        {"the same moment two hours east",
         timezonetest::twoHoursEast,
         1709214330.25,
         {1, 28, 15, 45, 30, 250},
         {0.25, 0.5041666666666667, 0.7584027777777778, (15 + 0.7584027777777778) / 24}},
        {"00:00:00.000", timezonetest::utc, 0.0, {0, 0, 0, 0, 0, 0}, {0.0, 0.0, 0.0, 0.0}},
        {"new year two hours east of 31 December 22:30",
         timezonetest::twoHoursEast,
         1735684200.0,
         {0, 0, 0, 30, 0, 0},
         {0.0, 0.0, 0.5, 0.5 / 24}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const timezonetest::PinnedTimeZone zone(row.zone);
        readAt(row.time);
        EXPECT_EQ(fields(), row.fields);
        EXPECT_NEAR(tool->continuousSecond.getValue(), row.fractions[0], 1e-12);
        EXPECT_NEAR(tool->continuousMinute.getValue(), row.fractions[1], 1e-12);
        EXPECT_NEAR(tool->continuousHour.getValue(), row.fractions[2], 1e-12);
        EXPECT_NEAR(tool->continuousDay.getValue(), row.fractions[3], 1e-12);
    }
}

// The day of the month is bounded by the days of the month read, leap years
// included, whatever month the tool was made in or read before.
TEST_F(DecomposeTime, TheLastDayOfEveryMonthReadsAsItself)
{
    const timezonetest::PinnedTimeZone zone(timezonetest::utc);
    struct Row
    {
        const char* what;
        double time;
        int day;
        uint64_t bound;
    } rows[] = {
        {"28 February 2023", 1677585600.0, 27, 28},
        {"31 March 2024 after a February", 1711886400.0, 30, 31},
        {"29 February 2024", 1709208000.0, 28, 29},
        {"31 January 2025", 1738324800.0, 30, 31},
        {"28 February 2025, a second before March", 1740787199.0, 27, 28},
        {"31 March 2024 again", 1711886400.0, 30, 31},
    };
    for (const Row& row : rows)
    {
        readAt(row.time);
        EXPECT_EQ(tool->day.getValue(), row.day) << row.what;
        EXPECT_EQ(tool->day.getBound(), row.bound) << row.what;
    }
}

TEST_F(DecomposeTime, WithoutItsClockItReportsAndKeepsItsOutputs)
{
    const timezonetest::PinnedTimeZone zone(timezonetest::utc);
    readAt(1709214330.25);
    const std::vector<int> before = fields();
    const double dayFraction = tool->continuousDay.getValue();
    struct Row
    {
        const char* choice;
        const char* message;
    } rows[] = {{"", "No configured clock"}, {"Sundial", "Could not find clock device Sundial"}};
    for (const Row& row : rows)
    {
        tool->clockChoice.setValue(row.choice, false);
        readAt(0.0);
        EXPECT_EQ(fields(), before) << row.choice;
        EXPECT_DOUBLE_EQ(tool->continuousDay.getValue(), dayFraction) << row.choice;
        qix::SuccessStatus status;
        EXPECT_FALSE(tool->checkValidity(status)) << row.choice;
        EXPECT_EQ(status.getMessage(), row.message);
    }
    tool->clockChoice.setValue("Wall", false);
    qix::SuccessStatus status;
    EXPECT_TRUE(tool->checkValidity(status)) << status.getMessage();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
