#pragma once

namespace threadrecord
{
// For an entry whose own process starts no thread but whose child processes
// run our threaded code (the player's executable, say): notes the entry as
// one that starts threads, so that the ThreadSanitizer run runs it too, with
// that build's executables. Only the programs that note entries define it
// (ThreadSanitizer's do not): call it through noteThreadedChildren.
[[gnu::weak]] void noteThreadedChildProcesses();

inline void noteThreadedChildren()
{
    if (&noteThreadedChildProcesses != nullptr)
        noteThreadedChildProcesses();
}
} // namespace threadrecord
