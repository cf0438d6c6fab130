#pragma once

// Local time in a zone of the test's choice: the environment's "TZ" set and
// read again for as long as the object lives, then the zone before restored.

#include <cstdlib>
#include <ctime>
#include <string>

namespace timezonetest
{
// "UTC", and a zone two hours east of it with no daylight saving time.
inline constexpr char utc[] = "UTC";
inline constexpr char twoHoursEast[] = "XST-2";

class PinnedTimeZone
{
public:
    explicit PinnedTimeZone(const char* zone)
    {
        if (const char* before = std::getenv("TZ"))
        {
            hadZone = true;
            previous = before;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedTimeZone()
    {
        if (hadZone)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    bool hadZone = false;
    std::string previous;
};
} // namespace timezonetest
