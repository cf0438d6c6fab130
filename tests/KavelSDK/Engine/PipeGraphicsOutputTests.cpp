#include "KavelSDK/SdkTestSupport.h"

#include "KavelSDK/Engine/PipeOutputTestSupport.h"

#include <KavelSDK/Graphics/PipeGraphicsOutput.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using pipeoutputtest::isFilledWith;

// A pipe output that publishes pictures made on the CPU: each pixel of the
// picture of serial number n has the colour of n, written one at a time, so
// a reader that saw a half-written picture would find two colours.
class CpuPipeOutput : public kavel::PipeGraphicsOutput
{
public:
    static juce::Colour colourOf(int32_t serial)
    {
        return juce::Colour(static_cast<juce::uint8>(serial & 0xFF), static_cast<juce::uint8>((serial >> 8) & 0xFF),
                            static_cast<juce::uint8>(0x40), static_cast<juce::uint8>(0xFF));
    }

    bool publish(int32_t serial)
    {
        return publishToCurrentSlot([serial](SharedImage& shared, size_t) {
            if (!shared.image.isValid())
                shared.image = juce::Image(juce::Image::ARGB, 64, 32, false);
            for (int y = 0; y < shared.image.getHeight(); ++y)
                for (int x = 0; x < shared.image.getWidth(); ++x)
                    shared.image.setPixelAt(x, y, colourOf(serial));
            shared.serialNumber = serial;
        });
    }
};

class PipeOutputs : public sdktest::SdkTest
{
};

TEST_F(PipeOutputs, AFreshOutputWritesSlotZeroReadsSlotOneAndShowsNothing)
{
    CpuPipeOutput output;
    output.setUid(91001);
    EXPECT_EQ(output.getCurrentSharedImageSlot(), 0u);
    EXPECT_EQ(output.getPublishedSharedImageSlot(), 1u);
    EXPECT_EQ(output.getSharedImageSerial(), 0);

    juce::Image target(juce::Image::ARGB, 64, 32, true);
    {
        juce::Graphics g(target);
        EXPECT_EQ(output.drawSharedImage(g, 0, 0), 0);
    }
    EXPECT_TRUE(isFilledWith(target, juce::Colour(0x00000000)));
    EXPECT_TRUE(output.getSharedImage(0).image.isNull());
    EXPECT_TRUE(output.getSharedImage(1).image.isNull());
}

TEST_F(PipeOutputs, PublishedPicturesAlternateSlotsAndAHeldSlotSkipsTheFrame)
{
    CpuPipeOutput output;
    output.setUid(91002);
    for (int32_t serial = 1; serial <= 3; ++serial)
    {
        const size_t written = output.getCurrentSharedImageSlot();
        ASSERT_TRUE(output.publish(serial));
        EXPECT_EQ(output.getPublishedSharedImageSlot(), written);
        EXPECT_EQ(output.getCurrentSharedImageSlot(), 1 - written);
        EXPECT_EQ(output.getSharedImageSerial(), serial);
    }
    EXPECT_EQ(output.getPublishedSharedImageSlot(), 0u);

    juce::Image target(juce::Image::ARGB, 64, 32, true);
    {
        juce::Graphics g(target);
        EXPECT_EQ(output.drawSharedImage(g, 0, 0), 3);
    }
    EXPECT_TRUE(isFilledWith(target, CpuPipeOutput::colourOf(3)));

    // A reader on another thread holds the slot the next picture goes into.
    kavel::PipeGraphicsOutput::SharedImage& next = output.getSharedImage(output.getCurrentSharedImageSlot());
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const juce::ScopedLock lock(next.lock);
        held = true;
        while (!done)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(output.publish(4));
    done = true;
    reader.join();
    EXPECT_EQ(output.getCurrentSharedImageSlot(), 1u);
    EXPECT_EQ(output.getPublishedSharedImageSlot(), 0u);
    EXPECT_EQ(output.getSharedImageSerial(), 3);
    EXPECT_TRUE(output.publish(4));
    EXPECT_EQ(output.getSharedImageSerial(), 4);
}

