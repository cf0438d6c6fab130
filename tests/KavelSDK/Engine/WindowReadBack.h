#pragma once

// What an X window shows, read back from the server: the rendering tests
// look at a window after its buffers were swapped, as a viewer would.

#include <cstdint>
#include <vector>

namespace renderingenginetest
{
// The window's pixels as 0xRRGGBB, row by row from the top; empty when the
// server cannot give them (the window is not shown, or the area leaves it).
std::vector<uint32_t> readWindowPixels(void* nativeDisplay, unsigned long window, int width, int height);
} // namespace renderingenginetest
