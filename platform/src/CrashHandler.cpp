#include <platform/CrashHandler.h>

#include "WriteAll.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t numHandledSignals = sizeof(handledSignals) / sizeof(handledSignals[0]);

// Where a report goes. Filled outside the handler; the handler only reads
// them. Two copies: a new target is written into the one the handler is not
// told to read, then published, so a crash during an update reads a whole
// target, the old one or the new one.
struct ReportTarget
{
    char directory[4096];
    char identity[1024];
};
ReportTarget reportTargets[2];
std::atomic<int> publishedTarget{0};
std::mutex reportTargetLock;
std::atomic<long> utcOffsetSeconds{0};

// Thread id of the thread writing a report; 0 while none is.
std::atomic<uint32_t> reportingThread{0};

// Room for the handler on the alternate stacks: the report texts, the path
// of each folder level and the unwinder.
constexpr size_t handlerStackSize = 64 * 1024;

// The alternate stack of the thread that installs the handler. Alternate
// stacks belong to one thread each: the threads the program starts hold
// their own (ThreadCrashStack).
alignas(16) char alternateStack[handlerStackSize];

long currentUtcOffset()
{
    const time_t now = time(nullptr);
    struct tm local
    {
    };
    return localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

void copyText(char* target, size_t capacity, const std::string& text)
{
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), n);
    target[n] = 0;
}

// Fixed-capacity text built without allocating: usable inside the handler.
struct SignalSafeText
{
    char data[6144];
    size_t length = 0;

    void add(const char* text)
    {
        while (*text != 0 && length < sizeof(data) - 1)
            data[length++] = *text++;
        data[length] = 0;
    }

    void addNumber(unsigned long long value, unsigned base = 10)
    {
        char digits[32];
        size_t n = 0;
        do
        {
            const unsigned d = static_cast<unsigned>(value % base);
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            value /= base;
        } while (value != 0 && n < sizeof(digits));
        char reversed[33];
        for (size_t i = 0; i < n; ++i)
            reversed[i] = digits[n - 1 - i];
        reversed[n] = 0;
        add(reversed);
    }
};

// Local calendar time from the seconds since the epoch and a UTC offset,
// without the time-zone machinery, which is not safe in a signal handler.
void addLocalTimeText(SignalSafeText& text, time_t now, long offset)
{
    long long seconds = static_cast<long long>(now) + offset;
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    if (secondOfDay < 0)
    {
        secondOfDay += 86400;
        --days;
    }
    // Days to civil date (proleptic Gregorian calendar).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    text.addNumber(static_cast<unsigned long long>(year));
    text.add("-");
    text.addNumber(static_cast<unsigned long long>(month));
    text.add("-");
    text.addNumber(static_cast<unsigned long long>(day));
    text.add("_");
    text.addNumber(static_cast<unsigned long long>(secondOfDay / 3600));
    text.add("-");
    text.addNumber(static_cast<unsigned long long>((secondOfDay % 3600) / 60));
}

void writeText(int fd, const SignalSafeText& text)
{
    writeAll(fd, text.data, text.length);
}