TEST_F(PipeOutputs, OutputsWithOneUidShareTheirImagesUntilTheLastOneGoes)
{
    const size_t before = kavel::PipeGraphicsOutput::getNumRegisteredSharedImages();
    auto first = std::make_unique<CpuPipeOutput>();
    auto mirror = std::make_unique<CpuPipeOutput>();
    auto other = std::make_unique<CpuPipeOutput>();
    first->setUid(91003);
    mirror->setUid(91003);
    other->setUid(91004);
    for (size_t slot : {0u, 1u})
    {
        EXPECT_EQ(&first->getSharedImage(slot), &mirror->getSharedImage(slot));
        EXPECT_NE(&first->getSharedImage(slot), &other->getSharedImage(slot));
    }
    EXPECT_NE(&first->getSharedImage(0), &first->getSharedImage(1));
    ASSERT_TRUE(first->publish(1));
    EXPECT_EQ(mirror->getSharedImage(0).serialNumber, 1);
    EXPECT_EQ(kavel::PipeGraphicsOutput::getNumRegisteredSharedImages(), before + 4);

    other.reset();
    EXPECT_EQ(kavel::PipeGraphicsOutput::getNumRegisteredSharedImages(), before + 2);
    first.reset();
    EXPECT_EQ(kavel::PipeGraphicsOutput::getNumRegisteredSharedImages(), before + 2);
    EXPECT_EQ(mirror->getSharedImage(0).serialNumber, 1);
    mirror.reset();
    EXPECT_EQ(kavel::PipeGraphicsOutput::getNumRegisteredSharedImages(), before);
}

TEST_F(PipeOutputs, AReaderThreadNeverSeesAHalfWrittenPicture)
{
    CpuPipeOutput output;
    output.setUid(91005);
    constexpr int32_t lastSerial = 300;
    pipeoutputtest::SharedImageReader reader(output, CpuPipeOutput::colourOf);
    // At least `lastSerial` pictures, and on until the reader has read a few:
    // on a loaded machine its thread may first run after the 300th.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int32_t serial = 1;
    while (
        serial <= lastSerial
        || (reader.seen < pipeoutputtest::SharedImageReader::enoughSeen && std::chrono::steady_clock::now() < giveUp))
        if (output.publish(serial))
            ++serial;
    reader.stop();
    EXPECT_EQ(reader.torn, 0);
    EXPECT_GT(reader.seen, 0);
    EXPECT_EQ(output.getSharedImageSerial(), serial - 1);
}

// A reader that reads the published index, and takes the slot's lock only
// after the writer has published the other slot and refilled this one,
// must not show the refill before it is published: the next read would go
// back a frame. One-pixel pictures make the publishes fast enough for the
// reader to fall between them often.
TEST_F(PipeOutputs, ReadSerialNumbersNeverGoBack)
{
    class TinyPipeOutput : public kavel::PipeGraphicsOutput
    {
    public:
        bool publish(int32_t serial)
        {
            return publishToCurrentSlot([serial](SharedImage& shared, size_t) { shared.serialNumber = serial; });
        }
    };
    TinyPipeOutput output;
    output.setUid(91006);
    constexpr int32_t lastSerial = 200000;
    std::atomic<bool> reading{true};
    std::atomic<int> wentBack{0};
    std::thread reader([&] {
        int32_t last = 0;
        while (reading)
        {
            const int32_t serial = output.getSharedImageSerial();
            if (serial < last)
                ++wentBack;
            last = serial;
        }
    });
    for (int32_t serial = 1; serial <= lastSerial;)
        if (output.publish(serial))
            ++serial;
    reading = false;
    reader.join();
    EXPECT_EQ(wentBack, 0);
    EXPECT_EQ(output.getSharedImageSerial(), lastSerial);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
