#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace graphics
{
// A linked program as the driver hands it out: its format and bytes.
struct ProgramBinary
{
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
};

// Linked program binaries kept on disk between runs, one ".shdr" file per
// program, named after a hash of the program's key. The key (the driver's
// identity and everything that went into the program) is stored whole in the
// file with a checksum of the binary: a file that is truncated, damaged, made
// by another driver or for another program is refused, never handed to the
// driver. Files are owner-only and replaced whole (temporary file, rename).
class GLProgramBinaryCache
{
public:
    // Files larger than this are refused without being read.
    static constexpr int64_t maximumFileSize = 256 * 1024 * 1024;

    explicit GLProgramBinaryCache(const juce::File& directory);

    const juce::File& getDirectory() const noexcept { return directory; }
    juce::File getFile(const juce::String& key) const;

    enum class Lookup
    {
        found,
        missing,
        refused
    };
    // On refusal, why, in a few words.
    Lookup read(const juce::String& key, ProgramBinary& binary, juce::String& refusal) const;
    bool write(const juce::String& key, const ProgramBinary& binary) const;

    // The file's bytes, and their reading back: false with the reason when the
    // bytes are not a whole file for this key.
    static juce::MemoryBlock encode(const juce::String& key, const ProgramBinary& binary);
    static bool decode(const void* data, size_t size, const juce::String& key, ProgramBinary& binary,
                       juce::String& refusal);

private:
    juce::File directory;
};
} // namespace graphics
