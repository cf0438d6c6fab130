#include "support/ThreadStartRecord.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

// Notes, for the test run, which ctest entries start threads of their own.
// The ThreadSanitizer run only needs those: in a process whose own code runs
// on one thread there is no race for it to find, and the AddressSanitizer run
// has already run that entry. The OpenGL driver's worker threads do not count:
// they run the driver's code, which ThreadSanitizer does not see, on the
// driver's data.
//
// Every thread a test program makes goes through this function: the program
// defines it, so the dynamic linker binds everyone's calls here first (the
// sanitizers' own interceptor comes next). With KAVEL_THREAD_LOG and
// KAVEL_TEST_ENTRY set, the first thread a process starts that is not the
// driver's appends the entry's name to the log, one line per process (a fork
// writes its own).
//
// With KAVEL_THREAD_FILE_LOG set as well, that process also appends, for each
// test of the entry's suite, a line of the entry's name and the file that
// defines the test: the ThreadSanitizer build compiles only the files of the
// suites it runs.

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<pid_t> recordedBy{0};

bool startedByTheDriver(const void* caller)
{
    Dl_info info{};
    if (dladdr(caller, &info) == 0 || info.dli_fname == nullptr)
    {
        return false;
    }
    // Mesa's drivers, and the code generator llvmpipe compiles shaders with.
    return std::strstr(info.dli_fname, "/dri/") != nullptr || std::strstr(info.dli_fname, "libgallium") != nullptr
           || std::strstr(info.dli_fname, "libLLVM") != nullptr;
}

void appendToFile(const char* path, const std::string& text)
{
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
    {
        return;
    }
    // One write to a file opened for appending: the lines of processes
    // running side by side never interleave.
    [[maybe_unused]] const ssize_t written = write(file, text.data(), text.size());
    close(file);
}

// The entry's name is "program:Suite", or "program:Suite.Test" for a test
// run on its own. A suite that cannot be found is noted with the file "?".
void recordSuiteFiles(const char* log, const std::string& entry)
{
    std::string suite = entry.substr(entry.find(':') + 1);
    suite = suite.substr(0, suite.find('.'));
    std::string lines;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i)
    {
        const testing::TestSuite& candidate = *tests.GetTestSuite(i);
        if (suite != candidate.name())
        {
            continue;
        }
        for (int j = 0; j < candidate.total_test_count(); ++j)
        {
            lines += entry + '\t' + candidate.GetTestInfo(j)->file() + '\n';
        }
    }
    appendToFile(log, lines.empty() ? entry + "\t?\n" : lines);
}

void record(const void* caller)
{
    const pid_t self = getpid();
    if (recordedBy.load(std::memory_order_relaxed) == self || startedByTheDriver(caller))
    {
        return;
    }
    const char* log = std::getenv("KAVEL_THREAD_LOG");
    const char* entry = std::getenv("KAVEL_TEST_ENTRY");
    if (log == nullptr || entry == nullptr || *log == '\0' || *entry == '\0')
    {
        return;
    }
    if (recordedBy.exchange(self) == self)
    {
        return;
    }
    appendToFile(log, std::string(entry) + "\n");
    const char* fileLog = std::getenv("KAVEL_THREAD_FILE_LOG");
    if (fileLog != nullptr && *fileLog != '\0')
    {
        recordSuiteFiles(fileLog, entry);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    static const auto next = reinterpret_cast<KAVEL_TEST_UNIT::CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    KAVEL_TEST_UNIT::record(__builtin_return_address(0));
    return next(thread, attributes, start, argument);
}

void threadrecord::noteThreadedChildProcesses()
{
    KAVEL_TEST_UNIT::record(nullptr);
}
