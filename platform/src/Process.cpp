#include <platform/Process.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
int64_t getHighResolutionTicks() noexcept
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int64_t getHighResolutionTicksPerSecond() noexcept
{
    return 1000000000LL;
}

double getMillisecondCounterHiRes() noexcept
{
    return static_cast<double>(getHighResolutionTicks()) / 1.0e6;
}

uint32_t getMillisecondCounter() noexcept
{
    return static_cast<uint32_t>(getHighResolutionTicks() / 1000000LL);
}

uint32_t getCurrentThreadId() noexcept
{
    thread_local const uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

std::string getExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string getExecutableDirectory()
{
    std::string path = getExecutablePath();
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

static std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

std::string getUserDataDirectory(const std::string& programName)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else
        base = homeDirectory() + "/.local/share";
    return base + "/" + programName;
}

void exitImmediately(int code) noexcept
{
    _exit(code);
}
} // namespace platform
