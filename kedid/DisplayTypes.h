#pragma once

#include <cstdint>

// Value types shared by the display environment: desktop positions, output
// sizes and the vendor library's EDID emulation modes.
namespace kedid
{
// Desktop pixels of an output's top-left corner.
struct Position
{
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const Position&) const = default;
};

// An output's size in pixels.
struct Resolution
{
    uint64_t width = 0;
    uint64_t height = 0;

    bool operator==(const Resolution&) const = default;
};

// When an output presents a forced EDID. Any other value passed to forceEdid
// counts as always.
enum class EmulationMode : int32_t
{
    off = 0,
    onConnected = 1,
    onDisconnected = 2,
    always = 3
};
} // namespace kedid
