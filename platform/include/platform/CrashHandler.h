#pragma once

#include <cstddef>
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

// An alternate signal stack for the calling thread, for as long as the object
// lives. The stack a signal handler runs on belongs to one thread: without a
// stack of its own, a thread whose stack overflows dies before the handler
// can write its report. Every thread the program starts holds one while it
// runs. A thread that already has an alternate stack keeps it.
class ThreadCrashStack
{
public:
    ThreadCrashStack();
    ~ThreadCrashStack();

    ThreadCrashStack(const ThreadCrashStack&) = delete;
    ThreadCrashStack& operator=(const ThreadCrashStack&) = delete;

    // Whether this object gave the thread its alternate stack.
    bool isInstalled() const noexcept { return memory != nullptr; }

private:
    void* memory = nullptr;
    size_t mappedSize = 0;
};

// Whether the calling thread has an alternate signal stack.
bool hasAlternateSignalStack();

// Where the next report goes: <directory>/<local time> <identity>.dmp, the
// time as year-month-day_hour-minute without leading zeros, read when the
// crash happens. The folder is created (owner-only) when the report is
// written. Callable at any time and from any thread, also while the handler
// is installed, so that the name stays up to date; the texts are copied into
// fixed buffers, longer ones are cut.
void setCrashReportTarget(const std::string& directory, const std::string& identity);

// The file name the handler would use at this moment (for callers that show
// or test it); the same format as the handler's.
std::string getCrashReportFileName(const std::string& identity);

// The local time of this moment as year-month-day_hour-minute, without
// leading zeros, computed the way the handler computes it.
std::string getCrashTimeText();
} // namespace platform
