// Whole movie runs of the FFmpeg render-to-files encoders: 50 prepared
// pictures fed through the CPU base's read-back, one picture in flight, the
// files checked with ffprobe and decoded with the ffmpeg tool; the failures
// of a run; frame rates that are not whole; a read-back that fails.

#include "Plugins/AVStreaming/Streamer/MovieEncoderTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGMovieEncoders.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int width = 320, height = 240, frameCount = 50;

using movietest::MovieFedTestEncoder;

class MovieRuns : public movietest::MovieEncoderSuite
{
public:
    // What a run is given and what it gives back.
    struct Run
    {
        double frameRate = 25.0;
        // Pictures whose read-back fails.
        std::vector<int> failedReadBacks;
        // Alpha made opaque, for layouts whose codec keeps none.
        bool opaque = false;
        std::vector<movietest::Picture> pictures;
        juce::File movie;
        int writes = 0;
    };

    // A run of the format's encoder over 50 pictures, every other one
    // stored bottom to top, in the layout the encoder asks.
    template <class Encoder, class Parameters>
    void runMovie(const char* formatName, const std::function<void(Parameters&)>& set, Run& run)
    {
        kavel::RenderToFilesFormat* format = kavel::RenderToFilesFormats::getInstance().findByFriendlyName(formatName);
        ASSERT_NE(format, nullptr);
        MovieFedTestEncoder<Encoder> encoder;
        encoder.outputFile.setValue(format->makeOutputFile(folder, "My Show"));
        auto* parameters = new Parameters();
        if (set)
            set(*parameters);
        encoder.parameters.set(parameters, false);
        const AVPixelFormat layout = encoder.getAVPixelFormat();
        for (int f = 0; f < frameCount; ++f)
        {
            movietest::Picture picture = movietest::makePicture(layout, f, width, height);
            if (run.opaque)
                for (size_t i = 3; i < picture.planes[0].size(); i += 4)
                    picture.planes[0][i] = 255;
            const bool failed =
                std::find(run.failedReadBacks.begin(), run.failedReadBacks.end(), f) != run.failedReadBacks.end();
            if (failed)
                encoder.queued.emplace_back();
            else
                encoder.queued.push_back(movietest::makeBuffers(picture, f % 2 == 1));
            if (!failed)
                run.pictures.push_back(std::move(picture));
        }

        juce::String errorText;
        ASSERT_TRUE(encoder.begin(width, height, run.frameRate, errorText)) << errorText;
        run.movie = encoder.outputFile.getValue();
        EXPECT_EQ(run.movie, folder.getChildFile("My_Show" + format->getFileExtension()));
        kavel::UniformTexture texture;
        int added = 0;
        for (int f = 0; f < frameCount; ++f)
        {
            const bool failed =
                std::find(run.failedReadBacks.begin(), run.failedReadBacks.end(), f) != run.failedReadBacks.end();
            errorText.clear();
            EXPECT_EQ(encoder.addFrame(texture, errorText), !failed) << f << ": " << errorText;
            if (failed)
            {
                EXPECT_EQ(errorText, "could not transform texture pixel format");
                continue;
            }
            ++added;
            // One picture in flight: each picture is written by the next one.
            EXPECT_EQ(encoder.writes, added - 1) << f;
        }
        encoder.end();
        EXPECT_EQ(encoder.readBacks, frameCount);
        EXPECT_EQ(encoder.writes, added);
        EXPECT_EQ(encoder.emptyWrites, 0);
        EXPECT_EQ(std::count(encoder.written.begin(), encoder.written.end(), false), 0);
        EXPECT_EQ(encoder.getFormatContext(), nullptr);
        run.writes = encoder.writes;
    }

    // Every frame the ffmpeg tool decodes against its picture: equal, or
    // within the PSNR.
    static void expectFrames(const Run& run, double psnr)
    {
        ASSERT_FALSE(run.pictures.empty());
        const AVPixelFormat layout = run.pictures.front().format;
        const size_t frameBytes = movietest::frameBytesOf(run.pictures.front());
        const juce::MemoryBlock decoded = movietest::decodeFrames(run.movie, layout);
        ASSERT_EQ(decoded.getSize(), frameBytes * run.pictures.size());
        for (size_t f = 0; f < run.pictures.size(); ++f)
        {
            const auto* frame = static_cast<const uint8_t*>(decoded.getData()) + f * frameBytes;
            if (psnr <= 0.0)
                EXPECT_EQ(movietest::psnrOf(run.pictures[f], frame), 99.0) << "frame " << f;
            else
                EXPECT_GE(movietest::psnrOf(run.pictures[f], frame), psnr) << "frame " << f;
        }
    }
};

