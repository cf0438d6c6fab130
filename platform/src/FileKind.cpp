#include <platform/FileKind.h>

#include <sys/stat.h>

namespace platform
{
FileKind getFileKind(const std::string& path, bool followLinks)
{
    if (path.empty())
        return FileKind::missing;
    struct stat info
    {
    };
    const int result = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result != 0)
        return FileKind::missing;
    if (S_ISREG(info.st_mode))
        return FileKind::regularFile;
    if (S_ISDIR(info.st_mode))
        return FileKind::directory;
    return FileKind::other;
}
} // namespace platform
