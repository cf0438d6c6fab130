#pragma once

#include <string>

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
} // namespace platform
