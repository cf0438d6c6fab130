#pragma once

#include <cstdint>
#include <string>

// Process facilities the rest of the code base needs from the operating system.
// Only this folder includes POSIX headers; everything above uses these calls.
namespace platform
{
// Monotonic clock with nanosecond resolution, never adjusted by the wall clock.
int64_t getHighResolutionTicks() noexcept;
int64_t getHighResolutionTicksPerSecond() noexcept;

// Milliseconds on the monotonic clock, with sub-millisecond precision.
double getMillisecondCounterHiRes() noexcept;

// Whole milliseconds on the monotonic clock (wraps like a 32-bit tick count).
uint32_t getMillisecondCounter() noexcept;

// Kernel id of the calling thread: unique among the live threads of the process.
uint32_t getCurrentThreadId() noexcept;

// Absolute path of the running executable; empty when it cannot be read.
std::string getExecutablePath();

// Folder that holds the executable, without a trailing separator.
std::string getExecutableDirectory();

// Per-user data folder of a program: $XDG_DATA_HOME/<program>, else
// ~/.local/share/<program>. Not created here.
std::string getUserDataDirectory(const std::string& programName);

// Ends the process at once with the given code: no destructors, no atexit handlers.
[[noreturn]] void exitImmediately(int code) noexcept;
} // namespace platform
