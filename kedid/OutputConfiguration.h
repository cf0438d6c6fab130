#pragma once

#include <kedid/DisplayTypes.h>
#include <kedid/Edid.h>

#include <cstdint>
#include <ostream>

namespace kedid
{
class DeviceOutput;

// What one output of one card is to be: its forced EDID and connection, its
// mode and (as a result of the arrangement) its place on the desktop.
struct OutputConfiguration
{
    int32_t adapterIndex = -1;
    int32_t outputIndex = -1;
    bool plugged = false;
    float refreshRate = 0.0f;
    Resolution resolution;
    Position position;
    bool forcedEdid = false;
    Edid edid;
    int32_t connectionType = 0;
    int32_t numberOfLanes = 0;
    int32_t bitRate = 0;
    int32_t outputBandwidth = 0;
    int32_t colorDepth = 0;

    OutputConfiguration() = default;
    // The configuration the output has now.
    OutputConfiguration(int32_t adapterIndex, int32_t outputIndex, DeviceOutput& output);

    // The arrangement identifies an output's bound by adapterIndex * 10 + outputIndex.
    int32_t getBoundId() const { return adapterIndex * 10 + outputIndex; }
};

std::ostream& operator<<(std::ostream& stream, const OutputConfiguration& configuration);
} // namespace kedid
