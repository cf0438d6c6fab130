#pragma once

// The windows the X server shows, found by their place on the screen: the
// player's tests look at a window of another process, or of a service whose
// handle they do not hold, as a viewer would.

#include <cstdint>
#include <vector>

namespace playertest
{
// Whether one of the root window's mapped children lies exactly at the bounds.
bool hasMappedWindowAt(int x, int y, int width, int height);
// The pixels (0xRRGGBB, row by row from the top) of the first mapped child of
// the root window at exactly these bounds; empty when there is none or the
// server cannot give them.
std::vector<uint32_t> readMappedWindowAt(int x, int y, int width, int height);
} // namespace playertest
