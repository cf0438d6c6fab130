#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"

#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGAVStreamingLibrary.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/HapVideoCodec.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FFMPEGAudioVideoStream;
using kavel::FileBlockReaderSource;
using kavel::PacketKind;
using mediatest::MediaFolder;
using mediatest::RecordingCallback;

const juce::String endOfFile = "packet reading fail with code " + juce::String(AVERROR_EOF);

// The clips the stream tests share, made once per process.
class MediaStream : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        media = new MediaFolder();
        const juce::File& folder = media->folder;
        mp4 = mediatest::makeClip(folder, "gop.mp4", true,
                                  {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12", "-bf", "0"});
        bframes = mediatest::makeClip(folder, "bframes.mp4", true,
                                      {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12", "-bf", "3"});
        shortClip = mediatest::makeClip(folder, "five.avi", true, {"-frames:v", "5", "-c:v", "msmpeg4"});
        wav = mediatest::makeClip(folder, "tone.wav", false, {"-c:a", "pcm_s16le"});
        mka = mediatest::makeClip(folder, "tone.mka", false, {"-c:a", "pcm_s16le"});
        both = folder.getChildFile("both.mov");
        const juce::String failure = mediatest::runFFmpeg(
            {"-f", "lavfi", "-i", "testsrc=duration=2:size=320x240:rate=25", "-f", "lavfi", "-i", "sine=f=440:d=2",
             "-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-c:a", "pcm_s16le", both.getFullPathName()});
        EXPECT_TRUE(failure.isEmpty()) << failure;
    }
    static void TearDownTestSuite()
    {
        delete media;
        media = nullptr;
    }

    static inline MediaFolder* media = nullptr;
    static inline juce::File mp4, bframes, shortClip, wav, mka, both;
};

TEST_F(MediaStream, OpeningReportsEachFailureAndLeavesTheStreamClosed)
{
    const juce::File garbage = media->folder.getChildFile("garbage.mov");
    garbage.replaceWithText(juce::String::repeatedString("no media in here ", 400));
    struct Case
    {
        juce::File file;
        int audio;
        int video;
        juce::String message;
    };
    const Case cases[] = {
        {media->folder.getChildFile("missing.mov"), 0, 0, "Could not open file"},
        {garbage, 0, -1, "Could not open stream file: Invalid data found when processing input"},
        {wav, 1, -1, "Bad audio stream index"},
        {wav, -1, 0, "Bad video stream index"},
        {mp4, -1, 1, "Bad video stream index"},
        {both, 0, 1, "Bad video stream index"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName() + " " + juce::String(c.audio) + " " + juce::String(c.video));
        FFMPEGAudioVideoStream stream(mediatest::makeParameters(c.file, c.audio, c.video));
        FileBlockReaderSource source(nullptr);
        juce::String error;
        EXPECT_FALSE(stream.open(source, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(stream.getAudioStreamIndex(), -1);
        EXPECT_EQ(stream.getVideoStreamIndex(), -1);
        PacketKind kind{};
        RecordingCallback callback;
        EXPECT_FALSE(stream.readPacket(callback, kind, false, false, error));
        EXPECT_FALSE(stream.seekVideoFrame(3));
        EXPECT_FALSE(stream.seekAudioBlock(3));
    }
}

TEST_F(MediaStream, BothTracksOffOpensWithoutDecodersAndPacketsAreIgnored)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(both, -1, -1));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    EXPECT_EQ(stream.getVideoStreamInformations(), nullptr);
    EXPECT_EQ(stream.getStreamInformationProbeCount(), 0);
    PacketKind kind = PacketKind::videoFrameDelivered;
    RecordingCallback callback;
    ASSERT_TRUE(stream.readPacket(callback, kind, false, false, error));
    EXPECT_EQ(kind, PacketKind::ignored);
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), endOfFile);
    EXPECT_TRUE(callback.pictures.empty());
    EXPECT_TRUE(callback.blocks.empty());
    std::vector<int64_t> blocks{7};
    EXPECT_FALSE(stream.listAudioBlocks(blocks));
    EXPECT_EQ(blocks, std::vector<int64_t>{7});
}

