// The upload ring on a context with offscreen contexts: staging buffers of
// the context's kinds as the mode asks, and a slot filled and uploaded on a
// worker thread under an offscreen context shows the same frame on the
// rendering thread as a slot filled there.

#include "KavelSDK/Graphics/PixelDecoder/PixelDecoderTestSupport.h"
#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"

#include <KavelSDK/Graphics/PixelDecoder/MultiPixel2dBufferVector.h>
#include <KavelSDK/Graphics/PixelDecoder/PixelDecoderBinding.h>

#include <graphics/GLColor2dBuffer.h>
#include <graphics/NativeGraphicsContext.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using pixeldecodertest::PackedPicture;

class UploadRingOnOffscreenContexts : public offscreentest::OffscreenDrawingTest
{
protected:
    qix::Library* createTestLibrary() override { return new pixeldecodertest::PixelDecoderTestClasses(); }
};
} // namespace

TEST_F(UploadRingOnOffscreenContexts, StagesAsTheModeSaysAndUploadsFromAWorkerThread)
{
    ASSERT_TRUE(context->getNativeContextManager()->hasOffscreenContexts());
    constexpr int width = 8, height = 4;
    const PackedPicture picture = PackedPicture::varying(width, height);
    const graphics::PixelFormat format =
        pixeldecodertest::makeFormat(graphics::PixelColorSpace::yuvItu601, graphics::PixelSubSampling::uyvy422);
    const std::vector<uint8_t> bytes = picture.twoChannelBytes(true);
    auto source = pixeldecodertest::makeBuffer(format, width, height, bytes);

    struct Case
    {
        int32_t mode;
        bool inContextMemory;
    };
    for (const Case c : {Case{kavel::MultiPixel2dBufferVector::mainMemory, false},
                         Case{kavel::MultiPixel2dBufferVector::contextMemory, true},
                         Case{kavel::MultiPixel2dBufferVector::contextMemoryReallocatedOnWrite, true}})
    {
        SCOPED_TRACE(c.mode);
        kavel::MultiPixel2dBufferVector ring(context.get(), 2, 0, c.mode);
        ring.update({source.get()});
        for (uint64_t slot = 0; slot < 2; ++slot)
        {
            graphics::Color2dBuffer* staging = ring.getColor2dBuffers(slot)[0];
            ASSERT_NE(staging, nullptr);
            EXPECT_EQ(dynamic_cast<graphics::GLColor2dBuffer*>(staging) != nullptr, c.inContextMemory);
            EXPECT_EQ(dynamic_cast<graphics::OwnedColor2dBuffer*>(staging) != nullptr, !c.inContextMemory);
        }

        // Slot 0 here, slot 1 on a worker with an offscreen context current,
        // finished there before the slot is handed back.
        pixeldecodertest::fillBuffer(*ring.getColor2dBuffers(0)[0], bytes);
        ring.upload(0);
        bool uploaded = false;
        std::thread worker([&] {
            graphics::NativeGraphicsContextManager* manager = context->getNativeContextManager();
            const graphics::NativeGraphicsContextScope scope(manager, manager->getNextOffscreenContext());
            if (!scope.isMadeCurrent())
                return;
            pixeldecodertest::fillBuffer(*ring.getColor2dBuffers(1)[0], bytes);
            ring.upload(1);
            context->finish();
            uploaded = true;
        });
        worker.join();
        ASSERT_TRUE(uploaded) << "no offscreen context could be made current";

        kavel::PixelDecoderBinding binding = kavel::createPixelDecoder(format, width, height);
        const glm::mat4 matrix = format.getColorMatrix();
        for (uint64_t slot = 0; slot < 2; ++slot)
        {
            SCOPED_TRACE(slot);
            binding.bindBuffers(ring.getPixel2dBuffers(slot));
            pixeldecodertest::expectPicture(
                pixeldecodertest::drawTexture(*context, *binding.texture, width, height), width, height,
                [&](int x, int y) {
                    return pixeldecodertest::decodeTwoChannelAt(
                        picture, matrix,
                        pixeldecodertest::probePosition(x, y, width, height, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)));
                },
                1e-5f);
        }
        binding.release();
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
