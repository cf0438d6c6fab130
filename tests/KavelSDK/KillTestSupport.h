#pragma once

// Runs an operation that writes files in a fork killed at random instants,
// and checks after each kill that what it leaves on the disk is whole.

#include <KavelSDK/File/CompositeFile.h>

#include <qix/state/NativeFolder.h>
#include <qix/state/StateFile.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace killtest
{
// What one operation, killed at random instants, left on the disk: how many
// runs were killed before they finished, how many of those left the old or
// the new document whole, and how many left files a listing had to remove.
struct KillTally
{
    int killed = 0;
    int whole = 0;
    int leftovers = 0;
};

// Runs the operation in a fork of the data thread, killed after the delay
// (none: left to finish); true when it was killed before it finished.
inline bool runKilledAfter(const std::function<void()>& operation, std::optional<std::chrono::microseconds> delay)
{
    const pid_t child = fork();
    if (child == 0)
    {
        operation();
        std::_Exit(0);
    }
    if (child < 0)
        return false;
    if (delay)
    {
        std::this_thread::sleep_for(*delay);
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The names of the folder that a listing of the data tree shows and the
// names on the disk that are what a save leaves while it runs.
inline juce::StringArray listedNames(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : kavel::listDirectoryEntries(folder))
        names.add(entry.name);
    return names;
}

// Files a stopped save left, hidden folders a stopped copy left and what a
// stopped replacement set aside.
inline int countSaveLeftovers(const juce::File& folder)
{
    int count = 0;
    for (const auto& child : folder.findChildFiles(juce::File::findDirectories, false, "*"))
        if (qix::isCopyingFolderName(child.getFileName()) || qix::isReplacedAsideName(child.getFileName()))
            ++count;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        if (qix::isSaveLeftoverName(file.getFileName()) || qix::isReplacedAsideName(file.getFileName())
            || (file.getFileName().endsWith(".bin")
                && !file.getSiblingFile(file.getFileName().dropLastCharacters(4)).exists()))
            ++count;
    return count;
}

// Every name in the folder, sorted.
inline juce::StringArray listAllNames(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(file.getFileName());
    names.sort(false);
    return names;
}

// Kills the operation, run through `runOn` (the thread whose state it
// writes), at random instants within the time an unkilled run takes (the fastest of a few: one run slowed by a loaded machine
// would put every kill after the end of the runs that follow); after
// each kill `check` looks at what was left (true: the old or the new
// document is there whole) and `reset` lists the folders and puts the
// old state back.
inline KillTally killRepeatedly(const char* name, const std::function<void(const std::function<void()>&)>& runOn,
                                const std::function<void()>& operation, const std::function<bool()>& check,
                                const std::function<void()>& reset, const std::vector<juce::File>& folders,
                                int killsPerOperation, std::chrono::seconds killTimePerOperation)
{
    SCOPED_TRACE(name);
    KillTally tally;
    std::chrono::microseconds span = std::chrono::microseconds::max();
    for (int run = 0; run < 3; ++run)
    {
        runOn([&] {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(runKilledAfter(operation, std::nullopt));
            span = std::min(
                span, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
        });
        EXPECT_TRUE(check());
        reset();
    }
    std::mt19937 random(53);
    const auto deadline = std::chrono::steady_clock::now() + killTimePerOperation;
    for (int i = 0; i < killsPerOperation && std::chrono::steady_clock::now() < deadline; ++i)
    {
        const std::chrono::microseconds delay{
            std::uniform_int_distribution<int64_t>(0, std::max<int64_t>(span.count() * 3 / 4, 1))(random)};
        SCOPED_TRACE(delay.count());
        bool killed = false;
        runOn([&] { killed = runKilledAfter(operation, delay); });
        tally.killed += killed ? 1 : 0;
        // Nothing a stopped save leaves is ever shown in the data tree.
        for (const auto& folder : folders)
            for (const auto& name : listedNames(folder))
            {
                EXPECT_FALSE(qix::isSaveLeftoverName(name)) << name;
                const juce::File listed = folder.getChildFile(name);
                EXPECT_FALSE(listed.existsAsFile() && listed.getSize() == 0) << name;
            }
        const bool whole = check();
        EXPECT_TRUE(whole);
        tally.whole += killed && whole ? 1 : 0;
        int left = 0;
        for (const auto& folder : folders)
            left += countSaveLeftovers(folder);
        tally.leftovers += left > 0 ? 1 : 0;
        reset();
        for (const auto& folder : folders)
            EXPECT_EQ(countSaveLeftovers(folder), 0)
                << folder.getFullPathName() << ": " << listAllNames(folder).joinIntoString(", ");
    }
    std::cout << "[ kills    ] " << name << ": " << tally.killed << " killed, " << tally.whole << " whole, "
              << tally.leftovers << " with leftovers until the next listing\n";
    return tally;
}

} // namespace killtest
