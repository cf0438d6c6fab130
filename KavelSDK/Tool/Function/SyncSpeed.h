#pragma once

#include <qix/values/Enumeration.h>

namespace kavel
{
// A speed in beats: a power of two from 1 / 64 to 32, or endless.
class SyncSpeed : public qix::Enumeration
{
public:
    enum : int32_t
    {
        oneOverSixtyFour = 0,
        // Spelled so in stored documents.
        oneOverThiryTwo = 1,
        oneOverSixteen = 2,
        oneOverEight = 3,
        oneOverFour = 4,
        oneOverTwo = 5,
        one = 6,
        two = 7,
        four = 8,
        eight = 9,
        sixteen = 10,
        thirtyTwo = 11,
        infinite = 12
    };

    QIX_ENUMERATION(SyncSpeed, .elements = {{"oneOverSixtyFour", oneOverSixtyFour, "1 / 64"},
                                            {"oneOverThiryTwo", oneOverThiryTwo, "1 / 32"},
                                            {"oneOverSixteen", oneOverSixteen, "1 / 16"},
                                            {"oneOverEight", oneOverEight, "1 / 8"},
                                            {"oneOverFour", oneOverFour, "1 / 4"},
                                            {"oneOverTwo", oneOverTwo, "1 / 2"},
                                            {"one", one, "1"},
                                            {"two", two, "2"},
                                            {"four", four, "4"},
                                            {"eight", eight, "8"},
                                            {"sixteen", sixteen, "16"},
                                            {"thirtyTwo", thirtyTwo, "32"},
                                            {"infinite", infinite, "+oo"}})
};

class SyncSpeedClass : public qix::DeclaredEnumerationClass<SyncSpeed>
{
};
} // namespace kavel
