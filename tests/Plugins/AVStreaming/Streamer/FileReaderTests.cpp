#include "Plugins/AVStreaming/Streamer/StreamerTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FileBlockStreamBuffer;
using kavel::FileReader;
using kavel::UnbufferedFileReader;
using streamertest::byteAt;
using streamertest::mebibyte;
using streamertest::PatternFile;

constexpr uint64_t shortFileSize = 5 * mebibyte / 2; // three blocks, the last one half full
constexpr uint64_t wholeFileSize = 4 * mebibyte;     // four full blocks

std::shared_ptr<FileBlockStreamBuffer> makeBuffer(const juce::File& file)
{
    uint64_t count = 0;
    kavel::getNumBlocks(mebibyte, file.getSize(), count);
    return std::make_shared<FileBlockStreamBuffer>(file, mebibyte, count, 10, 20, false);
}

// Whether the bytes read at `offset` are the file's.
::testing::AssertionResult holdsFileBytes(const std::vector<uint8_t>& bytes, int32_t count, uint64_t offset)
{
    for (int32_t i = 0; i < count; ++i)
        if (bytes[static_cast<size_t>(i)] != byteAt(offset + static_cast<uint64_t>(i)))
            return ::testing::AssertionFailure() << "byte " << offset + static_cast<uint64_t>(i) << " differs";
    return ::testing::AssertionSuccess();
}

// Random reads of random sizes after random seeks, then the whole file from
// the start, against the file's bytes.
void expectReadsEqualTheFile(FileReader& reader, uint64_t size, int64_t seed)
{
    juce::Random random(seed);
    std::vector<uint8_t> bytes(400000);
    int64_t position = 0;
    for (int i = 0; i < 60; ++i)
    {
        if (random.nextInt(3) == 0)
        {
            position = random.nextInt(static_cast<int>(size));
            ASSERT_EQ(reader.seek(position, 0), position);
        }
        const int32_t wanted = 1 + random.nextInt(static_cast<int>(bytes.size()) - 1);
        const int32_t got = reader.read(bytes.data(), wanted);
        const int64_t expected = std::min<int64_t>(wanted, static_cast<int64_t>(size) - position);
        ASSERT_GE(got, 0);
        ASSERT_LE(got, expected);
        // The unbuffered reader stops at block ends; never with nothing read inside the file.
        ASSERT_TRUE(expected == 0 || got > 0);
        ASSERT_TRUE(holdsFileBytes(bytes, got, static_cast<uint64_t>(position)));
        position += got;
    }
    ASSERT_EQ(reader.seek(0, 0), 0);
    uint64_t total = 0;
    for (int32_t got; (got = reader.read(bytes.data(), 32768)) > 0; total += static_cast<uint64_t>(got))
        ASSERT_TRUE(holdsFileBytes(bytes, got, total));
    EXPECT_EQ(total, size);
}

// The readers over files in a folder: the test's data folder, and /dev/shm,
// whose file system refuses reads past the system's cache.
class FileReaders : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const juce::String where = GetParam();
        folder = where == "data" ? juce::File(juce::String(std::getenv("XDG_DATA_HOME"))) : juce::File(where);
        if (!folder.isDirectory())
            GTEST_SKIP() << where << " is not here";
        folder = folder.getChildFile("file-readers-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        shortFile = std::make_unique<PatternFile>(folder, "short.bin", shortFileSize);
        wholeFile = std::make_unique<PatternFile>(folder, "whole.bin", wholeFileSize);
    }
    void TearDown() override
    {
        shortFile.reset();
        wholeFile.reset();
        folder.deleteRecursively();
    }

    juce::File folder;
    std::unique_ptr<PatternFile> shortFile;
    std::unique_ptr<PatternFile> wholeFile;
};

