#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// What the programs under test keep in the user's data folder (logs,
// configurations, program binaries, crash dumps) goes to a folder of this
// test process's own, empty when the process starts and removed when it exits
// (listing the tests included). A test then sees only what its own process
// wrote: never what an earlier run, another build or another machine sharing
// the home folder left there, such as program binaries that today's driver no
// longer takes.
//
// A test program started by another one (a death test run in a fresh
// process) keeps the data folder it was given: the one that started it may
// have chosen it for the test. A fork that exits normally leaves the folder
// to the process that made it.
constexpr const char* ownerVariable = "KAVEL_TEST_DATA_HOME";

std::string folder;
pid_t owner = 0;

void removePrivateDataDirectory()
{
    if (::getpid() != owner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Made while the program is being initialized: the process has one thread, so
// changing its environment races with no one.
bool makePrivateDataDirectory()
{
    if (std::getenv(ownerVariable) != nullptr)
        return false;
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        temporary = "/tmp";
    folder = (temporary / "kavel-test-data-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
    {
        std::perror("Cannot make the test process's data folder");
        std::abort();
    }
    owner = ::getpid();
    ::setenv(ownerVariable, folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::atexit(removePrivateDataDirectory);
    return true;
}

[[maybe_unused]] const bool privateDataDirectory = makePrivateDataDirectory();
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
