#include "graphics/GLContextTestSupport.h"
#include <Plugins/AVStreaming/Streamer/VideoStreamBuffer.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLPixelBuffers.h>
#include <graphics/NativeGraphicsContext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::VideoStreamBuffer;

// One 8-bit channel, as each plane of a planar frame.
graphics::PixelFormat grayPlane()
{
    return graphics::PixelFormat();
}

// One plane of the size whose bytes tell every pixel and frame apart.
std::unique_ptr<graphics::OwnedColor2dBuffer> makePlane(const graphics::PixelFormat& format, int width, int height,
                                                        int seed)
{
    auto plane = std::make_unique<graphics::OwnedColor2dBuffer>(format, width, height);
    uint8_t* bytes = plane->beginWrite();
    for (uint64_t i = 0; i < plane->getDataSize(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + static_cast<uint64_t>(seed) * 31) & 0xff);
    plane->endWrite(bytes);
    plane->setName("plane " + juce::String(seed), false);
    return plane;
}

struct Frame
{
    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> owned;
    std::vector<graphics::Color2dBuffer*> planes;

    static Frame yuv420(int seed)
    {
        Frame frame;
        frame.add(makePlane(grayPlane(), 64, 48, seed));
        frame.add(makePlane(grayPlane(), 32, 24, seed + 1));
        frame.add(makePlane(grayPlane(), 32, 24, seed + 2));
        return frame;
    }
    static Frame rgba(int seed)
    {
        Frame frame;
        frame.add(makePlane(graphics::PixelFormat::createStandard(true), 64, 48, seed));
        return frame;
    }
    void add(std::unique_ptr<graphics::OwnedColor2dBuffer> plane)
    {
        planes.push_back(plane.get());
        owned.push_back(std::move(plane));
    }
};

// The buffer's textures read back byte for byte against the planes.
void expectSamePixels(const VideoStreamBuffer::PixelBuffers& buffers, const Frame& frame)
{
    ASSERT_EQ(buffers.size(), frame.planes.size());
    for (size_t j = 0; j < buffers.size(); ++j)
    {
        const graphics::Color2dBuffer& plane = *frame.planes[j];
        graphics::OwnedColor2dBuffer download(plane.getPixelFormat(), plane.getWidth(), plane.getHeight());
        ASSERT_TRUE(buffers[j]->downloadTo(download)) << j;
        const uint8_t* expected = plane.beginRead();
        const uint8_t* actual = download.beginRead();
        EXPECT_EQ(std::memcmp(expected, actual, plane.getDataSize()), 0) << "plane " << j;
        download.endRead(actual);
        plane.endRead(expected);
    }
}

std::vector<GLuint> textureNames(const VideoStreamBuffer::PixelBuffers& buffers)
{
    std::vector<GLuint> names;
    for (graphics::Pixel2dBuffer* buffer : buffers)
        if (auto* gl = dynamic_cast<graphics::GLPixel2dBuffer*>(buffer))
            names.push_back(gl->getTextureId());
    return names;
}

class VideoStreamBufferOnContext : public graphicstest::GLContextTest
{
protected:
    std::unique_ptr<VideoStreamBuffer> makeBuffer(uint64_t bufferSize, uint64_t backBufferSize)
    {
        return std::make_unique<VideoStreamBuffer>(context.get(), grayPlane(), 64, 48, false, 250, bufferSize,
                                                   backBufferSize, 2);
    }
    void upload(VideoStreamBuffer& buffer, std::initializer_list<int64_t> frames)
    {
        for (int64_t f : frames)
            buffer.uploadFrame(f, Frame::rgba(static_cast<int>(f)).planes, 0);
    }
    bool isTexture(GLuint name) { return gl->getEntryPoints().IsTexture(name) == GL_TRUE; }
};

class VideoStreamBufferWithoutOffscreenContexts : public VideoStreamBufferOnContext
{
protected:
    int getPoolSize() const override { return 0; }
};