TEST_P(FileReaders, RandomReadsThroughEitherReaderEqualTheFile)
{
    for (PatternFile* pattern : {shortFile.get(), wholeFile.get()})
    {
        SCOPED_TRACE(pattern->file.getFileName());
        const auto size = static_cast<uint64_t>(pattern->file.getSize());
        UnbufferedFileReader unbuffered(makeBuffer(pattern->file));
        ASSERT_TRUE(unbuffered.open(pattern->file.getFullPathName()));
        expectReadsEqualTheFile(unbuffered, size, 136);
        EXPECT_TRUE(unbuffered.close());

        kavel::LibCFileReader stdio;
        ASSERT_TRUE(stdio.open(pattern->file.getFullPathName()));
        expectReadsEqualTheFile(stdio, size, 137);
        EXPECT_TRUE(stdio.close());
    }
}

TEST_P(FileReaders, ReadsEndWithTheShortLastBlockAndThenGiveNothing)
{
    for (PatternFile* pattern : {shortFile.get(), wholeFile.get()})
    {
        SCOPED_TRACE(pattern->file.getFileName());
        const int64_t size = pattern->file.getSize();
        std::vector<uint8_t> bytes(1000);
        UnbufferedFileReader unbuffered(makeBuffer(pattern->file));
        kavel::LibCFileReader stdio;
        for (FileReader* reader : std::initializer_list<FileReader*>{&unbuffered, &stdio})
        {
            ASSERT_TRUE(reader->open(pattern->file.getFullPathName()));
            ASSERT_EQ(reader->seek(size - 440, 0), size - 440);
            EXPECT_EQ(reader->read(bytes.data(), 1000), 440);
            EXPECT_TRUE(holdsFileBytes(bytes, 440, static_cast<uint64_t>(size - 440)));
            EXPECT_EQ(reader->read(bytes.data(), 1000), 0);
            EXPECT_EQ(reader->seek(size + 5000, 0), size + 5000);
            EXPECT_EQ(reader->read(bytes.data(), 1000), 0);
            EXPECT_EQ(reader->read(bytes.data(), 0), 0);
            reader->close();
        }
    }
}

// Fails to read the file's third block.
class ThirdBlockFails : public UnbufferedFileReader
{
public:
    using UnbufferedFileReader::UnbufferedFileReader;
    bool grabBlock(kavel::FileBlock& block, int64_t index) override
    {
        return index != 2 && UnbufferedFileReader::grabBlock(block, index);
    }
};

TEST_P(FileReaders, AReadThatMeetsAnUnreadableBlockKeepsTheBytesBeforeIt)
{
    ThirdBlockFails reader(makeBuffer(shortFile->file));
    ASSERT_TRUE(reader.open(shortFile->file.getFullPathName()));
    std::vector<uint8_t> bytes(1000);
    const int64_t start = 2 * static_cast<int64_t>(mebibyte) - 100;
    ASSERT_EQ(reader.seek(start, 0), start);
    EXPECT_EQ(reader.read(bytes.data(), 1000), 100);
    EXPECT_TRUE(holdsFileBytes(bytes, 100, static_cast<uint64_t>(start)));
    EXPECT_EQ(reader.seek(0, 1), start + 100);
    EXPECT_EQ(reader.read(bytes.data(), 1000), -1);
    EXPECT_EQ(reader.seek(0, 1), start + 100);
    reader.close();
}

TEST_P(FileReaders, SeeksFromEachOriginAndRefusesTheRest)
{
    UnbufferedFileReader unbuffered(makeBuffer(shortFile->file));
    kavel::LibCFileReader stdio;
    for (FileReader* reader : std::initializer_list<FileReader*>{&unbuffered, &stdio})
    {
        ASSERT_TRUE(reader->open(shortFile->file.getFullPathName()));
        EXPECT_EQ(reader->seek(100, 0), 100);
        EXPECT_EQ(reader->seek(-10, 0), -1);
        EXPECT_EQ(reader->seek(0, 1), 100);
        EXPECT_EQ(reader->seek(-40, 1), 60);
        EXPECT_EQ(reader->seek(0, 2), static_cast<int64_t>(shortFileSize));
        EXPECT_EQ(reader->seek(-1, 2), static_cast<int64_t>(shortFileSize) - 1);
        EXPECT_EQ(reader->seek(5, 3), -1);
        EXPECT_EQ(reader->seek(5, -1), -1);
        reader->close();
    }
}

