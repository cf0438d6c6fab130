#pragma once

namespace platform
{
// Keeps the memory a frame frees for the next frames instead of giving it back
// to the system: the graphics driver allocates and frees blocks of tens of
// megabytes in every draw of a large vertex count, and with the C library's
// default thresholds each one comes back as fresh pages, faulted in and zeroed
// by the kernel every frame. Called once at the start of a program that draws
// frames; answers whether the allocator took the settings.
bool keepFreedMemoryForFrames() noexcept;
} // namespace platform