TEST_F(VideoStreamBufferOnContext, AnUploadedFrameReadsBackAsItsPlanes)
{
    ASSERT_TRUE(context->getNativeContextManager()->hasOffscreenContexts());
    const uint64_t registeredBefore = context->getUploadManager().getNumRegistrations();
    for (const bool planar : {true, false})
    {
        auto buffer = makeBuffer(4, 1);
        const Frame frame = planar ? Frame::yuv420(3) : Frame::rgba(3);
        buffer->uploadFrame(7, frame.planes, 0);
        // A second delivery of a held frame is not uploaded again.
        const Frame other = planar ? Frame::yuv420(90) : Frame::rgba(90);
        buffer->uploadFrame(7, other.planes, 0);
        expectSamePixels(buffer->getFrame(7), frame);
        EXPECT_TRUE(buffer->getFrame(8).empty());
        EXPECT_TRUE(buffer->isIndexBuffered(7));
        EXPECT_EQ(buffer->getNumSlots(), 6u);
    }
    EXPECT_EQ(context->getUploadManager().getNumRegistrations(), registeredBefore)
        << "the frames went past the rendering thread's upload manager";
}

TEST_F(VideoStreamBufferOnContext, TheNearestFrameIsTheNextOneOrWhatTheFlagsAllowWithin50)
{
    auto held = makeBuffer(10, 5);
    upload(*held, {10, 11, 12});
    auto far = makeBuffer(10, 5);
    upload(*far, {40});
    struct Case
    {
        VideoStreamBuffer* buffer;
        int64_t wanted;
        bool allowBefore, allowAfterNext;
        int64_t found;
    };
    const Case cases[] = {
        {held.get(), 14, false, false, -1}, {held.get(), 14, true, false, 12}, {held.get(), 9, false, false, 10},
        {held.get(), 8, false, false, -1},  {held.get(), 8, false, true, 10},  {held.get(), 11, false, false, 11},
        {far.get(), 100, true, false, -1},  {far.get(), 90, true, false, 40},
    };
    for (const Case& c : cases)
    {
        int64_t found = 1234;
        const VideoStreamBuffer::PixelBuffers buffers =
            c.buffer->findNearestFrame(c.wanted, found, c.allowBefore, c.allowAfterNext);
        EXPECT_EQ(found, c.found) << c.wanted;
        EXPECT_EQ(buffers.empty(), c.found == -1) << c.wanted;
        if (c.found != -1)
            EXPECT_EQ(buffers, c.buffer->getFrame(c.found)) << c.wanted;
    }
}

TEST_F(VideoStreamBufferOnContext, AFramePairIsTheExactFramesOrTheNearestInThePlayingDirection)
{
    struct Case
    {
        int32_t direction;
        int64_t a, b;
        int64_t foundA, foundB;
    };
    // Frames 10, 11 and 20 held.
    const Case cases[] = {
        {1, 10, 11, 10, 11}, {1, 9, 10, 10, -1},  {1, 15, 16, 20, 11},
        {0, 19, 18, 20, -1}, {0, 12, 13, 11, 20}, {1, 30, 31, 20, -1},
    };
    for (const Case& c : cases)
    {
        auto buffer = makeBuffer(10, 5);
        buffer->setLoopingAndDirection(false, c.direction);
        upload(*buffer, {10, 11, 20});
        VideoStreamBuffer::PixelBuffers first, second;
        int64_t foundA = 1234, foundB = 1234;
        buffer->getFramePair(c.a, c.b, first, second, foundA, foundB);
        EXPECT_EQ(foundA, c.foundA) << c.direction << " " << c.a;
        EXPECT_EQ(foundB, c.foundB) << c.direction << " " << c.a;
        EXPECT_EQ(first.empty(), c.foundA == -1);
        EXPECT_EQ(second.empty(), c.foundB == -1);
    }
}