struct VariantCase
{
    const char* what;
    std::function<void(MovieRuns&, MovieRuns::Run&)> run;
    const char* codec;
    const char* probedPixelFormat;
    const char* container;
    // 0: the frames equal the pictures.
    double psnr;
    bool opaque = false;
};

template <class Encoder, class Parameters>
std::function<void(MovieRuns&, MovieRuns::Run&)> runOf(const char* format, std::function<void(Parameters&)> set)
{
    return [=](MovieRuns& t, MovieRuns::Run& run) { t.runMovie<Encoder, Parameters>(format, set, run); };
}

using ProRes = kavel::FFMPEGProResEncoderParameters;
using Animation = kavel::FFMPEGQuicktimeAnimationEncoderParameters;
using Mjpeg = kavel::FFMPEGQuicktimeMJPEGEncoderParameters;
using Hap = kavel::FFMPEGHapEncoderParameters;
using Wmv = kavel::FFMPEGWMVEncoderParameters;

auto proRes(int64_t profile)
{
    return runOf<kavel::FFMPEGProResRenderToFilesEncoder, ProRes>("Apple ProRes",
                                                                  [=](ProRes& p) { p.profile.setValue(profile); });
}

auto hap(int64_t profile)
{
    return runOf<kavel::FFMPEGHapRenderToFilesEncoder, Hap>("Hap (FFmpeg encoder)", [=](Hap& p) {
        p.profile.setValue(profile);
        p.numChunks.setValue(4);
    });
}

TEST_F(MovieRuns, EachVariantWritesFiftyFramesThatDecodeAsThePictures)
{
    using kavel::FFMPEGHapProfile;
    using kavel::ProResProfile;
    const VariantCase cases[] = {
        {"ProRes proxy", proRes(ProResProfile::proxy), "prores", "yuv422p10le", "mov", 30.0},
        {"ProRes standard", proRes(ProResProfile::standard), "prores", "yuv422p10le", "mov", 40.0},
        {"ProRes hq", proRes(ProResProfile::hq), "prores", "yuv422p10le", "mov", 45.0},
        // FFmpeg's decoder gives 4444 at 12 bits; the frames are compared at the 10 written.
        {"ProRes 4444", proRes(ProResProfile::profile4444), "prores", "yuva444p12le", "mov", 45.0},
        {"QuickTime Animation with alpha",
         runOf<kavel::FFMPEGQuicktimeAnimationRenderToFilesEncoder, Animation>(
             "QuickTime Animation", [](Animation& p) { p.exportAlpha.setValue(true); }),
         "qtrle", "argb", "mov", 0.0},
        {"QuickTime Animation without alpha",
         runOf<kavel::FFMPEGQuicktimeAnimationRenderToFilesEncoder, Animation>(
             "QuickTime Animation", [](Animation& p) { p.exportAlpha.setValue(false); }),
         "qtrle", "rgb24", "mov", 0.0},
        {"MJPEG 422",
         runOf<kavel::FFMPEGQuicktimeMJPEGRenderToFilesEncoder, Mjpeg>(
             "QuickTime MJPEG", [](Mjpeg& p) { p.profile.setValue(kavel::MJPEGProfile::profile422); }),
         "mjpeg", "yuvj422p", "mov", 40.0},
        {"MJPEG 444",
         runOf<kavel::FFMPEGQuicktimeMJPEGRenderToFilesEncoder, Mjpeg>(
             "QuickTime MJPEG", [](Mjpeg& p) { p.profile.setValue(kavel::MJPEGProfile::profile444); }),
         "mjpeg", "yuvj444p", "mov", 45.0},
        {"Hap", hap(FFMPEGHapProfile::hap), "hap", "rgb0", "mov", 30.0, true},
        {"Hap alpha", hap(FFMPEGHapProfile::hapAlpha), "hap", "rgba", "mov", 30.0},
        {"Hap Q", hap(FFMPEGHapProfile::hapQ), "hap", "rgb0", "mov", 30.0, true},
        {"WMV", runOf<kavel::FFMPEGWMVRenderToFilesEncoder, Wmv>("Windows Media Video WMV", {}), "msmpeg4v3", "yuv420p",
         "asf", 30.0},
    };
    for (const VariantCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        MovieRuns::Run run;
        run.opaque = c.opaque;
        c.run(*this, run);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(run.writes, frameCount);
        std::map<juce::String, juce::String> probed = movietest::probe(run.movie);
        EXPECT_EQ(probed["codec_name"], c.codec);
        EXPECT_EQ(probed["pix_fmt"], c.probedPixelFormat);
        EXPECT_TRUE(probed["format_name"].upToFirstOccurrenceOf(",", false, false) == c.container)
            << probed["format_name"];
        EXPECT_EQ(probed["nb_read_frames"], juce::String(frameCount));
        EXPECT_EQ(probed["r_frame_rate"], "25/1");
        expectFrames(run, c.psnr);
    }
}

