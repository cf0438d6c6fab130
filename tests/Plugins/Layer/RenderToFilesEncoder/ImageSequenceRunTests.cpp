// Whole render-to-files runs of the image-sequence encoders: begun on the
// rendering service's graphics context (Mesa), fed 50 prepared pictures in
// place of read-backs, ended, and every frame file read back by FreeImage.

#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/RenderToFilesEncoder/ImageSequenceTestSupport.h"

#include <Plugins/Layer/RenderToFilesEncoder/FreeImageImageSequenceEncoders.h>

#include <KavelSDK/Engine/RenderToFiles.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsOutput.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int width = 320, height = 240, frameCount = 50;

// An encoder of the format whose read-backs hand the prepared planes, one
// per frame, in turn; it keeps them until it is gone.
template <class Encoder>
class PlaneFedTestEncoder : public Encoder
{
public:
    std::deque<std::unique_ptr<graphics::OwnedColor2dBuffer>> queued;
    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> handed;
    int readBacks = 0;

protected:
    std::vector<graphics::Color2dBuffer*> readBack(kavel::TexturePixelEncoder& /*encoder*/,
                                                   kavel::Texture& /*texture*/) override
    {
        ++readBacks;
        if (queued.empty())
            return {};
        handed.push_back(std::move(queued.front()));
        queued.pop_front();
        return {handed.back().get()};
    }
};

class ImageSequenceRuns : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
public:
    static void TearDownTestSuite()
    {
        SharedWholeStart::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(graphics::getGraphicsContext(), nullptr);
    }

public:
    // One run of the encoder of the format: 50 pictures (top row first when
    // asked) added and ended, into the folder of the name in the data home.
    // The frame folder, or none when the run failed.
    template <class Encoder, class Parameters>
    juce::File run(const char* formatName, const juce::String& name, const std::function<void(Parameters&)>& set,
                   bool topRowFirst)
    {
        kavel::RenderToFilesFormat* format = kavel::RenderToFilesFormats::getInstance().findByFriendlyName(formatName);
        EXPECT_NE(format, nullptr);
        if (format == nullptr)
            return {};
        const juce::File folder = home.directory.getChildFile("renders");
        PlaneFedTestEncoder<Encoder> encoder;
        encoder.outputFile.setValue(format->makeOutputFile(folder, name));
        auto* parameters = new Parameters();
        if (set)
            set(*parameters);
        encoder.parameters.set(parameters, false);
        const bool alpha = encoder.exportsAlpha();
        for (int f = 0; f < frameCount; ++f)
            encoder.queued.push_back(sequencetest::makePlane(f, width, height, alpha, !topRowFirst));

        EXPECT_FALSE(format->outputExists(folder, name));
        juce::String errorText;
        EXPECT_TRUE(encoder.begin(width, height, 25.0, errorText)) << errorText;
        const juce::File frames = encoder.getOutputDirectory();
        EXPECT_TRUE(frames.isDirectory());
        kavel::UniformTexture texture;
        for (int f = 0; f < frameCount; ++f)
        {
            EXPECT_TRUE(encoder.addFrame(texture, errorText)) << f << ": " << errorText;
            // One frame in flight: the first file comes with the second frame.
            EXPECT_EQ(format->outputExists(folder, name), f >= 1) << f;
            EXPECT_EQ(sequencetest::namesIn(frames).size(), f);
        }
        encoder.end();
        EXPECT_EQ(encoder.readBacks, frameCount);
        EXPECT_EQ(encoder.getFrameCount(), frameCount);
        EXPECT_TRUE(errorText.isEmpty()) << errorText;
        return frames;
    }
};

struct RunCase
{
    const char* what;
    const char* format;
    juce::String extension;
    std::function<juce::File(ImageSequenceRuns&, const juce::String& name, bool topRowFirst)> run;
    FREE_IMAGE_FORMAT fileFormat;
    unsigned bits;
    // Within this PSNR, else exactly equal.
    double psnr;
};

