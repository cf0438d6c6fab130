#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <map>
#include <memory>
#include <vector>

namespace qix
{
// One piece of work for the logger thread.
struct LogRequest
{
    enum Kind : int
    {
        writeText = 0,
        flushFile = 1,
        closeFile = 2
    };

    juce::String file;
    int kind = writeText;
    juce::String text;
};

// The thread that writes every log file. Reporting threads only append to
// its queue; the files and their streams belong to this thread alone.
class LoggerThread : public juce::Thread
{
public:
    LoggerThread();
    // Stops the thread first when it still runs (see stop).
    ~LoggerThread() override;

    // Appends one request; any thread, never waits for the disk.
    void append(LogRequest request);

    // Asks the thread to end. Before it ends it performs every request still
    // queued and closes its files, so that the last lines reach the disk.
    // Waits up to the time-out, then kills the thread. True when it ended by itself.
    bool stop(int timeOutMilliseconds);

    void run() override;

    // The size of the buffer that batches the pieces of one line.
    static constexpr int streamBufferSize = 32768;

private:
    juce::CriticalSection queueLock;
    std::vector<LogRequest> queue;
    // An open log file and the pieces of its current line.
    struct OpenFile;
    // Path -> open file; none for a file that could not be opened, whose
    // requests are dropped from then on.
    std::map<juce::String, std::unique_ptr<OpenFile>> openFiles;

    std::vector<LogRequest> takeQueue();
    void perform(const LogRequest& request);
    void closeAllFiles();
};
} // namespace qix
