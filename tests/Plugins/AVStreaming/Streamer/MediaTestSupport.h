#pragma once

#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace mediatest
{
// A folder of the test process's own data folder, removed with the object.
struct MediaFolder
{
    MediaFolder()
    {
        folder = juce::File(juce::String(std::getenv("XDG_DATA_HOME")))
                     .getChildFile("media-" + juce::String::toHexString(juce::Random().nextInt64()));
        folder.createDirectory();
    }
    ~MediaFolder() { folder.deleteRecursively(); }
    MediaFolder(const MediaFolder&) = delete;
    MediaFolder& operator=(const MediaFolder&) = delete;

    juce::File folder;
};

// Runs the ffmpeg tool with the given arguments (no shell); its output when it fails.
inline juce::String runFFmpeg(const juce::StringArray& arguments)
{
    juce::StringArray command{"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "1"};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command))
        return "ffmpeg does not start";
    const juce::String output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return process.getExitCode() == 0 ? juce::String() : "ffmpeg failed: " + output;
}

// The two-second test picture or tone, encoded with the given arguments into
// the folder; the file.
inline juce::File makeClip(const juce::File& folder, const juce::String& name, bool video,
                           const juce::StringArray& encoding)
{
    juce::StringArray arguments{"-f", "lavfi", "-i",
                                video ? "testsrc=duration=2:size=320x240:rate=25" : "sine=f=440:d=2"};
    arguments.addArray(encoding);
    const juce::File file = folder.getChildFile(name);
    arguments.add(file.getFullPathName());
    const juce::String failure = runFFmpeg(arguments);
    EXPECT_TRUE(failure.isEmpty()) << failure;
    return file;
}

// A reader over bytes in memory.
class MemoryFileReader : public kavel::FileReader
{
public:
    explicit MemoryFileReader(std::shared_ptr<const std::vector<uint8_t>> content, int32_t preferredBlock = 4096)
        : bytes(std::move(content)), blockSize(preferredBlock)
    {
    }
    bool open(const juce::String&) override
    {
        position = 0;
        opened = bytes != nullptr;
        return opened;
    }
    bool close() override { return std::exchange(opened, false); }
    int32_t read(void* destination, int32_t length) override
    {
        if (!opened || length < 0)
            return -1;
        const auto size = static_cast<int64_t>(bytes->size());
        if (position >= size)
            return 0;
        const auto n = static_cast<int32_t>(std::min<int64_t>(length, size - position));
        std::memcpy(destination, bytes->data() + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
    int32_t write(const void*, int32_t) override { return -1; }
    int64_t seek(int64_t offset, int32_t origin) override
    {
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? position
                             : origin == 2 ? static_cast<int64_t>(bytes->size())
                                           : -1;
        if (base < 0 || offset + base < 0)
            return -1;
        position = offset + base;
        return position;
    }
    int32_t getBlockSize() const override { return blockSize; }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    int32_t blockSize;
    int64_t position = 0;
    bool opened = false;
};

class MemoryReaderSource : public kavel::FileReaderSource
{
public:
    explicit MemoryReaderSource(std::shared_ptr<const std::vector<uint8_t>> content, int32_t preferredBlock = 4096)
        : bytes(std::move(content)), blockSize(preferredBlock)
    {
    }
    std::unique_ptr<kavel::FileReader> createFileReader() override
    {
        return std::make_unique<MemoryFileReader>(bytes, blockSize);
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    int32_t blockSize;
};

inline std::shared_ptr<const std::vector<uint8_t>> loadBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    const auto* begin = static_cast<const uint8_t*>(block.getData());
    return std::make_shared<const std::vector<uint8_t>>(begin, begin + block.getSize());
}

// One decoded picture, its planes copied row by row from the top of the picture.
struct Picture
{
    int64_t index = 0;
    juce::String name;
    std::vector<int64_t> formats; // colour space, flags, sub-sampling, component type per buffer
    struct Plane
    {
        int width = 0;
        int height = 0;
        std::vector<std::vector<uint8_t>> rows;
    };
    std::vector<Plane> planes;
};

struct Block
{
    int64_t index = 0;
    int numChannels = 0;
    int numSamples = 0;
    std::vector<float> firstChannel;
};

// Keeps what the stream delivers.
class RecordingCallback : public kavel::AudioVideoStreamCallback
{
public:
    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& buffers, int64_t frameIndex) override
    {
        Picture picture;
        picture.index = frameIndex;
        for (graphics::Color2dBuffer* buffer : buffers)
        {
            const graphics::PixelFormat& format = buffer->getPixelFormat();
            if (picture.name.isEmpty())
                picture.name = buffer->getName();
            picture.formats.push_back(format.getColorSpace());
            picture.formats.push_back(format.getFlags());
            picture.formats.push_back(format.getSubSampling());
            picture.formats.push_back(format.getComponentType());
            Picture::Plane plane;
            plane.width = buffer->getWidth();
            plane.height = buffer->getHeight();
            const uint8_t* data = buffer->beginRead();
            const auto rowBytes = static_cast<size_t>(plane.width) * static_cast<size_t>(buffer->getBytesPerPixel());
            for (int r = 0; r < plane.height; ++r)
            {
                const int stored = format.isBottomToTop() ? plane.height - 1 - r : r;
                const uint8_t* row = data + static_cast<int64_t>(stored) * buffer->getRowSize();
                plane.rows.emplace_back(row, row + rowBytes);
            }
            buffer->endRead(data);
            picture.planes.push_back(std::move(plane));
        }
        pictures.push_back(std::move(picture));
    }

    void audioBlockDecoded(const std::shared_ptr<juce::AudioBuffer<float>>& block, int64_t blockIndex) override
    {
        Block b;
        b.index = blockIndex;
        b.numChannels = block->getNumChannels();
        b.numSamples = block->getNumSamples();
        b.firstChannel.assign(block->getReadPointer(0), block->getReadPointer(0) + block->getNumSamples());
        blocks.push_back(std::move(b));
    }

    std::vector<Picture> pictures;
    std::vector<Block> blocks;
};

inline kavel::AudioVideoStreamParameters makeParameters(const juce::File& file, int audioStream, int videoStream)
{
    kavel::AudioVideoStreamParameters parameters;
    parameters.path = file.getFullPathName();
    parameters.audioStream = audioStream;
    parameters.videoStream = videoStream;
    return parameters;
}

// Reads until the stream fails; the error it ends with.
inline juce::String readToTheEnd(kavel::AudioVideoStream& stream, kavel::AudioVideoStreamCallback& callback,
                                 int limit = 100000)
{
    juce::String error;
    kavel::PacketKind kind{};
    for (int i = 0; i < limit; ++i)
        if (!stream.readPacket(callback, kind, false, false, error))
            return error;
    return "no end after " + juce::String(limit) + " reads";
}
} // namespace mediatest