TEST_F(MediaStream, TracksAreProbedOnceAcrossCloseAndReopen)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(both, 0, 0));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(stream.open(source, error)) << error;
        EXPECT_EQ(stream.getStreamInformationProbeCount(), 1);
        EXPECT_TRUE(stream.isStreamInformationFound());
        kavel::StreamFile content;
        stream.getStreamFileInformations(content);
        ASSERT_EQ(content.audioStreams.size(), 1);
        ASSERT_EQ(content.videoStreams.size(), 1);
        EXPECT_EQ(content.videoStreams[0]->numFrames.getValue(), 50);
        EXPECT_EQ(content.videoStreams[0]->codec.getValue(), "mjpeg");
        RecordingCallback callback;
        EXPECT_EQ(mediatest::readToTheEnd(stream, callback), endOfFile);
        EXPECT_EQ(callback.pictures.size(), 50u);
        EXPECT_FALSE(callback.blocks.empty());
        stream.close();
        EXPECT_EQ(stream.getVideoStreamInformations(), nullptr);
        EXPECT_EQ(stream.getVideoPosition(), 0);
    }
}

TEST_F(MediaStream, OnlyALowerCaseMp4EndingMakesAnMp4)
{
    const juce::File upper = media->folder.getChildFile("GOP.MP4");
    ASSERT_TRUE(mp4.copyFileTo(upper));
    for (const auto& [file, isMp4] : {std::pair{mp4, true}, std::pair{upper, false}, std::pair{wav, false}})
    {
        FFMPEGAudioVideoStream stream(mediatest::makeParameters(file, -1, -1));
        FileBlockReaderSource source(nullptr);
        juce::String error;
        ASSERT_TRUE(stream.open(source, error)) << error;
        EXPECT_EQ(stream.isMp4File(), isMp4) << file.getFileName();
    }
}

TEST_F(MediaStream, ATrackWithoutDurationTakesTheContainers)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(mka, 0, -1));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    EXPECT_EQ(stream.getAudioStreamInformations().numSamples.getValue(), 88200);
    EXPECT_GT(stream.getAudioCodec().getPacketDuration(), 0);
    RecordingCallback callback;
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), endOfFile);
    EXPECT_FALSE(callback.blocks.empty());
}

// Seeking with seeking off: near frames and frames off the step succeed
// without moving; others, and frame 0, seek.
TEST_F(MediaStream, SeekingDisabledMovesOnlyToFarFramesOnTheStep)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(mp4, -1, 0));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    ASSERT_EQ(stream.getVideoCodec()->getSeekStep(), 12);
    RecordingCallback callback;
    PacketKind kind{};
    while (stream.getVideoPosition() < 10)
        ASSERT_TRUE(stream.readPacket(callback, kind, false, false, error)) << error;
    stream.setSeekEnabled(false);
    struct Step
    {
        int64_t frame;
        int64_t positionAfter;
    };
    for (const Step& step : {Step{30, 10}, Step{15, 10}, Step{24, 24}, Step{0, 0}})
    {
        SCOPED_TRACE(step.frame);
        EXPECT_TRUE(stream.seekVideoFrame(step.frame));
        EXPECT_EQ(stream.getVideoPosition(), step.positionAfter);
    }
    callback.pictures.clear();
    ASSERT_TRUE(stream.readPacket(callback, kind, false, false, error)) << error;
    ASSERT_EQ(callback.pictures.size(), 1u);
    EXPECT_EQ(callback.pictures[0].index, 0);
}

// With and without reordered pictures.
TEST_F(MediaStream, Mp4SeeksDecodeForwardFromTheStepBefore)
{
    for (const juce::File& file : {mp4, bframes})
    {
        SCOPED_TRACE(file.getFileName());
        FFMPEGAudioVideoStream stream(mediatest::makeParameters(file, -1, 0));
        FileBlockReaderSource source(nullptr);
        juce::String error;
        ASSERT_TRUE(stream.open(source, error)) << error;
        ASSERT_TRUE(stream.rewind());
        RecordingCallback callback;
        PacketKind kind{};
        for (const int64_t frame : {30, 24, 47, 5, 0})
        {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(stream.seekVideoFrame(frame));
            EXPECT_EQ(stream.getVideoPosition(), frame);
            callback.pictures.clear();
            while (callback.pictures.empty())
                ASSERT_TRUE(stream.readPacket(callback, kind, false, false, error)) << error;
            EXPECT_EQ(callback.pictures[0].index, frame);
        }
        // Past the last picture the forward decoding meets the end of the file.
        EXPECT_FALSE(stream.seekVideoFrame(59));
        ASSERT_TRUE(stream.seekVideoFrame(12));
        callback.pictures.clear();
        while (callback.pictures.empty())
            ASSERT_TRUE(stream.readPacket(callback, kind, false, false, error)) << error;
        EXPECT_EQ(callback.pictures[0].index, 12);
    }
}