const char* signalName(int signalNumber)
{
    switch (signalNumber)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void makeDirectoriesSignalSafe(const char* path)
{
    char level[sizeof(ReportTarget::directory)];
    const size_t length = strlen(path);
    for (size_t i = 1; i <= length; ++i)
    {
        if (path[i] != '/' && path[i] != 0)
            continue;
        std::memcpy(level, path, i);
        level[i] = 0;
        mkdir(level, 0700);
    }
}

void copyFileInto(int fd, const char* sourcePath)
{
    const int source = open(sourcePath, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(source, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(fd, buffer, static_cast<size_t>(n));
    }
    close(source);
}

void writeReport(int fd, const ReportTarget& target, int signalNumber, const siginfo_t* info, uint32_t threadId)
{
    SignalSafeText text;
    text.add("Crash report\n");
    text.add("Program: ");
    text.add(target.identity);
    text.add("\nSignal: ");
    text.addNumber(static_cast<unsigned long long>(signalNumber));
    text.add(" (");
    text.add(signalName(signalNumber));
    text.add(")\nCode: ");
    text.addNumber(info != nullptr ? static_cast<unsigned long long>(static_cast<unsigned>(info->si_code)) : 0);
    text.add("\nAddress: 0x");
    text.addNumber(info != nullptr ? reinterpret_cast<unsigned long long>(info->si_addr) : 0, 16);
    text.add("\nThread: ");
    text.addNumber(threadId);
    text.add("\nProcess: ");
    text.addNumber(static_cast<unsigned long long>(getpid()));
    text.add("\n\nStack:\n");
    writeText(fd, text);

    void* frames[128];
    const int numFrames = backtrace(frames, 128);
    backtrace_symbols_fd(frames, numFrames, fd);

    const char mapsTitle[] = "\nMemory map:\n";
    writeAll(fd, mapsTitle, sizeof(mapsTitle) - 1);
    copyFileInto(fd, "/proc/self/maps");
}

void crashSignalHandler(int signalNumber, siginfo_t* info, void*)
{
    const auto self = static_cast<uint32_t>(syscall(SYS_gettid));
    uint32_t expected = 0;
    if (!reportingThread.compare_exchange_strong(expected, self))
    {
        // A fault while reporting ends at once; another thread's crash waits
        // for the first report, which ends the process.
        if (expected == self)
            _exit(crashExitCode);
        for (;;)
        {
            timespec pauseTime{1, 0};
            nanosleep(&pauseTime, nullptr);
        }
    }

    // The name is made now, from the target as it was last set.
    const ReportTarget& target = reportTargets[publishedTarget.load(std::memory_order_acquire)];
    SignalSafeText path;
    path.add(target.directory);
    path.add("/");
    addLocalTimeText(path, time(nullptr), utcOffsetSeconds.load());
    path.add(" ");
    path.add(target.identity);
    path.add(".dmp");

    if (target.directory[0] != 0)
    {
        makeDirectoriesSignalSafe(target.directory);
        // A report of the same minute is replaced; a link planted at its place is not followed.
        unlink(path.data);
        const int fd = open(path.data, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            writeReport(fd, target, signalNumber, info, self);
            close(fd);
        }
    }

    SignalSafeText notice;
    notice.add("The program crashed. Crash report: ");
    notice.add(path.data);
    notice.add("\n");
    writeText(STDERR_FILENO, notice);
    _exit(crashExitCode);
}
} // namespace

struct PreviousCrashHandlers
{
    struct sigaction actions[numHandledSignals];
    stack_t stack{};
    bool stackReplaced = false;
};

PreviousCrashHandlers* installCrashHandler()
{
    utcOffsetSeconds = currentUtcOffset();
    // The first backtrace loads the unwinder; that must not happen inside the handler.
    void* warmUp[4];
    backtrace(warmUp, 4);

    auto* previous = new PreviousCrashHandlers();
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0)
    {
        stack_t ours{};
        ours.ss_sp = alternateStack;
        ours.ss_size = sizeof(alternateStack);
        if (sigaltstack(&ours, &previous->stack) == 0)
            previous->stackReplaced = true;
    }

    struct sigaction action
    {
    };
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < numHandledSignals; ++i)
        sigaction(handledSignals[i], &action, &previous->actions[i]);
    return previous;
}

void restoreCrashHandler(PreviousCrashHandlers* previous)
{
    if (previous == nullptr)
        return;
    for (size_t i = 0; i < numHandledSignals; ++i)
        sigaction(handledSignals[i], &previous->actions[i], nullptr);
    if (previous->stackReplaced)
    {
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        sigaltstack((previous->stack.ss_flags & SS_DISABLE) != 0 ? &disabled : &previous->stack, nullptr);
    }
    delete previous;
}

void setCrashReportTarget(const std::string& directory, const std::string& identity)
{
    const std::lock_guard<std::mutex> guard(reportTargetLock);
    utcOffsetSeconds = currentUtcOffset();
    const int next = 1 - publishedTarget.load(std::memory_order_relaxed);
    copyText(reportTargets[next].directory, sizeof(ReportTarget::directory), directory);
    copyText(reportTargets[next].identity, sizeof(ReportTarget::identity), identity);
    publishedTarget.store(next, std::memory_order_release);
}

bool hasAlternateSignalStack()
{
    stack_t current{};
    return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

ThreadCrashStack::ThreadCrashStack()
{
    if (hasAlternateSignalStack())
        return;
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t usable = handlerStackSize;
    if (const long suggested = sysconf(_SC_SIGSTKSZ); suggested > 0 && static_cast<size_t>(suggested) > usable)
        usable = static_cast<size_t>(suggested);
    usable = (usable + page - 1) / page * page;
    // The lowest page cannot be touched: a handler running past the end of
    // its stack faults at once instead of writing over other memory.
    const size_t size = usable + page;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED)
        return;
    mprotect(mapped, page, PROT_NONE);
    stack_t ours{};
    ours.ss_sp = static_cast<char*>(mapped) + page;
    ours.ss_size = usable;
    if (sigaltstack(&ours, nullptr) != 0)
    {
        munmap(mapped, size);
        return;
    }
    memory = mapped;
    mappedSize = size;
}

ThreadCrashStack::~ThreadCrashStack()
{
    if (memory == nullptr)
        return;
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    // Never unmapped while the thread could still run a handler on it.
    if (sigaltstack(&disabled, nullptr) == 0)
        munmap(memory, mappedSize);
}

std::string getCrashTimeText()
{
    SignalSafeText text;
    addLocalTimeText(text, time(nullptr), currentUtcOffset());
    return std::string(text.data, text.length);
}

std::string getCrashReportFileName(const std::string& identity)
{
    return getCrashTimeText() + " " + identity + ".dmp";
}
} // namespace platform
