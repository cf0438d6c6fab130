#include "KavelSDK/Engine/PipeOutputTestSupport.h"
#include "KavelSDK/Engine/RenderingEngineTestSupport.h"

#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace renderingenginetest;
using pipeoutputtest::isFilledWith;

// The colour a frame is drawn in: that of the serial number it will be
// published under.
juce::Colour colourOf(uint32_t serial)
{
    return juce::Colour(static_cast<juce::uint8>((serial * 16) & 0xFF), static_cast<juce::uint8>(0x80),
                        static_cast<juce::uint8>(0x40), static_cast<juce::uint8>(0xFF));
}

// Fills the pipe's frame with the colour of the serial number the frame
// will get when it is published.
class SerialColourCallback : public graphics::GraphicsOutputCallback
{
public:
    explicit SerialColourCallback(const kavel::RenderingPipeGraphicsOutput& pipe) : output(pipe) {}

    void render(graphics::GraphicsContext& context, graphics::GraphicsOutput&) override
    {
        const juce::Colour colour = colourOf(output.getNumPublishedFrames() + 1);
        context.clearColorBuffer({colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), 1.0f});
        ++renders;
    }

    const kavel::RenderingPipeGraphicsOutput& output;
    int renders = 0;
};

// A rendering pipe output of the engine at 64 × 32 whose frames show their
// serial number's colour, rendered with the service's own context; the
// suite shares one start, and each test's output goes at its end.
class RenderingPipeOutputs : public SharedRenderingEngineTest
{
protected:
    void SetUp() override
    {
        SharedRenderingEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pipe = new kavel::RenderingPipeGraphicsOutput();
        engine->pipeGraphicsOutputs.append(pipe, true);
        callback = new SerialColourCallback(*pipe);
        pipe->callback.set(callback, false);
        resize(64, 32);
    }

    void giveBack() override
    {
        if (pipe != nullptr)
        {
            pipe->destroyIfCreated(&program->getExecutionContext());
            engine->pipeGraphicsOutputs.remove(pipe, true);
        }
        SharedRenderingEngineTest::giveBack();
    }

    void resize(int width, int height)
    {
        pipe->bounds.size.width.setValue(width, false);
        pipe->bounds.size.height.setValue(height, false);
    }

    void renderOnce() { pipe->ensureCreatedAndRender(*graphicsContext); }

    kavel::RenderingPipeGraphicsOutput* pipe = nullptr;
    SerialColourCallback* callback = nullptr;
};

TEST_F(RenderingPipeOutputs, FramesArePublishedWithRisingSerialNumbersInAlternatingSlots)
{
    ASSERT_FALSE(configuration().general.onAir.getValue());
    const void* firstPixels[2] = {nullptr, nullptr};
    for (uint32_t serial = 1; serial <= 3; ++serial)
    {
        const size_t written = pipe->getCurrentSharedImageSlot();
        EXPECT_EQ(written, (serial - 1) % 2);
        renderOnce();
        ASSERT_EQ(pipe->getNumPublishedFrames(), serial);
        EXPECT_EQ(pipe->getPublishedSharedImageSlot(), written);
        EXPECT_EQ(pipe->getCurrentSharedImageSlot(), 1 - written);
        EXPECT_EQ(pipe->getSharedImageSerial(), static_cast<int32_t>(serial));

        kavel::PipeGraphicsOutput::SharedImage& shared = pipe->getSharedImage(written);
        ASSERT_TRUE(shared.image.isValid());
        EXPECT_EQ(shared.image.getWidth(), 64);
        EXPECT_EQ(shared.image.getHeight(), 32);
        EXPECT_TRUE(isFilledWith(shared.image, colourOf(serial))) << serial;
        // Later frames of a slot are read back into the image it already has.
        if (firstPixels[written] == nullptr)
            firstPixels[written] = shared.image.getPixelData();
        EXPECT_EQ(shared.image.getPixelData(), firstPixels[written]);
    }

    juce::Image target(juce::Image::ARGB, 64, 32, true);
    {
        juce::Graphics g(target);
        EXPECT_EQ(pipe->drawSharedImage(g, 0, 0), 3);
    }
    EXPECT_TRUE(isFilledWith(target, colourOf(3)));
}