TEST_F(MovieRuns, AFrameRateThatIsNotWholeTimesTheMovieAsAFraction)
{
    MovieRuns::Run run;
    run.frameRate = 29.97;
    runMovie<kavel::FFMPEGProResRenderToFilesEncoder, ProRes>("Apple ProRes", {}, run);
    ASSERT_FALSE(HasFatalFailure());
    std::map<juce::String, juce::String> probed = movietest::probe(run.movie);
    EXPECT_EQ(probed["r_frame_rate"], "30000/1001");
    EXPECT_EQ(probed["nb_read_frames"], "50");
    EXPECT_NEAR(probed["duration"].getDoubleValue(), 50 * 1001.0 / 30000.0, 0.00001);
    EXPECT_EQ(probed["duration"].substring(0, 5), "1.668");

    const struct
    {
        double rate;
        AVRational fraction;
    } fractions[] = {{29.97, {30000, 1001}}, {60.0, {60, 1}}, {25.0, {25, 1}},        {0.5, {1, 2}},
                     {0.0, {0, 1}},          {-5.0, {0, 1}},  {std::nan(""), {0, 1}}, {23.976, {24000, 1001}},
                     {59.94, {60000, 1001}}, {29.5, {59, 2}}};
    for (const auto& f : fractions)
    {
        const AVRational got = kavel::FFMPEGRenderToFilesEncoder::frameRateToFraction(f.rate);
        EXPECT_EQ(av_cmp_q(got, f.fraction), 0) << f.rate << ": " << got.num << "/" << got.den;
    }
}

TEST_F(MovieRuns, APictureWhoseReadBackFailsIsTheOnlyOneLost)
{
    MovieRuns::Run run;
    run.failedReadBacks = {17};
    runMovie<kavel::FFMPEGProResRenderToFilesEncoder, ProRes>("Apple ProRes", {}, run);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(run.writes, frameCount - 1);
    std::map<juce::String, juce::String> probed = movietest::probe(run.movie);
    EXPECT_EQ(probed["nb_read_frames"], "49");
    // The frames are the 49 pictures in order, the one before the failure
    // among them.
    expectFrames(run, 40.0);
}

TEST_F(MovieRuns, FailuresLeaveTheEncoderClosedWithTheirMessage)
{
    kavel::UniformTexture texture;
    struct FailureCase
    {
        const char* what;
        std::function<void(juce::String& errorText)> run;
        juce::String expected;
    };
    const juce::File blocked = folder.getChildFile("blocked");
    const FailureCase cases[] = {
        {"an H.264 encoder FFmpeg lacks",
         [&](juce::String& errorText) {
             MovieFedTestEncoder<kavel::FFMPEGOpenH264RenderToFilesEncoder> encoder;
             encoder.outputFile.setValue(folder.getChildFile("h264.mp4"));
             encoder.parameters.set(new kavel::H264EncoderParameters(), false);
             EXPECT_FALSE(encoder.begin(width, height, 25.0, errorText));
             EXPECT_EQ(encoder.getFormatContext(), nullptr);
             // An end after the failed begin writes no trailer and frees nothing twice.
             encoder.end();
             encoder.end();
             EXPECT_EQ(encoder.writes, 0);
         },
         "cannot find codec"},
        {"a frame rate of 0",
         [&](juce::String& errorText) {
             MovieFedTestEncoder<kavel::FFMPEGProResRenderToFilesEncoder> encoder;
             encoder.outputFile.setValue(folder.getChildFile("zero.mov"));
             EXPECT_FALSE(encoder.begin(width, height, 0.0, errorText));
             EXPECT_EQ(encoder.getFormatContext(), nullptr);
             EXPECT_EQ(encoder.getCodecContext(), nullptr);
             encoder.end();
             encoder.closeOutput();
             EXPECT_FALSE(folder.getChildFile("zero.mov").exists());
         },
         "cannot open codec"},
        {"a container FFmpeg does not know",
         [&](juce::String& errorText) {
             struct UnknownContainerTestEncoder : MovieFedTestEncoder<kavel::FFMPEGWMVRenderToFilesEncoder>
             {
                 juce::String getContainerFormatName() const override { return "no such container"; }
             } encoder;
             encoder.outputFile.setValue(folder.getChildFile("unknown.wmv"));
             EXPECT_FALSE(encoder.begin(width, height, 25.0, errorText));
             encoder.end();
         },
         "cannot create format context"},
        {"a file that cannot be made",
         [&](juce::String& errorText) {
             MovieFedTestEncoder<kavel::FFMPEGWMVRenderToFilesEncoder> encoder;
             ASSERT_TRUE(blocked.replaceWithText("a file, not a folder"));
             encoder.outputFile.setValue(blocked.getChildFile("movie.wmv"));
             EXPECT_FALSE(encoder.begin(width, height, 25.0, errorText));
             encoder.end();
         },
         "cannot create file " + blocked.getChildFile("movie.wmv").getFullPathName()},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory().wasOk());
        juce::String errorText = "earlier text";
        c.run(errorText);
        EXPECT_EQ(errorText, c.expected);
    }
}

