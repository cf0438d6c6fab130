#pragma once

#include <string>
#include <vector>

// What a path of the file system is, asked without opening it.
namespace platform
{
enum class FileKind
{
    // Nothing at the path, or it cannot be examined.
    missing,
    regularFile,
    directory,
    // A FIFO, a device, a socket, or (when links are not followed) a
    // symbolic link.
    other
};

// The kind of the entry at the path. A symbolic link is reported as other
// unless followLinks is true, in which case the entry it leads to is
// examined (a dangling link is then missing).
FileKind getFileKind(const std::string& path, bool followLinks = false);

// One entry of a folder: its name as the file system holds it (bytes, not
// necessarily UTF-8) and its kind.
struct FolderEntry
{
    std::string name;
    FileKind kind = FileKind::missing;
};

// The entries of the folder, "." and ".." left out, in the order the file
// system gives them; the kinds as getFileKind gives them. Empty when the folder
// cannot be read. The kind comes from the listing itself where the file system
// gives it, so that a folder of many plain entries costs no call per entry.
std::vector<FolderEntry> listFolder(const std::string& path, bool followLinks = false);
} // namespace platform
