#pragma once

#include <juce_core/juce_core.h>

#include <exception>

namespace platform
{
struct PreviousCrashHandlers;
}

namespace qix
{
// What was installed before the program's crash handler.
using CrashFilter = platform::PreviousCrashHandlers*;

// Installs the crash handler: a crashing thread leaves a report in the
// "dumps" directory and ends the process with exit code 45. Returns the
// handler installed before, to give back to restoreCrashFilter.
CrashFilter installCrashFilter();
void restoreCrashFilter(CrashFilter saved);

// Tells the installed handler the current dump directory and identity; the
// handler itself may do nothing but async-signal-safe work, so they are
// prepared here. installCrashFilter calls it, and the program again whenever
// its name or version changes.
void prepareCrashDump();

// Program name, branch text and version (with "." and the revision text when
// there is one); without a program the application's name and version, or
// nothing without an application either.
juce::String getCrashDumpIdentity();
// The program's "dumps" data directory, or the application's without a program.
juce::File getCrashDumpDirectory();
// The dump file a crash at this moment would write.
juce::File getCrashDumpFile();

// "crash_log.txt" in the executable's directory.
juce::File getCrashLogFile();
// Records an exception that the application framework caught:
// "exception at <file>:<line>", " '<description>'" when there is an exception
// object, and "\n", appended to the log file (created owner-only when missing).
bool appendCrashLogLine(const juce::File& logFile, const std::exception* exception, const juce::String& sourceFile,
                        int lineNumber);
} // namespace qix
