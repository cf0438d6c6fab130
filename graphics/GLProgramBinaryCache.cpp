#include <graphics/GLProgramBinaryCache.h>

#include <qix/core/ComputeHashObjectExporter.h>
#include <qix/state/StateFile.h>

#include <cstring>

namespace graphics
{
namespace
{
// magic, binary format, key length, binary length, binary checksum
constexpr char magic[8] = {'K', 'A', 'V', 'S', 'H', 'D', 'R', '1'};
constexpr size_t headerSize = sizeof magic + 4 + 4 + 8 + 8;

uint64_t checksumOf(const std::vector<uint8_t>& bytes)
{
    return qix::ComputeHashObjectExporter::fnv1a(bytes.data(), bytes.size());
}

void appendLittleEndian(juce::MemoryBlock& block, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        const auto byte = static_cast<uint8_t>(value >> (8 * i));
        block.append(&byte, 1);
    }
}

uint64_t readLittleEndian(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}
} // namespace

GLProgramBinaryCache::GLProgramBinaryCache(const juce::File& cacheDirectory) : directory(cacheDirectory)
{
}

juce::File GLProgramBinaryCache::getFile(const juce::String& key) const
{
    const juce::String name =
        juce::String::toHexString(static_cast<juce::int64>(qix::ComputeHashObjectExporter::textHash(key)))
            .paddedLeft('0', 16);
    return directory.getChildFile(name + ".shdr");
}

juce::MemoryBlock GLProgramBinaryCache::encode(const juce::String& key, const ProgramBinary& binary)
{
    const size_t keyBytes = key.getNumBytesAsUTF8();
    juce::MemoryBlock block;
    block.append(magic, sizeof magic);
    appendLittleEndian(block, binary.format, 4);
    appendLittleEndian(block, keyBytes, 4);
    appendLittleEndian(block, binary.bytes.size(), 8);
    appendLittleEndian(block, checksumOf(binary.bytes), 8);
    block.append(key.toRawUTF8(), keyBytes);
    block.append(binary.bytes.data(), binary.bytes.size());
    return block;
}

bool GLProgramBinaryCache::decode(const void* data, size_t size, const juce::String& key, ProgramBinary& binary,
                                  juce::String& refusal)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size < headerSize || std::memcmp(bytes, magic, sizeof magic) != 0)
    {
        refusal = "not a program binary file";
        return false;
    }
    const auto format = static_cast<uint32_t>(readLittleEndian(bytes + 8, 4));
    const uint64_t keyBytes = readLittleEndian(bytes + 12, 4);
    const uint64_t binaryBytes = readLittleEndian(bytes + 16, 8);
    const uint64_t checksum = readLittleEndian(bytes + 24, 8);
    // Each part is checked against what is left, so no sum can overflow.
    const uint64_t rest = size - headerSize;
    if (keyBytes > rest || binaryBytes != rest - keyBytes)
    {
        refusal = "its length does not match";
        return false;
    }
    const size_t expectedKeyBytes = key.getNumBytesAsUTF8();
    if (keyBytes != expectedKeyBytes || std::memcmp(bytes + headerSize, key.toRawUTF8(), expectedKeyBytes) != 0)
    {
        refusal = "made for another program or driver";
        return false;
    }
    const uint8_t* program = bytes + headerSize + keyBytes;
    binary.format = format;
    binary.bytes.assign(program, program + binaryBytes);
    if (checksumOf(binary.bytes) != checksum)
    {
        binary.bytes.clear();
        refusal = "its checksum does not match";
        return false;
    }
    return true;
}

GLProgramBinaryCache::Lookup GLProgramBinaryCache::read(const juce::String& key, ProgramBinary& binary,
                                                        juce::String& refusal) const
{
    const juce::File file = getFile(key);
    if (!file.existsAsFile())
        return Lookup::missing;
    if (file.getSize() > maximumFileSize)
    {
        refusal = "too large";
        return Lookup::refused;
    }
    juce::MemoryBlock content;
    if (!file.loadFileAsData(content))
    {
        refusal = "unreadable";
        return Lookup::refused;
    }
    return decode(content.getData(), content.getSize(), key, binary, refusal) ? Lookup::found : Lookup::refused;
}

bool GLProgramBinaryCache::write(const juce::String& key, const ProgramBinary& binary) const
{
    if (binary.bytes.empty() || !directory.isDirectory())
        return false;
    const juce::MemoryBlock content = encode(key, binary);
    return qix::replaceFileContent(getFile(key), content.getData(), content.getSize(), true);
}
} // namespace graphics
