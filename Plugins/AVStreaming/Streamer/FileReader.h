#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace kavel
{
class FileBlock;
class FileBlockStreamBuffer;

// The byte stream the media demultiplexer reads a file through. Destroying a
// reader closes a file it left open.
class FileReader
{
public:
    virtual ~FileReader() = default;
    virtual bool open(const juce::String& path) = 0;
    virtual bool close() = 0;
    // Bytes read, 0 at the end of the file, -1 on failure.
    virtual int32_t read(void* destination, int32_t length) = 0;
    // Bytes written, -1 when the reader does not write.
    virtual int32_t write(const void* source, int32_t length) = 0;
    // The new position, -1 on failure. Origin 0 counts from the start, 1 from
    // the current position, 2 from the end.
    virtual int64_t seek(int64_t offset, int32_t origin) = 0;
    // The size of read that suits the reader best.
    virtual int32_t getBlockSize() const = 0;
};

// Fills a block with the file's block of that number.
class BlockGrabber
{
public:
    virtual ~BlockGrabber() = default;
    virtual bool grabBlock(FileBlock& block, int64_t index) = 0;
};

// What makes the readers of a stream: the owner of the file's block buffer.
class FileReaderSource
{
public:
    virtual ~FileReaderSource() = default;
    virtual std::unique_ptr<FileReader> createFileReader() = 0;
};

// A reader through the file-block buffer when there is one, else through
// C stdio.
class FileBlockReaderSource : public FileReaderSource
{
public:
    explicit FileBlockReaderSource(std::shared_ptr<FileBlockStreamBuffer> fileBuffer) : buffer(std::move(fileBuffer)) {}
    std::unique_ptr<FileReader> createFileReader() override;

private:
    std::shared_ptr<FileBlockStreamBuffer> buffer;
};

// A new reader of the source, opened on the path; none when it does not open.
std::unique_ptr<FileReader> openFileReader(const juce::String& path, FileReaderSource& source);
void closeAndDeleteFileReader(std::unique_ptr<FileReader> reader);

// Reads through C stdio, in the sizes of its buffer.
class LibCFileReader : public FileReader
{
public:
    LibCFileReader() = default;
    ~LibCFileReader() override;
    LibCFileReader(const LibCFileReader&) = delete;
    LibCFileReader& operator=(const LibCFileReader&) = delete;

    bool open(const juce::String& path) override;
    bool close() override;
    int32_t read(void* destination, int32_t length) override;
    // Passed on to the stream, which was opened for reading.
    int32_t write(const void* source, int32_t length) override;
    int64_t seek(int64_t offset, int32_t origin) override;
    int32_t getBlockSize() const override { return 32768; }

private:
    std::FILE* file = nullptr;
};

// Reads through the file's block buffer, which holds the only copy of the
// file's bytes in memory: the file is read past the system's cache where the
// file system allows it. While open, the reader is the buffer's grabber, so
// the buffer reads missing blocks through it, on the reading thread or on the
// storage thread, always under the buffer's lock.
class UnbufferedFileReader : public FileReader, public BlockGrabber
{
public:
    explicit UnbufferedFileReader(std::shared_ptr<FileBlockStreamBuffer> fileBuffer);
    ~UnbufferedFileReader() override;
    UnbufferedFileReader(const UnbufferedFileReader&) = delete;
    UnbufferedFileReader& operator=(const UnbufferedFileReader&) = delete;

    bool open(const juce::String& path) override;
    // Empties the buffer and stops its reading through this reader.
    bool close() override;
    // Stops short, with the bytes copied so far, at the end of the file or
    // where a block cannot be read.
    int32_t read(void* destination, int32_t length) override;
    int32_t write(const void* /*source*/, int32_t /*length*/) override { return -1; }
    int64_t seek(int64_t offset, int32_t origin) override;
    int32_t getBlockSize() const override;
    bool grabBlock(FileBlock& block, int64_t index) override;

    bool isOpen() const noexcept { return fd >= 0; }

private:
    const std::shared_ptr<FileBlockStreamBuffer> buffer;
    int64_t position = 0;
    int fd = -1;
    int64_t blockSize = 0;
    // Where the last read from the file ended; reads name their offset.
    int64_t currentBlock = 0;
    int64_t size = 0;
    uint64_t numBlocks = 0;
};
} // namespace kavel
