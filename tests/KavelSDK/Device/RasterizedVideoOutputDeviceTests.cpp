// Rasterized video outputs on the SDK's rendering service (Mesa): each frame
// fitted into the output and sent as CPU images of its resolution, read
// back against the fit computed here; the encoder made again when the
// resolution changes and let go at de-initialisation.

#include "KavelSDK/Device/DeviceTestSupport.h"
#include "KavelSDK/Device/RasterizedOutputTestSupport.h"
#include "KavelSDK/Graphics/PixelEncoder/PixelEncoderTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>
#include <KavelSDK/Type/FitMode.h>

#include <graphics/GLGraphicsContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using rasterizedtest::RecordingRasterizedOutput;

class RasterizedOutputTestLibrary : public qix::Library
{
public:
    RasterizedOutputTestLibrary() { declare<RecordingRasterizedOutput>(); }
    ~RasterizedOutputTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "RasterizedOutputTest"; }
};

constexpr int sourceWidth = 8, sourceHeight = 4;

class RasterizedOutputs : public devicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new RasterizedOutputTestLibrary());
        startFullServices();
        ASSERT_FALSE(HasFatalFailure());
        auto* gpu = dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
        ASSERT_NE(gpu, nullptr);
        picture = pixelencodertest::makePicture(*gpu, sourceWidth, sourceHeight, sourceColour);
        const qix::Ref<qix::Object> made(RecordingRasterizedOutput::getStaticClass()->createObject());
        output = qix::Ref<RecordingRasterizedOutput>(dynamic_cast<RecordingRasterizedOutput*>(made.get()));
        ASSERT_TRUE(output);
    }

    void TearDown() override
    {
        // The encoder and the picture live on the service's context.
        if (output)
            output->deinitialize();
        output = nullptr;
        picture.reset();
        endProgram();
        current.reset();
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("RasterizedOutputTest");
        DeviceTest::TearDown();
    }

    // Opaque, every texel its own colour.
    static glm::vec4 sourceColour(int x, int y)
    {
        return glm::vec4(static_cast<float>(10 + 30 * x), static_cast<float>(20 + 50 * y),
                         static_cast<float>(200 - 10 * x), 255.0f)
               / 255.0f;
    }

    // One frame of the picture through the output.
    void renderFrame() { output->render(renderer, picture->texture.get(), {sourceWidth, sourceHeight}); }

    // The picture shown 1:1 in the middle of a width × height output (even
    // margins), transparent black around it: the bytes of the last frame sent.
    void expectCentredPicture(int width, int height)
    {
        ASSERT_FALSE(output->sent.empty());
        const rasterizedtest::SentFrame& frame = output->sent.back();
        ASSERT_EQ(frame.sizes, std::vector<glm::ivec2>({glm::ivec2(width, height)}));
        ASSERT_EQ(frame.firstImage.size(), static_cast<size_t>(width * height * 4));
        const int left = (width - sourceWidth) / 2, top = (height - sourceHeight) / 2;
        int mismatches = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool inside = x >= left && x < left + sourceWidth && y >= top && y < top + sourceHeight;
                const glm::vec4 expected = inside ? picture->at(x - left, y - top) : glm::vec4(0.0f);
                for (int k = 0; k < 4; ++k)
                {
                    const int actual = frame.firstImage[static_cast<size_t>((y * width + x) * 4 + k)];
                    if (std::abs(actual - static_cast<int>(std::lround(expected[k] * 255.0f))) > 1 && ++mismatches <= 4)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << actual;
                }
            }
        EXPECT_EQ(mismatches, 0);
    }

    kavel::DummyGraphicsRenderer renderer;
    std::unique_ptr<pixelencodertest::Picture> picture;
    qix::Ref<RecordingRasterizedOutput> output;
};

TEST_F(RasterizedOutputs, EachFrameIsSentAsCpuImagesOfTheResolutionHoldingTheFittedPicture)
{
    output->resolution.setSize(16, 8, false);
    output->fitMode.setValue(kavel::FitMode::pixelPerfect);
    for (int i = 0; i < 2; ++i)
    {
        renderFrame();
        ASSERT_EQ(output->sent.size(), static_cast<size_t>(i + 1));
        expectCentredPicture(16, 8);
    }
    ASSERT_NE(output->getTextureEncoder(), nullptr);
    EXPECT_EQ(output->getTextureEncoder()->getResolution(), glm::ivec2(16, 8));

    // Stretched over the output, at the source's size: the picture itself.
    output->resolution.setSize(sourceWidth, sourceHeight, false);
    output->fitMode.setValue(kavel::FitMode::stretch);
    renderFrame();
    expectCentredPicture(sourceWidth, sourceHeight);
}

TEST_F(RasterizedOutputs, AResolutionChangeMakesTheEncoderAgainOnceAtTheNextFrame)
{
    output->resolution.setSize(16, 8, false);
    EXPECT_EQ(output->getTextureEncoder(), nullptr) << "none before the first frame";
    renderFrame();
    renderFrame();
    EXPECT_EQ(output->encodersMade, 1);

    output->resolution.setSize(32, 12, true);
    EXPECT_EQ(output->encodersMade, 1) << "not before the next frame";
    EXPECT_EQ(output->getTextureEncoder()->getResolution(), glm::ivec2(16, 8));
    renderFrame();
    EXPECT_EQ(output->encodersMade, 2);
    EXPECT_EQ(output->getTextureEncoder()->getResolution(), glm::ivec2(32, 12));
    expectCentredPicture(32, 12);
    renderFrame();
    renderFrame();
    EXPECT_EQ(output->encodersMade, 2);
    EXPECT_EQ(output->sent.size(), 5u);
}

TEST_F(RasterizedOutputs, DeinitialisationLetsTheEncoderGoAndTheNextFrameMakesOne)
{
    output->resolution.setSize(16, 8, false);
    EXPECT_TRUE(output->initialize());
    renderFrame();
    ASSERT_NE(output->getTextureEncoder(), nullptr);
    output->deinitialize();
    EXPECT_EQ(output->getTextureEncoder(), nullptr);
    EXPECT_EQ(output->status.getMessage(), "Deinitialized");

    EXPECT_TRUE(output->initialize());
    renderFrame();
    EXPECT_EQ(output->encodersMade, 2);
    expectCentredPicture(16, 8);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
