#include <platform/Trash.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
std::string describe(const char* what, const std::string& path, int code)
{
    return std::string(what) + " " + path + ": " + std::strerror(code);
}

std::string parentOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path without trailing separators, made absolute from the working folder.
std::string absolutePath(const std::string& path)
{
    std::string result = path;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (!result.empty() && result.front() == '/')
        return result;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return {};
    return std::string(buffer) + "/" + result;
}

bool makeFolder(const std::string& folder, std::string& error)
{
    struct stat info
    {
    };
    if (stat(folder.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        error = describe("Not a folder:", folder, ENOTDIR);
        return false;
    }
    const std::string parent = parentOf(folder);
    if (parent != folder && !makeFolder(parent, error))
        return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = describe("Cannot make", folder, errno);
        return false;
    }
    return true;
}

// The device of the nearest folder of the path that exists.
bool deviceOfNearestFolder(std::string path, dev_t& device)
{
    for (;;)
    {
        struct stat info
        {
        };
        if (stat(path.c_str(), &info) == 0)
        {
            device = info.st_dev;
            return true;
        }
        const std::string parent = parentOf(path);
        if (parent == path)
            return false;
        path = parent;
    }
}

// The top folder of the mount holding the folder: the last folder up the
// path on the same device.
std::string mountTopOf(const std::string& folder, dev_t device)
{
    std::string top = folder;
    while (top != "/")
    {
        const std::string parent = parentOf(top);
        struct stat info
        {
        };
        if (stat(parent.c_str(), &info) != 0 || info.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// The trash for a file whose folder is on the device: the home trash when it
// is on the same device, else the one at the top of the file's mount.
bool chooseTrash(const std::string& folder, dev_t device, const std::string& homeTrash, std::string& trash,
                 std::string& error)
{
    dev_t homeDevice = 0;
    if (!homeTrash.empty() && deviceOfNearestFolder(homeTrash, homeDevice) && homeDevice == device)
    {
        trash = homeTrash;
        return true;
    }
    const std::string top = mountTopOf(folder, device);
    trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(getuid());
    // A trash folder that is a link could lead anywhere: it must be a folder
    // of this user on the same device.
    struct stat info
    {
    };
    if (lstat(trash.c_str(), &info) == 0
        && (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || info.st_dev != device))
    {
        error = "The trash " + trash + " is not a folder of this user";
        return false;
    }
    return true;
}

std::string localDeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The candidate names: the name, then " 2", " 3"... before its extensions
// (a name's leading dot starts none), so that "show.compo" and the
// "show.compo.bin" that goes with it keep a pair of names in the trash.
std::string numberedName(const std::string& name, int number)
{
    if (number < 2)
        return name;
    const std::string::size_type dot = name.find('.', 1);
    const bool hasExtension = dot != std::string::npos;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    return stem + " " + std::to_string(number) + extension;
}

bool writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool syncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    close(fd);
    return result == 0;
}

// A rename that never replaces what another process put at the target
// meanwhile; a plain rename where the file system cannot refuse.
int moveWithoutReplacing(const std::string& source, const std::string& target)
{
    const int result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        return rename(source.c_str(), target.c_str());
    return result;
}

enum class Placing
{
    move,
    link
};

bool putIntoTrash(const std::string& given, const std::string& homeTrash, Placing placing, std::string& error,
                  TrashedFile* trashed)
{
    const std::string path = absolutePath(given);
    if (path.empty() || path == "/")
    {
        error = "Cannot trash " + given;
        return false;
    }
    struct stat own
    {
    };
    if (lstat(path.c_str(), &own) != 0)
    {
        error = describe("Cannot trash", path, errno);
        return false;
    }
    if (placing == Placing::link && !S_ISREG(own.st_mode))
    {
        error = describe("Cannot link", path, EINVAL);
        return false;
    }
    const std::string folder = parentOf(path);
    struct stat folderInfo
    {
    };
    if (stat(folder.c_str(), &folderInfo) != 0)
    {
        error = describe("Cannot trash", path, errno);
        return false;
    }
    std::string trash;
    if (!chooseTrash(folder, folderInfo.st_dev, homeTrash, trash, error))
        return false;
    const std::string files = trash + "/files";
    const std::string infos = trash + "/info";
    if (!makeFolder(files, error) || !makeFolder(infos, error))
        return false;
    if (path == trash || path.compare(0, trash.size() + 1, trash + "/") == 0)
    {
        error = "Cannot trash " + path + ", which is inside the trash";
        return false;
    }

    const std::string contents =
        "[Trash Info]\nPath=" + percentEncodeTrashPath(path) + "\nDeletionDate=" + localDeletionDate() + "\n";
    const std::string name = nameOf(path);
    for (int number = 1; number < 100000; ++number)
    {
        const std::string candidate = numberedName(name, number);
        const std::string target = files + "/" + candidate;
        const std::string info = infos + "/" + candidate + ".trashinfo";
        struct stat taken
        {
        };
        if (lstat(target.c_str(), &taken) == 0)
            continue;
        // The info file reserves the name: made only when it is not there.
        const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            error = describe("Cannot write", info, errno);
            return false;
        }
        bool written = writeAll(fd, contents);
        int synced;
        do
            synced = fsync(fd);
        while (synced != 0 && errno == EINTR);
        written = written && synced == 0;
        const int writeError = errno;
        close(fd);
        if (!written || !syncFolder(infos))
        {
            unlink(info.c_str());
            error = describe("Cannot write", info, writeError != 0 ? writeError : EIO);
            return false;
        }
        const int placed =
            placing == Placing::move ? moveWithoutReplacing(path, target) : link(path.c_str(), target.c_str());
        if (placed != 0)
        {
            const int placeError = errno;
            unlink(info.c_str());
            if (placeError == EEXIST)
                continue;
            error = describe(placing == Placing::move ? "Cannot move" : "Cannot link", path, placeError);
            return false;
        }
        syncFolder(files);
        syncFolder(folder);
        if (trashed != nullptr)
            *trashed = {target, info};
        return true;
    }
    error = "No free name in the trash for " + path;
    return false;
}
} // namespace

std::string getHomeTrashDirectory()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return {};
}

std::string percentEncodeTrashPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path)
    {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '_' || byte == '.' || byte == '~' || byte == '/')
            encoded += c;
        else
        {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

bool moveToTrash(const std::string& path, std::string& error, TrashedFile* trashed)
{
    return moveToTrash(path, getHomeTrashDirectory(), error, trashed);
}

bool moveToTrash(const std::string& path, const std::string& homeTrash, std::string& error, TrashedFile* trashed)
{
    return putIntoTrash(path, homeTrash, Placing::move, error, trashed);
}

bool linkIntoTrash(const std::string& path, const std::string& homeTrash, std::string& error, TrashedFile* trashed)
{
    return putIntoTrash(path, homeTrash, Placing::link, error, trashed);
}
} // namespace platform