TEST_F(MediaStream, RewindOfAShortClipSeeksToItsLastFrameFirst)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(shortClip, -1, 0));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    ASSERT_EQ(stream.getVideoStreamInformations()->numFrames.getValue(), 5);
    RecordingCallback callback;
    PacketKind kind{};
    while (callback.pictures.size() < 3)
        ASSERT_TRUE(stream.readPacket(callback, kind, false, false, error)) << error;
    // The step itself lies past the end; the failed seek goes back to the start.
    EXPECT_FALSE(stream.seekVideoFrame(12));
    callback.pictures.clear();
    while (callback.pictures.empty())
        ASSERT_TRUE(stream.readPacket(callback, kind, false, false, error)) << error;
    EXPECT_EQ(callback.pictures[0].index, 0);
    EXPECT_TRUE(stream.seekVideoFrame(4));
    EXPECT_EQ(stream.getVideoPosition(), 4);
    ASSERT_TRUE(stream.rewind());
    EXPECT_EQ(stream.getVideoPosition(), 0);
    callback.pictures.clear();
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), endOfFile);
    ASSERT_EQ(callback.pictures.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(callback.pictures[i].index, static_cast<int64_t>(i));
}

TEST_F(MediaStream, AudioSeeksDeliverTheBlockAskedForAndFailedSeeksRewind)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(wav, 0, -1));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    ASSERT_TRUE(stream.rewind());
    RecordingCallback callback;
    PacketKind kind{};
    const auto nextBlock = [&]() -> int64_t {
        callback.blocks.clear();
        while (callback.blocks.empty())
            if (!stream.readPacket(callback, kind, false, false, error))
                return -1;
        return callback.blocks[0].index;
    };
    for (const int64_t block : {7, 3, 20, 0, 21})
    {
        SCOPED_TRACE(block);
        ASSERT_TRUE(stream.seekAudioBlock(block));
        EXPECT_EQ(nextBlock(), block);
    }
    ASSERT_EQ(nextBlock(), 22);
    // After the end, a seek reads again.
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), endOfFile);
    ASSERT_TRUE(stream.seekAudioBlock(2));
    EXPECT_EQ(nextBlock(), 2);
}

TEST_F(MediaStream, TheEndComesAfterTheReorderedPictures)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(bframes, -1, 0));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    RecordingCallback callback;
    PacketKind kind{};
    int delivered = 0;
    int withoutPicture = 0;
    while (stream.readPacket(callback, kind, false, false, error))
    {
        delivered += kind == PacketKind::videoFrameDelivered ? 1 : 0;
        withoutPicture += kind == PacketKind::videoDecoded ? 1 : 0;
    }
    EXPECT_EQ(error, endOfFile);
    EXPECT_EQ(delivered, 50);
    EXPECT_GT(withoutPicture, 0);
    ASSERT_EQ(callback.pictures.size(), 50u);
    EXPECT_EQ(callback.pictures.back().index, 49);
    // The end stays the end.
    EXPECT_FALSE(stream.readPacket(callback, kind, false, false, error));
    EXPECT_EQ(error, endOfFile);
}

TEST_F(MediaStream, SkippedTracksAreReadAsPacketsOfNoInterest)
{
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(both, 0, 0));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    RecordingCallback callback;
    PacketKind kind{};
    while (stream.readPacket(callback, kind, true, false, error))
        EXPECT_NE(kind, PacketKind::audioBlockDelivered);
    EXPECT_EQ(callback.pictures.size(), 50u);
    EXPECT_TRUE(callback.blocks.empty());
}

