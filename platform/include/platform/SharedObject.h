#pragma once

#include <string>

// Shared objects the program loads at run time (plug-ins). Loading one runs
// its code, so only files that nobody but the user or root can have put or
// changed there are opened, and the file checked is the file loaded.
namespace platform
{
// The empty text when the folder may hold code the program runs: a folder,
// reached without a symbolic link, owned by the user running the program or
// by root, writable by neither its group nor others. Otherwise the reason.
std::string checkTrustedFolder(const std::string& path);

struct SharedObjectOpening
{
    // The open object, or null.
    void* handle = nullptr;
    // Why the file was refused before it was loaded; empty when it was not.
    std::string refusal;
    // Why a file that was not refused could not be opened or loaded.
    std::string loaderError;
};

// Opens the file without following a symbolic link, checks that descriptor
// as checkTrustedFolder checks a folder (a regular file instead of a
// folder), and loads the object through that same descriptor, resolving
// every symbol at once and keeping the object's own symbols to itself.
SharedObjectOpening openTrustedSharedObject(const std::string& path);

// The address the object exports under the name, or null.
void* findSharedObjectSymbol(void* handle, const std::string& name);

// Unloads the object once no other opening holds it; null does nothing.
void closeSharedObject(void* handle);
} // namespace platform