TEST_F(VideoStreamBufferOnContext, AFullBufferEvictsTheOldestUploadAndANewWindowStartsAnew)
{
    auto buffer = makeBuffer(2, 1);
    upload(*buffer, {30, 31, 32, 33});
    upload(*buffer, {34});
    EXPECT_FALSE(buffer->isIndexBuffered(30));
    for (int64_t f : {31, 32, 33, 34})
        EXPECT_TRUE(buffer->isIndexBuffered(static_cast<int32_t>(f))) << f;
    int64_t minSlot = 0, minFrame = 0, maxSlot = 0, maxFrame = 0;
    buffer->getOldestAndNewestSlots(minSlot, minFrame, maxSlot, maxFrame);
    EXPECT_EQ(minFrame, 31);
    EXPECT_EQ(maxFrame, 34);
    EXPECT_EQ(maxSlot, 0);

    auto resized = makeBuffer(10, 0);
    upload(*resized, {1, 2, 3});
    ASSERT_EQ(resized->getNumSlots(), 11u);
    const std::vector<GLuint> names = textureNames(resized->getFrame(1));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(isTexture(names[0]));
    resized->setBufferSize(5);
    EXPECT_FALSE(resized->isIndexBuffered(1));
    EXPECT_TRUE(resized->getFrame(2).empty());
    EXPECT_FALSE(isTexture(names[0]));
    upload(*resized, {4});
    EXPECT_EQ(resized->getNumSlots(), 6u);
    EXPECT_TRUE(resized->isIndexBuffered(4));

    resized->getOldestAndNewestSlots(minSlot, minFrame, maxSlot, maxFrame);
    resized->clear();
    resized->getOldestAndNewestSlots(minSlot, minFrame, maxSlot, maxFrame);
    EXPECT_EQ(minSlot, -1);
    EXPECT_EQ(maxSlot, -1);
    EXPECT_EQ(minFrame, -1);
    EXPECT_EQ(maxFrame, 0);
}

TEST_F(VideoStreamBufferOnContext, DestroyingTheBufferDeletesItsTextures)
{
    auto buffer = makeBuffer(4, 1);
    upload(*buffer, {1, 2});
    std::vector<GLuint> names = textureNames(buffer->getFrame(1));
    const std::vector<GLuint> more = textureNames(buffer->getFrame(2));
    names.insert(names.end(), more.begin(), more.end());
    ASSERT_EQ(names.size(), 2u);
    buffer.reset();
    context->getDeleter()->processDeferredDeletions();
    EXPECT_EQ(context->getDeleter()->getNumDeferred(), 0u);
    for (GLuint name : names)
        EXPECT_FALSE(isTexture(name)) << name;
}

TEST_F(VideoStreamBufferOnContext, StreamingUploadsRunBesideTheRenderingThreadsOwnUploads)
{
    auto buffer = makeBuffer(4, 1);
    // Only the rendering thread may reach the upload manager: the streaming
    // thread's textures are made and filled on its offscreen context alone.
    const graphics::GraphicsContextObjectUploadManager& uploads = context->getUploadManager();
    const uint64_t registeredBefore = uploads.getNumRegistrations();
    std::atomic<bool> streaming{true};
    std::thread streamer([&] {
        for (int64_t f = 0; f < 40; ++f)
            buffer->uploadFrame(f, Frame::rgba(static_cast<int>(f)).planes, 0);
        streaming = false;
    });
    // This thread renders: it uploads a texture of its own every frame.
    const Frame own = Frame::rgba(200);
    const qix::Ref<graphics::Pixel2dBuffer> texture = context->createColorPixel2dBuffer(own.planes[0], false);
    ASSERT_NE(texture.get(), nullptr);
    int frames = 0;
    while (streaming || frames < 5)
    {
        context->updateColorPixel2dBuffer(texture.get(), own.planes);
        ++frames;
    }
    streamer.join();
    EXPECT_EQ(uploads.getNumRegistrations(), registeredBefore + 1 + static_cast<uint64_t>(frames));
    for (int64_t f = 35; f < 40; ++f)
        EXPECT_TRUE(buffer->isIndexBuffered(static_cast<int32_t>(f))) << f;
    expectSamePixels(buffer->getFrame(39), Frame::rgba(39));
    expectSamePixels({texture.get()}, own);
}

TEST_F(VideoStreamBufferWithoutOffscreenContexts, AFrameIsDroppedWhenNoOffscreenContextCanBeMadeCurrent)
{
    ASSERT_FALSE(context->getNativeContextManager()->hasOffscreenContexts());
    auto buffer = makeBuffer(4, 1);
    upload(*buffer, {1});
    EXPECT_FALSE(buffer->isIndexBuffered(1));
    EXPECT_TRUE(buffer->getFrame(1).empty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
