#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Large media files read in whole blocks, past the system's file cache where
// the file system allows it.
namespace platform
{
// Whole pages of read-write memory, page-aligned, as direct reads need; the
// size is rounded up to whole pages. None when the system refuses.
void* mapBlockMemory(uint64_t size) noexcept;
// Gives back what `mapBlockMemory` of the same size mapped.
void unmapBlockMemory(void* data, uint64_t size) noexcept;

// Opens the file for reading; with `direct` past the system's cache, falling
// back to a cached read where the file system refuses direct reads (tmpfs and
// overlay file systems do). The descriptor is hinted for sequential reading.
// -1 on failure.
int openBlockFile(const std::string& path, bool direct) noexcept;
// The size of the open file in bytes, -1 on failure.
int64_t getBlockFileSize(int fd) noexcept;
// Reads up to `size` bytes at `offset`, stopping early only at the end of the
// file. The bytes read, -1 on failure.
int64_t readBlockFileAt(int fd, void* data, uint64_t size, int64_t offset) noexcept;
bool closeBlockFile(int fd) noexcept;

// The device the file lies on, as decimal text: files on one storage volume
// share it. Empty when the file cannot be looked at.
std::string getFileDeviceKey(const std::string& path);

// 64-bit positions in C stdio files: -1 on failure.
int64_t seekStdioFile(std::FILE* file, int64_t offset, int origin) noexcept;
} // namespace platform