TEST_P(FileReaders, OnlyTheStdioReaderWritesAndEachHasItsOwnBlockSize)
{
    UnbufferedFileReader unbuffered(makeBuffer(shortFile->file));
    ASSERT_TRUE(unbuffered.open(shortFile->file.getFullPathName()));
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(unbuffered.write(bytes, 4), -1);
    EXPECT_EQ(unbuffered.getBlockSize(), 1048576);
    unbuffered.close();

    // The stdio file is opened for reading: its write fails in stdio itself.
    kavel::LibCFileReader stdio;
    ASSERT_TRUE(stdio.open(shortFile->file.getFullPathName()));
    EXPECT_EQ(stdio.write(bytes, 4), 0);
    EXPECT_EQ(stdio.getBlockSize(), 32768);
    stdio.close();
    EXPECT_EQ(stdio.write(bytes, 4), -1);
    EXPECT_EQ(shortFile->file.getSize(), static_cast<int64_t>(shortFileSize));
    std::vector<uint8_t> start(4);
    ASSERT_TRUE(stdio.open(shortFile->file.getFullPathName()));
    ASSERT_EQ(stdio.read(start.data(), 4), 4);
    EXPECT_TRUE(holdsFileBytes(start, 4, 0));
    stdio.close();
}

TEST_P(FileReaders, ClosingEmptiesTheBufferAndStopsItsReadingThroughTheReader)
{
    auto buffer = makeBuffer(shortFile->file);
    UnbufferedFileReader reader(buffer);
    EXPECT_EQ(reader.read(nullptr, 10), -1);
    ASSERT_TRUE(reader.open(shortFile->file.getFullPathName()));
    EXPECT_EQ(buffer->getGrabber(), &reader);
    std::vector<uint8_t> bytes(mebibyte + 10);
    EXPECT_EQ(reader.read(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
    EXPECT_TRUE(holdsFileBytes(bytes, static_cast<int32_t>(bytes.size()), 0));
    EXPECT_EQ(buffer->countBufferedItems(0, 3), 2u);

    EXPECT_TRUE(reader.close());
    EXPECT_EQ(buffer->countBufferedItems(0, 3), 0u);
    EXPECT_EQ(buffer->getGrabber(), nullptr);
    EXPECT_EQ(buffer->getBlock(0, true), nullptr);
    EXPECT_EQ(reader.read(bytes.data(), 10), -1);
    EXPECT_FALSE(reader.close());
    EXPECT_FALSE(reader.open(folder.getChildFile("missing.bin").getFullPathName()));
}

TEST_P(FileReaders, TheSourceMakesAReaderThroughTheBufferWhenThereIsOne)
{
    const juce::String path = shortFile->file.getFullPathName();
    kavel::FileBlockReaderSource withBuffer(makeBuffer(shortFile->file));
    kavel::FileBlockReaderSource withoutBuffer(nullptr);
    auto unbuffered = kavel::openFileReader(path, withBuffer);
    auto stdio = kavel::openFileReader(path, withoutBuffer);
    ASSERT_NE(unbuffered, nullptr);
    ASSERT_NE(stdio, nullptr);
    EXPECT_NE(dynamic_cast<UnbufferedFileReader*>(unbuffered.get()), nullptr);
    EXPECT_NE(dynamic_cast<kavel::LibCFileReader*>(stdio.get()), nullptr);
    kavel::closeAndDeleteFileReader(std::move(unbuffered));
    kavel::closeAndDeleteFileReader(std::move(stdio));
    EXPECT_EQ(kavel::openFileReader(folder.getChildFile("missing.bin").getFullPathName(), withBuffer), nullptr);
    EXPECT_EQ(kavel::openFileReader(folder.getChildFile("missing.bin").getFullPathName(), withoutBuffer), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Folders, FileReaders, ::testing::Values("data", "/dev/shm"),
                         [](const auto& info) { return info.index == 0 ? "DataFolder" : "SharedMemory"; });
} // namespace KAVEL_TEST_UNIT
} // namespace