// Streams of their own on threads of their own, each with two decoder
// threads, over the same file.
TEST_F(MediaStream, StreamsOnTwoThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<size_t> pictures(2);
    std::vector<juce::String> errors(2);
    for (size_t t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            kavel::AudioVideoStreamParameters parameters = mediatest::makeParameters(both, 0, 0);
            parameters.videoThreadCount = 2;
            parameters.audioThreadCount = 2;
            FFMPEGAudioVideoStream stream(parameters);
            FileBlockReaderSource source(nullptr);
            if (!stream.open(source, errors[t]))
                return;
            RecordingCallback callback;
            errors[t] = mediatest::readToTheEnd(stream, callback);
            pictures[t] = callback.pictures.size();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < 2; ++t)
    {
        EXPECT_EQ(errors[t], endOfFile);
        EXPECT_EQ(pictures[t], 50u);
    }
}

TEST(MediaStreamIO, ReaderAnswersBecomeFFmpegsAndOnlyTheThreeOriginsSeek)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(100, uint8_t{7});
    mediatest::MemoryFileReader reader(bytes);
    ASSERT_TRUE(reader.open("memory"));
    uint8_t buffer[64];
    EXPECT_EQ(kavel::readFileReaderPacket(&reader, buffer, 64), 64);
    EXPECT_EQ(kavel::readFileReaderPacket(&reader, buffer, 64), 36);
    EXPECT_EQ(kavel::readFileReaderPacket(&reader, buffer, 64), AVERROR_EOF);
    struct Seek
    {
        int64_t offset;
        int whence;
        int64_t result;
    };
    for (const Seek& s : {Seek{10, SEEK_SET, 10}, Seek{5, SEEK_CUR, 15}, Seek{-20, SEEK_END, 80},
                          Seek{0, AVSEEK_SIZE, -1}, Seek{0, 3, -1}, Seek{0, -1, -1}})
        EXPECT_EQ(kavel::seekFileReader(&reader, s.offset, s.whence), s.result) << s.whence;
    EXPECT_EQ(kavel::writeFileReaderPacket(&reader, buffer, 4), -1);
    reader.close();
    EXPECT_EQ(kavel::readFileReaderPacket(&reader, buffer, 64), AVERROR(EIO));
}

TEST(MediaStreamIO, HapTagsAreTheThreeHapFourCharacterCodes)
{
    const auto tag = [](const char* s) { return static_cast<uint32_t>(MKTAG(s[0], s[1], s[2], s[3])); };
    for (const char* yes : {"Hap1", "Hap5", "HapY"})
    {
        EXPECT_TRUE(kavel::isHapCodecTag(tag(yes))) << yes;
        const auto codec = kavel::createVideoCodec(tag(yes));
        EXPECT_NE(dynamic_cast<kavel::HapVideoCodec*>(codec.get()), nullptr) << yes;
    }
    for (const char* no : {"hap1", "HapA", "1paH", "avc1", "Hap "})
    {
        EXPECT_FALSE(kavel::isHapCodecTag(tag(no))) << no;
        const auto codec = kavel::createVideoCodec(tag(no));
        EXPECT_NE(dynamic_cast<kavel::FFMPEGVideoCodec*>(codec.get()), nullptr) << no;
    }
}

TEST(MediaStreamIO, BaseNamesDropFolderAndExtension)
{
    for (const auto& [path, name] : {std::pair<const char*, const char*>{"/a/b/clip.take.mov", "clip.take"},
                                     {"C:\\media\\clip.avi", "clip"},
                                     {"/a.b/clip", "clip"},
                                     {"clip", "clip"}})
        EXPECT_EQ(kavel::getMediaBaseName(path), name) << path;
}

TEST(MediaStreamLibrary, TheStreamerRegistryHoldsTheFFmpegSubLibrary)
{
    std::unique_ptr<qix::Library> streamer(kavel::createAVStreamingStreamerLibrary());
    qix::Library* sub = streamer->findSubLibrary("FFMPEGAVStreaming");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getLocalizedName("us-en"), "Audio/Video Streaming effects");
    EXPECT_EQ(sub->getLocalizedName("fr-fr"), "");
    EXPECT_TRUE(sub->getClasses().empty());
}