TEST_F(ImageSequenceRuns, FiftyPicturesBecomeFiftyNumberedFilesThatReadBackAsThePictures)
{
    using Png = kavel::PngFreeImageEncoderParameters;
    using Targa = kavel::TargaFreeImageEncoderParameters;
    using Jpeg = kavel::JpegFreeImageEncoderParameters;
    const auto png = [](bool alpha) {
        return [=](ImageSequenceRuns& t, const juce::String& name, bool top) {
            return t.run<kavel::PngFreeImageImageSequenceRenderToFilesEncoder, Png>(
                "Png Image Sequence", name, [=](Png& p) { p.exportAlpha.setValue(alpha); }, top);
        };
    };
    const auto targa = [](bool alpha, bool compressed) {
        return [=](ImageSequenceRuns& t, const juce::String& name, bool top) {
            return t.run<kavel::TargaFreeImageImageSequenceRenderToFilesEncoder, Targa>(
                "Targa Image Sequence", name,
                [=](Targa& p) {
                    p.exportAlpha.setValue(alpha);
                    p.compressed.setValue(compressed);
                },
                top);
        };
    };
    const RunCase cases[] = {
        {"png with alpha", "Png Image Sequence", ".png", png(true), FIF_PNG, 32, 0},
        {"png without alpha", "Png Image Sequence", ".png", png(false), FIF_PNG, 24, 0},
        {"targa", "Targa Image Sequence", ".tga", targa(false, false), FIF_TARGA, 24, 0},
        {"targa run-length", "Targa Image Sequence", ".tga", targa(false, true), FIF_TARGA, 24, 0},
        {"targa run-length with alpha", "Targa Image Sequence", ".tga", targa(true, true), FIF_TARGA, 32, 0},
        {"jpeg superb", "Jpeg Image Sequence", ".jpg",
         [](ImageSequenceRuns& t, const juce::String& name, bool top) {
             return t.run<kavel::JpegFreeImageImageSequenceRenderToFilesEncoder, Jpeg>("Jpeg Image Sequence", name, {},
                                                                                       top);
         },
         FIF_JPEG, 24, 40.0},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::File renders = home.directory.getChildFile("renders");
        renders.deleteRecursively();
        const juce::File frames = c.run(*this, "My Show: part 1", false);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(frames, renders.getChildFile("My_Show_part_1"));
        EXPECT_EQ(sequencetest::namesIn(frames), sequencetest::frameNames(frameCount, c.extension));
        for (int f = 0; f < frameCount; ++f)
        {
            const juce::File file = frames.getChildFile(sequencetest::frameNames(frameCount, c.extension)[f]);
            EXPECT_EQ(sequencetest::formatOfFile(file), c.fileFormat) << f;
            const sequencetest::Bitmap bitmap = sequencetest::loadImage(file);
            ASSERT_NE(bitmap, nullptr) << f;
            EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), c.bits) << f;
            if (c.psnr > 0)
                EXPECT_GE(sequencetest::psnrOf(bitmap.get(), f, width, height), c.psnr) << f;
            else
                EXPECT_EQ(sequencetest::differingPixels(bitmap.get(), f, width, height), 0) << f;
        }

        // The same pictures stored top row first give the same files.
        const juce::File flipped = c.run(*this, "My Show: part 1 top down", true);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(sequencetest::namesIn(flipped), sequencetest::namesIn(frames));
        for (const juce::String& name : sequencetest::namesIn(frames))
        {
            juce::MemoryBlock a, b;
            ASSERT_TRUE(frames.getChildFile(name).loadFileAsData(a));
            ASSERT_TRUE(flipped.getChildFile(name).loadFileAsData(b));
            EXPECT_EQ(a, b) << name;
        }
    }
}

// A run that reads nothing back writes no file: the last frame's write finds
// no picture and reports it.
TEST_F(ImageSequenceRuns, ARunEndedRightAfterItsBeginWritesNothing)
{
    PlaneFedTestEncoder<kavel::PngFreeImageImageSequenceRenderToFilesEncoder> encoder;
    kavel::RenderToFilesFormat* format =
        kavel::RenderToFilesFormats::getInstance().findByFriendlyName("Png Image Sequence");
    ASSERT_NE(format, nullptr);
    const juce::File folder = home.directory.getChildFile("empty runs");
    encoder.outputFile.setValue(format->makeOutputFile(folder, "Nothing"));
    juce::String errorText;
    ASSERT_TRUE(encoder.begin(width, height, 25.0, errorText)) << errorText;
    encoder.end();
    EXPECT_EQ(encoder.readBacks, 0);
    EXPECT_EQ(encoder.getFrameCount(), 1);
    EXPECT_TRUE(sequencetest::namesIn(folder.getChildFile("Nothing")).isEmpty());
    EXPECT_FALSE(format->outputExists(folder, "Nothing"));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