TEST_F(MovieRuns, AFolderReplacedByAFileDropsThePicturesUntilItCanBeMadeAgain)
{
    MovieFedTestEncoder<kavel::FFMPEGQuicktimeAnimationRenderToFilesEncoder> encoder;
    const juce::File movieFolder = folder.getChildFile("takes");
    encoder.outputFile.setValue(movieFolder.getChildFile("take.mov"));
    for (int f = 0; f < 8; ++f)
        encoder.queued.push_back(
            movietest::makeBuffers(movietest::makePicture(AV_PIX_FMT_ARGB, f, width, height), false));
    juce::String errorText;
    ASSERT_TRUE(movieFolder.createDirectory().wasOk());
    ASSERT_TRUE(encoder.begin(width, height, 25.0, errorText)) << errorText;
    kavel::UniformTexture texture;
    EXPECT_TRUE(encoder.addFrame(texture, errorText));
    EXPECT_TRUE(encoder.addFrame(texture, errorText));
    // The folder goes and a file takes its name: the next pictures are dropped.
    ASSERT_TRUE(movieFolder.deleteRecursively());
    ASSERT_TRUE(movieFolder.replaceWithText("in the way"));
    errorText = "before. ";
    EXPECT_FALSE(encoder.addFrame(texture, errorText));
    EXPECT_EQ(errorText, "before. Invalid output directory : " + movieFolder.getFullPathName());
    EXPECT_FALSE(encoder.addFrame(texture, errorText));
    // Once the file is gone the folder is made again and the run goes on.
    ASSERT_TRUE(movieFolder.deleteFile());
    errorText.clear();
    EXPECT_TRUE(encoder.addFrame(texture, errorText)) << errorText;
    EXPECT_TRUE(movieFolder.isDirectory());
    EXPECT_TRUE(encoder.addFrame(texture, errorText)) << errorText;
    encoder.end();
    EXPECT_EQ(encoder.written, (std::vector<bool>{true, false, false, true, true, true}));
}

TEST_F(MovieRuns, PlanesThatDoNotFillThePictureAreRefusedWithoutReadingThem)
{
    MovieFedTestEncoder<kavel::FFMPEGProResRenderToFilesEncoder> encoder;
    encoder.outputFile.setValue(folder.getChildFile("short.mov"));
    juce::String errorText;
    ASSERT_TRUE(encoder.begin(width, height, 25.0, errorText)) << errorText;
    const movietest::Picture picture = movietest::makePicture(AV_PIX_FMT_YUV422P10LE, 0, width, height);
    auto planes = movietest::makeBuffers(picture, false);
    const movietest::Picture small = movietest::makePicture(AV_PIX_FMT_YUV422P10LE, 0, width / 2, height);
    auto smallPlanes = movietest::makeBuffers(small, false);
    std::vector<graphics::Color2dBuffer*> all{planes[0].get(), planes[1].get(), planes[2].get()};
    const std::vector<std::vector<graphics::Color2dBuffer*>> refused = {
        {},
        {planes[0].get(), planes[1].get()},
        {smallPlanes[0].get(), smallPlanes[1].get(), smallPlanes[2].get()},
        {planes[0].get(), smallPlanes[1].get(), smallPlanes[1].get()},
        {planes[0].get(), nullptr, planes[2].get()},
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_FALSE(encoder.writeFrame(refused[i], errorText)) << i;
    EXPECT_TRUE(errorText.isEmpty()) << errorText;
    EXPECT_TRUE(encoder.writeFrame(all, errorText));
    encoder.end();
    EXPECT_EQ(movietest::probe(folder.getChildFile("short.mov"))["nb_read_frames"], "1");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
