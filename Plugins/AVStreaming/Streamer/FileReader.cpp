#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>

#include <platform/BlockFiles.h>

#include <algorithm>
#include <cstring>

namespace kavel
{
namespace
{
// Reads past the system's cache need aligned offsets, sizes and memory; block
// memory is whole pages, so the block size alone decides.
constexpr int64_t directReadAlignment = 4096;
} // namespace

std::unique_ptr<FileReader> FileBlockReaderSource::createFileReader()
{
    if (buffer != nullptr)
        return std::make_unique<UnbufferedFileReader>(buffer);
    return std::make_unique<LibCFileReader>();
}

std::unique_ptr<FileReader> openFileReader(const juce::String& path, FileReaderSource& source)
{
    std::unique_ptr<FileReader> reader = source.createFileReader();
    if (reader == nullptr || !reader->open(path))
        return nullptr;
    return reader;
}

void closeAndDeleteFileReader(std::unique_ptr<FileReader> reader)
{
    if (reader != nullptr)
        reader->close();
}

LibCFileReader::~LibCFileReader()
{
    close();
}

bool LibCFileReader::open(const juce::String& path)
{
    close();
    file = std::fopen(path.toRawUTF8(), "rb");
    return file != nullptr;
}

bool LibCFileReader::close()
{
    if (file == nullptr)
        return false;
    const int result = std::fclose(file);
    file = nullptr;
    return result != EOF;
}

int32_t LibCFileReader::read(void* destination, int32_t length)
{
    if (file == nullptr || length < 0)
        return -1;
    const size_t n = std::fread(destination, 1, static_cast<size_t>(length), file);
    if (n == 0 && std::ferror(file) != 0)
        return -1;
    return static_cast<int32_t>(n);
}

int32_t LibCFileReader::write(const void* source, int32_t length)
{
    if (file == nullptr || length < 0)
        return -1;
    return static_cast<int32_t>(std::fwrite(source, 1, static_cast<size_t>(length), file));
}

int64_t LibCFileReader::seek(int64_t offset, int32_t origin)
{
    if (file == nullptr || origin < 0 || origin > 2)
        return -1;
    return platform::seekStdioFile(file, offset, origin);
}

UnbufferedFileReader::UnbufferedFileReader(std::shared_ptr<FileBlockStreamBuffer> fileBuffer)
    : buffer(std::move(fileBuffer))
{
}

UnbufferedFileReader::~UnbufferedFileReader()
{
    // The buffer would otherwise keep reading through a reader that is gone.
    if (isOpen())
        close();
}

bool UnbufferedFileReader::open(const juce::String& path)
{
    if (buffer == nullptr || isOpen())
        return false;
    const auto bytesPerBlock = static_cast<int64_t>(buffer->getBlockSize());
    if (bytesPerBlock <= 0)
        return false;
    const int handle = platform::openBlockFile(path.toStdString(), bytesPerBlock % directReadAlignment == 0);
    if (handle < 0)
        return false;
    const int64_t fileSize = platform::getBlockFileSize(handle);
    uint64_t count = 0;
    if (fileSize < 0 || !getNumBlocks(static_cast<uint64_t>(bytesPerBlock), fileSize, count))
    {
        platform::closeBlockFile(handle);
        return false;
    }
    fd = handle;
    blockSize = bytesPerBlock;
    size = fileSize;
    numBlocks = count;
    currentBlock = 0;
    position = 0;
    buffer->setGrabber(this);
    return true;
}

bool UnbufferedFileReader::close()
{
    if (!isOpen())
        return false;
    {
        // Under the buffer's lock, so that no read through this reader is under way.
        const juce::ScopedLock guard(buffer->getLock());
        buffer->clear();
        buffer->setGrabber(nullptr);
    }
    const bool closed = platform::closeBlockFile(fd);
    fd = -1;
    return closed;
}

int32_t UnbufferedFileReader::read(void* destination, int32_t length)
{
    if (!isOpen() || length < 0)
        return -1;
    auto* target = static_cast<uint8_t*>(destination);
    int32_t copied = 0;
    while (copied < length && position < size)
    {
        const int64_t index = position / blockSize;
        const int64_t offset = position % blockSize;
        // Shared while copying: the storage thread may evict it meanwhile.
        const std::shared_ptr<FileBlock> block = buffer->shareBlock(index, true);
        if (block == nullptr)
            return copied > 0 ? copied : -1;
        const int64_t held = block->getSize();
        if (offset >= held)
            break;
        const auto n = static_cast<int32_t>(std::min<int64_t>(held - offset, length - copied));
        std::memcpy(target + copied, block->getData() + offset, static_cast<size_t>(n));
        position += n;
        copied += n;
        if (held < blockSize)
            break;
    }
    return copied;
}

int64_t UnbufferedFileReader::seek(int64_t offset, int32_t origin)
{
    int64_t base = 0;
    if (origin == 1)
        base = position;
    else if (origin == 2 && isOpen())
        base = size;
    else if (origin != 0)
        return -1;
    if ((offset > 0 && base > INT64_MAX - offset) || offset + base < 0)
        return -1;
    position = offset + base;
    return position;
}

int32_t UnbufferedFileReader::getBlockSize() const
{
    return buffer != nullptr ? static_cast<int32_t>(buffer->getBlockSize()) : 0;
}

bool UnbufferedFileReader::grabBlock(FileBlock& block, int64_t index)
{
    if (!isOpen() || index < 0 || static_cast<uint64_t>(index) >= numBlocks || block.getCapacity() < blockSize)
        return false;
    const int64_t bytes =
        platform::readBlockFileAt(fd, block.getData(), static_cast<uint64_t>(blockSize), index * blockSize);
    if (bytes < 0)
        return false;
    block.setSize(bytes);
    currentBlock = bytes != 0 ? index + 1 : index;
    return true;
}
} // namespace kavel
