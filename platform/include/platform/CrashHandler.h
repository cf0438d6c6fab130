#pragma once

#include <string>

// The process's last resort when a thread faults: a text report of the crash
// in a known folder and a fixed exit code. Everything the signal handler needs
// is prepared beforehand, since the handler may only do async-signal-safe work.
namespace platform
{
constexpr int crashExitCode = 45;

// The handlers that were in place before installCrashHandler; opaque.
struct PreviousCrashHandlers;

// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack.
// Returns what was installed before, to hand back to restoreCrashHandler.
PreviousCrashHandlers* installCrashHandler();

// Puts the saved handlers back and frees them; none does nothing.
void restoreCrashHandler(PreviousCrashHandlers* previous);

// Where the next report goes: <directory>/<local time> <identity>.dmp, the
// time as year-month-day_hour-minute without leading zeros. The folder is
// created (owner-only) when the report is written. Callable at any time; the
// texts are copied into fixed buffers, longer ones are cut.
void setCrashReportTarget(const std::string& directory, const std::string& identity);

// The file name the handler would use at this moment (for callers that show
// or test it); the same format as the handler's.
std::string getCrashReportFileName(const std::string& identity);

// The local time of this moment as year-month-day_hour-minute, without
// leading zeros, computed the way the handler computes it.
std::string getCrashTimeText();
} // namespace platform
