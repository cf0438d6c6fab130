#include <Plugins/Node/FileFormat/PC2File.h>

#include <qix/core/ExecutionContext.h>
#include <qix/values/AttributedString.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kavel
{
namespace
{
constexpr int headerSize = 32;
constexpr int signatureSize = 12;
// The single reads stay below what a signed 32-bit byte count holds.
constexpr int64_t largestRead = int64_t{1} << 30;

bool readInt32(juce::InputStream& stream, int32_t& value)
{
    unsigned char bytes[4];
    if (stream.read(bytes, 4) != 4)
        return false;
    value = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(bytes));
    return true;
}

bool readFloat32(juce::InputStream& stream, float& value)
{
    int32_t bits = 0;
    if (!readInt32(stream, bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Reads up to `count` bytes into the destination, in pieces a single read
// takes; the number of bytes read.
int64_t readBytes(juce::InputStream& stream, char* destination, int64_t count)
{
    int64_t done = 0;
    while (done < count)
    {
        const int piece = static_cast<int>(std::min(count - done, largestRead));
        const int read = stream.read(destination + done, piece);
        if (read <= 0)
            break;
        done += read;
    }
    return done;
}
} // namespace

// --- PC2FileContent ----------------------------------------------------------------------------------------

bool PC2FileContent::loadFromFile(const juce::File& file, juce::String& message)
{
    const juce::String name = file.getFileName();
    const juce::String tooTiny = name + " is not a PC2 file, file is too tiny";
    const juce::String unsupported = name + " this PC2 file version is not supported (only support version 1)";
    const juce::String corrupted = name + " has not the correct size, the file may be corrupted !";

    juce::String openError;
    const std::unique_ptr<juce::InputStream> stream = openNativeFileForReading(file, openError);
    if (stream == nullptr)
    {
        message = tooTiny;
        return false;
    }
    char signature[signatureSize];
    if (stream->read(signature, signatureSize) != signatureSize)
    {
        message = tooTiny;
        return false;
    }
    if (signature[signatureSize - 1] != 0 || std::strcmp(signature, "POINTCACHE2") != 0)
    {
        message = name + " is not a PC2 file, invalid magic";
        return false;
    }
    int32_t version = 0, points = 0, samples = 0;
    float startFrame = 0.0f, sampleRate = 0.0f;
    if (!readInt32(*stream, version) || !readInt32(*stream, points) || !readFloat32(*stream, startFrame)
        || !readFloat32(*stream, sampleRate) || !readInt32(*stream, samples))
    {
        message = tooTiny;
        return false;
    }
    if (version != 1)
    {
        message = unsupported;
        return false;
    }
    if (sampleRate != 1.0f)
    {
        message = "Kavel doesn't support pc2 with a sample rate different of 1.0";
        return false;
    }
    if (points < 0 || points > maximumCount || samples < 0 || samples > maximumCount)
    {
        message = unsupported;
        return false;
    }
    // Nothing is allocated for data the file cannot hold: a count beyond
    // the buffer's reach, or data short by more than one sample, is refused.
    const int64_t count = int64_t{points} * int64_t{samples} * 3;
    const int64_t byteCount = count * 4;
    const int64_t available = std::max<int64_t>(0, stream->getTotalLength() - headerSize);
    if (count > maximumFloats || available + int64_t{points} * 12 < byteCount)
    {
        message = corrupted;
        return false;
    }
    positions.clear(false);
    positions.resize(static_cast<uint64_t>(count), false);
    if (count != 0)
    {
        const int64_t read = readBytes(*stream, reinterpret_cast<char*>(positions.getData()), byteCount);
        if (read < byteCount)
        {
            message = corrupted;
            // The floats that did not arrive whole are 0.
            const int64_t whole = read / 4;
            std::fill(positions.getData() + whole, positions.getData() + count, 0.0f);
        }
#if JUCE_BIG_ENDIAN
        for (int64_t i = 0; i < count; ++i)
        {
            uint32_t bits = 0;
            std::memcpy(&bits, positions.getData() + i, 4);
            bits = juce::ByteOrder::swap(bits);
            std::memcpy(positions.getData() + i, &bits, 4);
        }
#endif
    }
    positions.changed();
    numVertices.setValue(points, true);
    numSamples.setValue(samples, true);
    return true;
}

// --- PC2File -----------------------------------------------------------------------------------------------

void PC2File::declareCacheVariables(FileVariableDeclarator& declarator)
{
    DataFile::declareCacheVariables(declarator);
    declarator.declare(numVertices);
    declarator.declare(numSamples);
}

void PC2File::getInformation(qix::AttributedString& information) const
{
    DataFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    const juce::Font label(12.0f, juce::Font::bold);
    const juce::Font value(12.0f);
    text.append("Num Vertices: ", label);
    text.append(juce::String(numVertices.getValue()) + "\n", value);
    text.append("Num Samples: ", label);
    text.append(juce::String(numSamples.getValue()) + "\n", value);
    information.setValue(text, true);
}

// --- PC2FileFormat -----------------------------------------------------------------------------------------

bool PC2FileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.exists();
}

qix::Object* PC2FileFormat::read(FileFormatInput& input) const
{
    auto content = std::make_unique<PC2FileContent>();
    juce::String message;
    if (!content->loadFromFile(input.nativeFile, message))
    {
        input.getExecutionContext().error(message);
        return nullptr;
    }
    if (message.isNotEmpty())
        input.getExecutionContext().warning(message);
    return content.release();
}
} // namespace kavel
