// Bit rate texts from arbitrary bytes (valid UTF-8, as every text of the
// program is): the reading gives the text before, an empty text, or decimal
// digits and "k" that FFmpeg's 64-bit bit rate holds, and reads its own
// result back unchanged.
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGMovieEncoders.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (size > 1 << 16 || !juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(size)))
        return 0;
    const juce::String text = juce::String::fromUTF8(bytes, static_cast<int>(size));
    const juce::String previous("40000k");
    const juce::String read = kavel::EncoderParametersWithBitrate::normaliseBitrate(text, previous);
    if (read.isEmpty() || read == previous)
        return 0;
    if (!read.endsWithChar('k') || !read.dropLastCharacters(1).containsOnly("0123456789") || read.length() > 17)
        std::abort();
    if (kavel::EncoderParametersWithBitrate::normaliseBitrate(read, "") != read)
        std::abort();
    return 0;
}
