#include <platform/FileKind.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace platform
{
namespace
{
FileKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::regularFile;
    if (S_ISDIR(mode))
        return FileKind::directory;
    return FileKind::other;
}

struct FolderStreamCloser
{
    void operator()(DIR* stream) const { ::closedir(stream); }
};
} // namespace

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
    return kindOfMode(info.st_mode);
}

std::vector<FolderEntry> listFolder(const std::string& path, bool followLinks)
{
    std::vector<FolderEntry> entries;
    if (path.empty())
        return entries;
    const std::unique_ptr<DIR, FolderStreamCloser> stream(::opendir(path.c_str()));
    if (stream == nullptr)
        return entries;
    const int folder = ::dirfd(stream.get());
    while (const dirent* found = ::readdir(stream.get()))
    {
        const char* name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        FolderEntry entry{name, FileKind::other};
        switch (found->d_type)
        {
            case DT_REG: entry.kind = FileKind::regularFile; break;
            case DT_DIR: entry.kind = FileKind::directory; break;
            case DT_LNK:
            case DT_UNKNOWN: {
                struct stat info
                {
                };
                const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
                entry.kind = ::fstatat(folder, name, &info, flags) == 0 ? kindOfMode(info.st_mode) : FileKind::missing;
                break;
            }
            default: break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
} // namespace platform
