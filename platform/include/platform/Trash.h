#pragma once

#include <string>

// The desktop trash of the freedesktop.org desktops: a trashed file lies in
// the folder "files" of a trash, and a file of the same name followed by
// ".trashinfo" in its folder "info" records where it came from and when, so
// that a file manager can put it back. Files of the home's file system go to
// the home trash; files of another file system to the folder ".Trash-<uid>"
// at the top of their mount.
namespace platform
{
// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string getHomeTrashDirectory();

// Where a trashed file went.
struct TrashedFile
{
    std::string file;
    std::string info;
};

// Moves the file or folder at the absolute path (a symbolic link as itself)
// into the trash of its file system, under its own name or, when the trash
// holds one already, the first free name with " 2", " 3"... before the
// extensions ("clip 2.mov", "show 2.compo.bin"). The info file is written and forced to the disk before the
// move, so that a process stopped at any moment leaves the file in place or
// in the trash with its info. The trash folders are made as needed. False,
// with the reason in error, when the file is not moved.
bool moveToTrash(const std::string& path, std::string& error, TrashedFile* trashed = nullptr);
// The same with the home trash given.
bool moveToTrash(const std::string& path, const std::string& homeTrash, std::string& error,
                 TrashedFile* trashed = nullptr);

// Puts a second name of the regular file at the path into the trash, with its
// info, leaving the file where it is: the file that goes with another one is
// trashed with it this way before the other is moved, and removed after.
// False, with the reason, when no link could be made.
bool linkIntoTrash(const std::string& path, const std::string& homeTrash, std::string& error,
                   TrashedFile* trashed = nullptr);

// The path as a trash info file records it: every byte but the letters,
// digits, "-", "_", ".", "~" and "/" written as "%" and two upper-case hex digits.
std::string percentEncodeTrashPath(const std::string& path);
} // namespace platform
