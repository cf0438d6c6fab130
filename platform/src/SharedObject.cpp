#include <platform/SharedObject.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform
{
namespace
{
// What the descriptor's owner and permissions say against trusting it.
std::string sharedObjectTrustRefusal(const struct stat& info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return "it is owned by user " + std::to_string(info.st_uid) + ", neither the user running the program nor root";
    if ((info.st_mode & S_IWGRP) != 0)
        return "it is writable by its group";
    if ((info.st_mode & S_IWOTH) != 0)
        return "it is writable by others";
    return {};
}

std::string sharedObjectErrnoText(int error)
{
    return std::strerror(error);
}

// A path to the open descriptor that no earlier load used. The loader takes
// an object loaded under the same name for the one asked, without opening the
// file: "/proc/self/fd/5" names another file once descriptor 5 is reused, and
// the object first loaded under it may still be there. The load's number
// goes in binary into the path, one bit a separator ("//" for 0, "/./" for 1),
// which the kernel reads as the plain path.
std::string uniqueDescriptorPath(int descriptor)
{
    static std::atomic<uint64_t> loads{0};
    const uint64_t number = ++loads;
    std::string path = "/proc";
    for (int bit = 63 - __builtin_clzll(number); bit >= 0; --bit)
        path += ((number >> bit) & 1) != 0 ? "/./" : "//";
    return path + "self/fd/" + std::to_string(descriptor);
}

class SharedObjectDescriptor
{
public:
    explicit SharedObjectDescriptor(int fd) : descriptor(fd) {}
    ~SharedObjectDescriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    SharedObjectDescriptor(const SharedObjectDescriptor&) = delete;
    SharedObjectDescriptor& operator=(const SharedObjectDescriptor&) = delete;

    int get() const noexcept { return descriptor; }

private:
    int descriptor;
};
} // namespace

std::string checkTrustedFolder(const std::string& path)
{
    const SharedObjectDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
    {
        const int error = errno;
        struct stat link
        {
        };
        if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return "it is a symbolic link";
        if (error == ENOTDIR)
            return "it is not a folder";
        return "it cannot be opened: " + sharedObjectErrnoText(error);
    }
    struct stat info
    {
    };
    if (::fstat(folder.get(), &info) != 0)
        return "it cannot be examined: " + sharedObjectErrnoText(errno);
    return sharedObjectTrustRefusal(info);
}

SharedObjectOpening openTrustedSharedObject(const std::string& path)
{
    SharedObjectOpening opening;
    // Without waiting: a FIFO in the file's place would block a plain open
    // until something wrote to it.
    const SharedObjectDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
    {
        const int error = errno;
        if (error == ELOOP)
            opening.refusal = "it is a symbolic link";
        else
            opening.loaderError = sharedObjectErrnoText(error);
        return opening;
    }
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
    {
        opening.refusal = "it cannot be examined: " + sharedObjectErrnoText(errno);
        return opening;
    }
    if (!S_ISREG(info.st_mode))
    {
        opening.refusal = "it is not a regular file";
        return opening;
    }
    opening.refusal = sharedObjectTrustRefusal(info);
    if (!opening.refusal.empty())
        return opening;

    // The loader opens the descriptor's own file, not the path again: a file
    // put in the checked one's place meanwhile is never loaded.
    const std::string descriptorPath = uniqueDescriptorPath(file.get());
    ::dlerror();
    opening.handle = ::dlopen(descriptorPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opening.handle == nullptr)
    {
        const char* error = ::dlerror();
        opening.loaderError = error != nullptr ? error : "unknown error";
    }
    return opening;
}

void* findSharedObjectSymbol(void* handle, const std::string& name)
{
    if (handle == nullptr)
        return nullptr;
    return ::dlsym(handle, name.c_str());
}

void closeSharedObject(void* handle)
{
    if (handle != nullptr)
        ::dlclose(handle);
}
} // namespace platform