TEST_F(RenderingPipeOutputs, AResizeEmptiesBothSlotsAndTheSerialNumbersGoOn)
{
    renderOnce();
    renderOnce();
    ASSERT_EQ(pipe->getSharedImageSerial(), 2);

    resize(32, 16);
    renderOnce();
    const size_t written = pipe->getPublishedSharedImageSlot();
    kavel::PipeGraphicsOutput::SharedImage& fresh = pipe->getSharedImage(written);
    kavel::PipeGraphicsOutput::SharedImage& other = pipe->getSharedImage(1 - written);
    EXPECT_EQ(fresh.serialNumber, 3);
    EXPECT_EQ(fresh.image.getWidth(), 32);
    EXPECT_EQ(fresh.image.getHeight(), 16);
    EXPECT_TRUE(isFilledWith(fresh.image, colourOf(3)));
    EXPECT_TRUE(other.image.isNull());
    EXPECT_EQ(other.serialNumber, 0);

    renderOnce();
    EXPECT_EQ(other.serialNumber, 4);
    EXPECT_EQ(other.image.getWidth(), 32);

    // Taking the output down empties both slots too.
    pipe->destroyIfCreated(&program->getExecutionContext());
    for (size_t slot : {0u, 1u})
    {
        EXPECT_TRUE(pipe->getSharedImage(slot).image.isNull());
        EXPECT_EQ(pipe->getSharedImage(slot).serialNumber, 0);
    }
}

TEST_F(RenderingPipeOutputs, AnOutputWithoutAreaPublishesNothing)
{
    const std::pair<int, int> sizes[] = {{0, 0}, {64, 0}, {0, 32}};
    for (const auto& [width, height] : sizes)
    {
        resize(width, height);
        renderOnce();
        EXPECT_EQ(pipe->getNumPublishedFrames(), 0u) << width << " x " << height;
        EXPECT_EQ(callback->renders, 0);
        EXPECT_EQ(pipe->getCurrentSharedImageSlot(), 0u);
        EXPECT_EQ(pipe->getPublishedSharedImageSlot(), 1u);
        EXPECT_EQ(pipe->getSharedImageSerial(), 0);
        EXPECT_TRUE(pipe->getSharedImage(0).image.isNull());
    }
}

TEST_F(RenderingPipeOutputs, ASlotHeldByAReaderSkipsTheFrame)
{
    renderOnce();
    ASSERT_EQ(pipe->getSharedImageSerial(), 1);
    kavel::PipeGraphicsOutput::SharedImage& next = pipe->getSharedImage(pipe->getCurrentSharedImageSlot());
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
    renderOnce();
    done = true;
    reader.join();
    EXPECT_EQ(callback->renders, 2);
    EXPECT_EQ(pipe->getNumPublishedFrames(), 1u);
    EXPECT_EQ(pipe->getCurrentSharedImageSlot(), 1u);
    EXPECT_EQ(pipe->getPublishedSharedImageSlot(), 0u);
    EXPECT_EQ(pipe->getSharedImageSerial(), 1);
    EXPECT_TRUE(next.image.isNull());

    renderOnce();
    EXPECT_EQ(pipe->getSharedImageSerial(), 2);
    EXPECT_TRUE(isFilledWith(next.image, colourOf(2)));
}

TEST_F(RenderingPipeOutputs, AReaderThreadNeverSeesAHalfReadBackFrame)
{
    constexpr uint32_t lastSerial = 60;
    pipeoutputtest::SharedImageReader reader(*pipe,
                                             [](int32_t serial) { return colourOf(static_cast<uint32_t>(serial)); });
    // At least `lastSerial` frames, and on until the reader has read a few:
    // on a loaded machine its thread may first run late.
    for (int frame = 0;
         frame < 10000
         && (pipe->getNumPublishedFrames() < lastSerial || reader.seen < pipeoutputtest::SharedImageReader::enoughSeen);
         ++frame)
        renderOnce();
    reader.stop();
    EXPECT_EQ(reader.torn, 0);
    EXPECT_GT(reader.seen, 0);
    EXPECT_GE(pipe->getNumPublishedFrames(), lastSerial);
    EXPECT_EQ(pipe->getSharedImageSerial(), static_cast<int32_t>(pipe->getNumPublishedFrames()));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
