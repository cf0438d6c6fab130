#pragma once

#include <kedid/Edid.h>

#include <qix/core/ExecutionContext.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace kedid::test
{
// A 1920 x 1080 at 60 Hz monitor named "KAVEL TEST" (manufacturer "KVL"):
// 148.5 MHz, blanking 280 x 45, established timings 640 x 480, 800 x 600 and
// 1024 x 768 at 60 Hz, standard timings 1280 x 1024 (5:4) and 1680 x 1050
// (16:10) at 60 Hz, range limits up to 170 MHz, checksum right.
inline std::vector<uint8_t> monitorBlock()
{
    return {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x2e, 0xcc, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00,
            0x0a, 0x21, 0x01, 0x03, 0x80, 0x34, 0x1d, 0x78, 0x0a, 0xee, 0x91, 0xa3, 0x54, 0x4c, 0x99, 0x26,
            0x0f, 0x50, 0x54, 0x21, 0x08, 0x00, 0x81, 0x80, 0xb3, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
            0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x3a, 0x80, 0x18, 0x71, 0x38, 0x2d, 0x40, 0x58, 0x2c,
            0x45, 0x00, 0x0f, 0x28, 0x21, 0x00, 0x00, 0x1e, 0x00, 0x00, 0x00, 0xfd, 0x00, 0x38, 0x4c, 0x1e,
            0x53, 0x11, 0x00, 0x0a, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xfc, 0x00, 0x4b,
            0x41, 0x56, 0x45, 0x4c, 0x20, 0x54, 0x45, 0x53, 0x54, 0x0a, 0x20, 0x20, 0x00, 0x00, 0x00, 0x10,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07};
}

// The monitor block followed by one extension block.
inline std::vector<uint8_t> monitorBlockWithExtension()
{
    std::vector<uint8_t> bytes = monitorBlock();
    bytes[126] = 1;
    bytes[127] = static_cast<uint8_t>(bytes[127] - 1);
    std::vector<uint8_t> extension(128, 0);
    extension[0] = 0x02;
    extension[1] = 0x03;
    for (size_t i = 4; i < 127; ++i)
        extension[i] = static_cast<uint8_t>(i);
    extension[127] = static_cast<uint8_t>(256 - std::accumulate(extension.begin(), extension.end() - 1, 0u) % 256);
    bytes.insert(bytes.end(), extension.begin(), extension.end());
    return bytes;
}

inline Edid monitorEdid()
{
    const auto bytes = monitorBlock();
    return Edid(bytes.size(), bytes.data());
}

inline std::vector<uint8_t> bytesOf(const Edid& edid)
{
    if (!edid.hasData())
        return {};
    return std::vector<uint8_t>(edid.getData(), edid.getData() + edid.getSize());
}

// Collects the warnings told to the calling thread's execution context while it lives.
class WarningRecorder
{
public:
    WarningRecorder() : view(new View(warnings)) { qix::getCurrentExecutionContext().addView(view); }
    ~WarningRecorder() { qix::getCurrentExecutionContext().removeView(view); }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    juce::StringArray warnings;

private:
    struct View : qix::ExecutionContextView
    {
        explicit View(juce::StringArray& target) : target(target) {}
        void warning(const juce::String& text) override { target.add(text); }
        juce::StringArray& target;
    };
    View* view;
};

inline bool checksumIsRight(const Edid& edid)
{
    if (!edid.hasData())
        return false;
    return std::accumulate(edid.getData(), edid.getData() + Edid::blockSize, 0u) % 256 == 0;
}
} // namespace kedid::test