// A planar picture stored bottom to top (negative line sizes) in planes of
// exactly their size: its buffers start on each plane's first stored row
// and say so, and reading every row stays inside the planes.
TEST(MediaFrameBuffers, PlanesStoredBottomToTopAreReadInsideThem)
{
    struct Case
    {
        int64_t colorSpace;
        int64_t subSampling;
        int64_t componentType;
        int bytes;
        int chromaWidth;
        int chromaHeight;
    };
    using graphics::PixelColorSpace;
    using graphics::PixelSubSampling;
    for (const Case& c : {Case{PixelColorSpace::yuvItu601, PixelSubSampling::yuv420, 0, 1, 8, 5},
                          Case{PixelColorSpace::yuvItu601Scale64, PixelSubSampling::yuyv422, 2, 2, 8, 10},
                          Case{PixelColorSpace::yuvAItu601Scale64, PixelSubSampling::none, 2, 2, 16, 10}})
    {
        const graphics::PixelFormat format(c.colorSpace, graphics::PixelFormat::planarFlag, c.subSampling,
                                           c.componentType, 0);
        const unsigned planes = format.getNumComponents();
        AVFrame frame{};
        std::vector<std::unique_ptr<uint8_t[]>> memory;
        for (unsigned p = 0; p < planes; ++p)
        {
            const int width = p == 0 || p == 3 ? 16 : c.chromaWidth;
            const int height = p == 0 || p == 3 ? 10 : c.chromaHeight;
            const int rowBytes = width * c.bytes;
            memory.emplace_back(new uint8_t[static_cast<size_t>(rowBytes * height)]);
            for (int r = 0; r < height; ++r)
                std::memset(memory.back().get() + r * rowBytes, r, static_cast<size_t>(rowBytes));
            // The top row of the picture is the last one in memory.
            frame.data[p] = memory.back().get() + (height - 1) * rowBytes;
            frame.linesize[p] = -rowBytes;
        }
        const auto buffers = kavel::createFrameBuffers(frame, format, 16, 10, "clip");
        ASSERT_EQ(buffers.size(), planes);
        for (unsigned p = 0; p < planes; ++p)
        {
            const graphics::Color2dBuffer& buffer = *buffers[p];
            EXPECT_EQ(buffer.getName(), "clip P" + juce::String(p));
            EXPECT_TRUE(buffer.getPixelFormat().isBottomToTop());
            EXPECT_EQ(buffer.beginRead(), memory[p].get());
            const int64_t rowBytes = buffer.getRowSize();
            EXPECT_EQ(rowBytes, buffer.getWidth() * c.bytes);
            for (int r = 0; r < buffer.getHeight(); ++r)
                for (int64_t i = 0; i < rowBytes; ++i)
                    ASSERT_EQ(buffer.beginRead()[r * rowBytes + i], r);
        }
    }
}

TEST(MediaFrameBuffers, PackedPicturesFlipTheirFormatsRowOrderAndUnknownSubSamplingGivesNone)
{
    std::vector<uint8_t> pixels(4 * 3 * 2);
    AVFrame frame{};
    frame.data[0] = pixels.data() + 4 * 3;
    frame.linesize[0] = -4 * 3;
    for (const bool bottomToTop : {false, true})
    {
        graphics::PixelFormat format(graphics::PixelColorSpace::rgb, bottomToTop ? 4 : 0, 0, 0, 0);
        const auto buffers = kavel::createFrameBuffers(frame, format, 4, 2, "clip");
        ASSERT_EQ(buffers.size(), 1u);
        EXPECT_EQ(buffers[0]->beginRead(), pixels.data());
        EXPECT_EQ(buffers[0]->getRowSize(), 12);
        EXPECT_EQ(buffers[0]->getPixelFormat().isBottomToTop(), !bottomToTop);
        EXPECT_EQ(buffers[0]->getName(), "clip");
    }
    const graphics::PixelFormat uyvy(graphics::PixelColorSpace::yuvItu601, 8, graphics::PixelSubSampling::uyvy422, 0,
                                     0);
    EXPECT_TRUE(kavel::createFrameBuffers(frame, uyvy, 4, 2, "clip").empty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
