#include "KavelSDK/Device/TimeZoneTestSupport.h"
#include "KavelSDK/Engine/EngineDevicesTestSupport.h"

#include <KavelSDK/Device/ClockDevice.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using enginedevicestest::DevicesTestClockDevice;

class ClockDevices : public enginedevicestest::EngineDevicesClasses
{
};

TEST_F(ClockDevices, TheTimeOfDayIsTheTimeBelow25HoursAndTheLocalTimeOfADateAbove)
{
    struct Row
    {
        const char* zone;
        double time;
        double expected;
    } rows[] = {
        {timezonetest::utc, 0.0, 0.0},
        {timezonetest::utc, 3600.5, 3600.5},
        {timezonetest::twoHoursEast, 3600.5, 3600.5},
        {timezonetest::utc, 89999.0, 89999.0},
        {timezonetest::utc, 89999.75, 89999.75},
        // 1970-01-02 01:00 UTC.
        {timezonetest::utc, 90000.0, 3600.0},
        {timezonetest::twoHoursEast, 90000.0, 3.0 * 3600.0},
        // 2024-02-29 13:45:30.250 UTC: to the millisecond.
        {timezonetest::utc, 1709214330.25, 13 * 3600.0 + 45 * 60.0 + 30.25},
        {timezonetest::twoHoursEast, 1709214330.25, 15 * 3600.0 + 45 * 60.0 + 30.25},
        // 23:30 UTC is the next day's 01:30 two hours east.
        {timezonetest::twoHoursEast, 1709249400.0, 1.5 * 3600.0},
    };
    const qix::Ref<DevicesTestClockDevice> clock(new DevicesTestClockDevice());
    for (const Row& row : rows)
    {
        const timezonetest::PinnedTimeZone zone(row.zone);
        clock->time.setValue(row.time, false);
        EXPECT_NEAR(clock->getTimeOfDay(), row.expected, 1e-9) << row.zone << " " << row.time;
    }
}

TEST_F(ClockDevices, ADeinitialisedClockIsNotPlaying)
{
    for (const bool wasPlaying : {true, false})
    {
        const qix::Ref<DevicesTestClockDevice> clock(new DevicesTestClockDevice());
        clock->playing.setValue(wasPlaying, false);
        int changes = 0;
        struct Counter : qix::View
        {
            explicit Counter(int& n) : count(n) {}
            void objectChanged(qix::Object*, qix::Object*) override { ++count; }
            int& count;
        } counter(changes);
        clock->playing.addObserver(&counter);
        clock->deinitialize();
        clock->playing.removeObserver(&counter);
        EXPECT_FALSE(clock->playing.getValue()) << wasPlaying;
        EXPECT_EQ(changes, wasPlaying ? 1 : 0) << "notified when it stops";
        EXPECT_EQ(clock->status.getMessage(), "Deinitialized");
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
