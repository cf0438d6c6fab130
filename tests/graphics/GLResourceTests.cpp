// OpenGL resources of the graphics context across native contexts and
// threads: per-context vertex arrays, deferred deletions, GL colour buffers
// in pixel buffer objects, the reference image over them, and the object
// managers' bookkeeping.

#include "GLContextTestSupport.h"

#include <graphics/GLBufferAdapter.h>
#include <graphics/GLColor2dBuffer.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLGraphicsTimer.h>
#include <graphics/GLPixelBuffers.h>
#include <graphics/GraphicsContextObject.h>
#include <graphics/GraphicsContextObjectManager.h>
#include <graphics/GraphicsContextObjectUploadManager.h>
#include <graphics/GraphicsTimeRing.h>
#include <graphics/JuceImageColor2dBuffer.h>
#include <graphics/SamplingParameters.h>
#include <graphics/TransformFeedback.h>

#include <qix/containers/MemoryBlockDescription.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using graphicstest::GLContextTest;

namespace
{
using graphicstest::bgra;
using graphicstest::Pixel;

// Draws a full-viewport quad of one colour on the calling thread's current
// native context into its own 1x1 drawable and reads the pixel back as
// r, g, b, a.
Pixel drawOnePixel(GLGraphicsContext& context, GLFunctions& functions, GLuint program, qix::BufferArray& arrays)
{
    functions.bindDrawFramebuffer(0);
    functions.bindReadFramebuffer(0);
    functions.viewport(0, 0, 1, 1);
    functions.useProgram(program);
    context.clearColorBuffer({0.0f, 0.0f, 0.0f, 1.0f});
    if (!context.drawArrays(&arrays, PrimitiveType::triangles, 0, 6))
        return {};
    unsigned char bytes[4] = {};
    functions.pixelStore(GLFunctions::PixelStore::alignment, true, 1);
    functions.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

TEST_F(GLContextTest, ABufferArrayDrawnOnTwoNativeContextsHasAVertexArrayOnEach)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {0.0f, 0.2f, 1.0f, 1.0f});
    Geometry geometry(values);
    MultiContextBufferArrayPool& pool = context->getBufferArrayPool();
    NativeGraphicsContextManager* manager = system->getNativeContextManager();

    // The rendering thread draws into a frame buffer while a worker draws
    // the same array on an offscreen context of its own.
    auto parameters = colorTarget(4, 4);
    GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "main");
    ASSERT_TRUE(frameBuffer->bind());
    gl->useProgram(shaderProgram);
    ASSERT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6));

    std::atomic<bool> workerDrew{false};
    GLFunctions* workerFunctions = nullptr;
    Pixel workerPixel{};
    std::atomic<int> workerRecords{-1};
    std::thread worker([&] {
        NativeGraphicsContextScope workerScope(manager, manager->getNextOffscreenContext());
        if (!workerScope.isMadeCurrent())
            return;
        workerFunctions = context->getCurrentFunctions();
        for (int i = 0; i < 10; ++i)
            workerPixel = drawOnePixel(*context, *workerFunctions, shaderProgram, geometry.arrays);
        workerDrew = true;
        workerRecords = static_cast<int>(pool.getNumRecords(workerFunctions));
        workerFunctions->finish();
        // Before the context goes away, only its own objects go.
        context->releaseNativeContextObjects();
    });
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6));
    worker.join();
    frameBuffer->unbind();

    ASSERT_TRUE(workerDrew);
    EXPECT_EQ(workerPixel, (Pixel{0, 51, 255, 255}));
    EXPECT_EQ(workerRecords, 1);
    EXPECT_EQ(pool.getNumRecords(workerFunctions), 0u);
    EXPECT_EQ(pool.getNumRecords(gl), 1u);
    EXPECT_EQ(pool.getNumEntries(), 1u);
    OwnedColor2dBuffer pixels(PixelFormat::createStandard(true), 4, 4);
    ASSERT_TRUE(frameBuffer->downloadTo(pixels));
    EXPECT_EQ(pixelAt(pixels, 2, 2), bgra(0, 51, 255, 255));
    context->releaseManagedFrameBuffer(frameBuffer);
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, VertexArraysLiveWhileTheArrayIsHeldAndGoOncePerContextAfterwards)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    Geometry geometry(values);
    MultiContextBufferArrayPool& pool = context->getBufferArrayPool();
    NativeGraphicsContextManager* manager = system->getNativeContextManager();
    NativeGraphicsContext* offscreen = manager->getNextOffscreenContext();

    // Runs the call on the worker's context, on a thread of its own.
    const auto onWorker = [&](const std::function<void(GLFunctions&)>& call) {
        std::thread thread([&] {
            NativeGraphicsContextScope workerScope(manager, offscreen);
            if (workerScope.isMadeCurrent())
                call(*context->getCurrentFunctions());
        });
        thread.join();
    };
    GLFunctions* workerFunctions = nullptr;
    onWorker([&](GLFunctions& functions) {
        workerFunctions = &functions;
        drawOnePixel(*context, functions, shaderProgram, geometry.arrays);
    });
    gl->useProgram(shaderProgram);
    ASSERT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6));
    ASSERT_EQ(pool.getNumRecords(gl), 1u);
    const GLuint mainVertexArray = gl->getVertexArray();

    // Still held by the buffer-array manager: nothing goes.
    context->releaseUnusedObjects();
    EXPECT_EQ(pool.getNumRecords(gl), 1u);

    // Forgotten: each context deletes its own vertex array when it next
    // releases; the entry goes with the last record.
    context->releaseBufferArray(&geometry.arrays);
    context->releaseUnusedObjects();
    EXPECT_EQ(pool.getNumRecords(gl), 0u);
    EXPECT_EQ(pool.getNumEntries(), 1u);
    EXPECT_EQ(gl->isVertexArray(mainVertexArray), GL_FALSE);
    onWorker([&](GLFunctions&) { context->releaseUnusedObjects(); });
    EXPECT_EQ(pool.getNumRecords(workerFunctions), 0u);
    EXPECT_EQ(pool.getNumEntries(), 0u);
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, ALayoutChangeDisablesTheAttributeThenEnablesItWithTheNewPointer)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    Geometry geometry(values);
    gl->useProgram(shaderProgram);
    ASSERT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6));
    GLint type = 0, size = 0;
    gl->getVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    EXPECT_EQ(size, 4);

    struct Case
    {
        uint64_t components;
        int64_t componentType;
        GLint expectedSize;
        GLenum expectedType;
        GLint expectedInteger;
    };
    const Case cases[] = {{3, qix::BufferComponentType::float32, 3, GL_FLOAT, 0},
                          {4, qix::BufferComponentType::uint8, 4, GL_UNSIGNED_BYTE, 1},
                          {2, qix::BufferComponentType::float16, 2, GL_HALF_FLOAT, 0}};
    for (const Case& c : cases)
    {
        geometry.arrays[1]->layout.numComponents.setValue(c.components, false);
        geometry.arrays[1]->layout.componentType.setValue(c.componentType);
        geometry.arrays.changed();
        ASSERT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6));
        GLint enabled = 0, integer = 0;
        gl->getVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        gl->getVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        gl->getVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        gl->getVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(size, c.expectedSize);
        EXPECT_EQ(static_cast<GLenum>(type), c.expectedType);
        EXPECT_EQ(integer, c.expectedInteger);
    }
}

TEST_F(GLContextTest, ABufferReleasedWithoutAContextIsDeletedLaterOnOne)
{
    auto* buffer = dynamic_cast<GLBufferAdapter*>(
        context->createBuffer("released", 64, nullptr, BufferType::array, BufferUsage::staticDraw));
    ASSERT_NE(buffer, nullptr);
    const GLuint name = buffer->getGLBuffer()->getGLName();
    ASSERT_EQ(gl->isBuffer(name), GL_TRUE);
    EXPECT_EQ(buffer->getDataSize(), 64u);

    std::thread([buffer] { delete buffer; }).join();
    EXPECT_EQ(context->getDeleter()->getNumDeferred(), 1u);
    EXPECT_EQ(gl->isBuffer(name), GL_TRUE);

    context->beginFrame({}, 1);
    EXPECT_EQ(context->getDeleter()->getNumDeferred(), 0u);
    EXPECT_EQ(gl->isBuffer(name), GL_FALSE);
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, ABufferAdapterMapsItsContentForReadingAndWriting)
{
    const uint32_t initial[4] = {1, 2, 3, 4};
    qix::BufferLayout layout(1, qix::BufferComponentType::uint32, 0, 0);
    std::unique_ptr<qix::Buffer> buffer(context->createBuffer("mapped", sizeof(initial), initial, BufferType::array,
                                                              BufferUsage::dynamicDraw, &layout));
    auto* adapter = dynamic_cast<GLBufferAdapter*>(buffer.get());
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(adapter->hasLayout());
    EXPECT_EQ(adapter->getLayout().componentType.getValue(), qix::BufferComponentType::uint32);

    auto* values = static_cast<uint32_t*>(buffer->beginReadWrite());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[2], 3u);
    values[2] = 30;
    EXPECT_TRUE(buffer->endReadWrite());
    const auto* read = static_cast<const uint32_t*>(buffer->beginRead());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read[2], 30u);
    buffer->endRead();
    // The context's buffer manager hands out the adapter's own buffer.
    EXPECT_EQ(context->getBufferManager().getBuffer(buffer.get(), "any", BufferType::index, BufferUsage::staticDraw),
              adapter->getGLBuffer());

    // Without a current context there is nothing to map.
    const void* elsewhere = reinterpret_cast<const void*>(1);
    std::thread([&] { elsewhere = buffer->beginRead(); }).join();
    EXPECT_EQ(elsewhere, nullptr);
}

// --- GL colour buffers ---------------------------------------------------------------------------

TEST_F(GLContextTest, PixelsWrittenIntoAnUploadBufferReadBackFromTheTextureMadeOfIt)
{
    const PixelFormat format = PixelFormat::createStandard(true);
    // Rows of 5 pixels stored 24 bytes apart: the upload needs a row length.
    std::unique_ptr<Color2dBuffer> source(
        context->createColor2dBuffer(format, 5, 3, 24, false, BufferUsage::streamDraw));
    auto* onCard = dynamic_cast<GLColor2dBuffer*>(source.get());
    ASSERT_NE(onCard, nullptr);
    EXPECT_FALSE(onCard->isPackBuffer());
    EXPECT_EQ(source->getRowSize(), 24);
    uint8_t* bytes = source->beginWrite();
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 24 * 3; ++i)
        bytes[i] = static_cast<uint8_t>(i * 3);
    EXPECT_TRUE(source->endWrite(bytes));

    qix::Ref<Pixel2dBuffer> texture = context->createColorPixel2dBuffer(source.get(), false);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getWidth(), 5);
    EXPECT_EQ(context->getUploadManager().getNumPending(), 0u) << "uploaded at once";
    OwnedColor2dBuffer back(format, 5, 3);
    ASSERT_TRUE(texture->downloadTo(back));
    const uint8_t* read = back.beginRead();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(read[y * 20 + x], static_cast<uint8_t>((y * 24 + x) * 3)) << x << " " << y;
    back.endRead(read);

    // The buffer's own binding and the unpack binding are as they were.
    EXPECT_EQ(gl->getBufferBinding(GL_PIXEL_UNPACK_BUFFER_BINDING), 0u);
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, AFrameBufferDownloadsIntoADownloadBuffer)
{
    auto parameters = colorTarget(4, 2);
    GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "read");
    ASSERT_TRUE(frameBuffer->bind());
    context->clearColorBuffer({0.2f, 0.4f, 0.6f, 1.0f});
    frameBuffer->unbind();
    std::unique_ptr<Color2dBuffer> target(
        context->createColor2dBuffer(PixelFormat::createStandard(true), 4, 2, 16, true, BufferUsage::dynamicRead));
    ASSERT_TRUE(dynamic_cast<GLColor2dBuffer*>(target.get())->isPackBuffer());
    ASSERT_TRUE(frameBuffer->downloadTo(*target));
    EXPECT_EQ(pixelAt(*target, 3, 1), bgra(51, 102, 153, 255));
    context->releaseManagedFrameBuffer(frameBuffer);
}

TEST_F(GLContextTest, AReferenceImageOverADownloadBufferReadsOnAnOffscreenContext)
{
    std::unique_ptr<Color2dBuffer> buffer(
        context->createColor2dBuffer(PixelFormat::createStandard(true), 2, 2, 8, false, BufferUsage::dynamicDraw));
    uint8_t* bytes = buffer->beginWrite();
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(100 + i);
    buffer->endWrite(bytes);
    gl->finish();

    // A thread without any context of its own reads through the image.
    int first = -1;
    bool restored = false;
    std::thread([&] {
        juce::Image image(new Color2dBufferRerefenceImage(*buffer, juce::Image::ARGB, context.get()));
        {
            const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
            first = data.data != nullptr ? data.getPixelPointer(0, 1)[0] : -1;
        }
        restored = system->getNativeContextManager()->getCurrentContext() == nullptr;
    }).join();
    EXPECT_EQ(first, 100) << "the bottom stored row shows last";
    EXPECT_TRUE(restored);
    EXPECT_EQ(system->getNativeContextManager()->getCurrentContext(), window->getNativeContext());
}

class GLContextWithoutPool : public GLContextTest
{
protected:
    int getPoolSize() const override { return 0; }
};

TEST_F(GLContextWithoutPool, AReferenceImageOverAGLBufferRefusesAccessWithoutAnOffscreenContext)
{
    std::unique_ptr<Color2dBuffer> buffer(
        context->createColor2dBuffer(PixelFormat::createStandard(true), 2, 2, 8, false, BufferUsage::dynamicDraw));
    bool refused = false;
    std::thread([&] {
        juce::Image image(new Color2dBufferRerefenceImage(*buffer, juce::Image::ARGB, context.get()));
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
        refused = data.data == nullptr;
    }).join();
    EXPECT_TRUE(refused);
    // The buffer itself refuses too on a thread without a context.
    const uint8_t* elsewhere = reinterpret_cast<const uint8_t*>(1);
    std::thread([&] { elsewhere = buffer->beginRead(); }).join();
    EXPECT_EQ(elsewhere, nullptr);
}

// --- textures, samplers, timers ----------------------------------------------------------------

TEST_F(GLContextTest, TexturesOfEveryKindAreMadeWithTheirSizesAndMipMaps)
{
    const PixelFormat format = PixelFormat::createStandard(true);
    std::unique_ptr<Pixel2dBuffer> flat(context->createPixel2dBuffer("flat", format, 8, 2, true));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->getNumMipMapLevels(), 3);
    EXPECT_TRUE(flat->hasMipMaps());
    EXPECT_EQ(flat->getName(), "flat");
    EXPECT_TRUE(flat->hasPremultipliedAlpha());
    EXPECT_TRUE(flat->isBottomToTop());
    std::unique_ptr<Pixel3dBuffer> volume(context->createPixel3dBuffer("volume", format, 4, 4, 4, false));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getDepth(), 4);
    std::unique_ptr<Pixel2dBufferArray> layers(context->createPixel2dBufferArray("layers", format, 4, 4, 3, false));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->getNumLayers(), 3);
    EXPECT_NE(layers->getTextureId(), 0u);

    // A reference leaves the texture to its owner.
    const GLuint texture = flat->getTextureId();
    {
        std::unique_ptr<Pixel2dBuffer> reference(
            context->createReferencePixel2dBuffer(static_cast<int>(texture), "ref", format, 8, 2, false));
        EXPECT_EQ(reference->getTextureId(), texture);
    }
    EXPECT_EQ(gl->isTexture(texture), GL_TRUE);
    flat.reset();
    EXPECT_EQ(gl->isTexture(texture), GL_FALSE);

    OwnedColor2dBuffer face(format, 4, 4);
    std::array<Color2dBuffer*, 6> faces{};
    faces.fill(&face);
    qix::Ref<PixelCubeMapBuffer> cube = context->createColorPixelCubeMapBuffer(faces, true);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->getSize(), 4);
    qix::Float32Buffer ramp;
    for (float v : {0.0f, 0.5f, 1.0f})
        ramp.append(v);
    qix::Ref<Pixel1dBuffer> line = context->createFloat32Pixel1dBuffer({&ramp}, false);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getWidth(), 3);
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, SamplingParametersShareOneSamplerPerDistinctState)
{
    SamplingParameters linear;
    SamplingParameters nearest;
    nearest.setFilters(false, false);
    GLSamplingParameters* first = context->getSamplingParameters(linear, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(context->getSamplingParameters(linear, 0), first);
    EXPECT_NE(context->getSamplingParameters(linear, 1), first);
    EXPECT_NE(context->getSamplingParameters(nearest, 0), first);
    EXPECT_EQ(context->getSamplingParametersManager().getNumSamplers(), 3u);
    GLint filter = 0;
    gl->getSamplerParameteriv(first->getSampler(), GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
}

TEST_F(GLContextTest, TimeStampsAndTimersReadTheirResultOnce)
{
    std::unique_ptr<GraphicsTime> time(context->createTime());
    ASSERT_NE(time, nullptr);
    EXPECT_FALSE(time->isIssued());
    EXPECT_FALSE(time->isResultAvailable());
    EXPECT_EQ(time->getResult(), 0u);
    time->issue();
    EXPECT_TRUE(time->isIssued());
    const uint64_t stamp = time->getResult();
    EXPECT_GT(stamp, 0u);
    EXPECT_FALSE(time->isIssued());
    EXPECT_TRUE(time->isResultAvailable());
    EXPECT_EQ(time->getResult(), stamp);

    std::unique_ptr<GraphicsTimer> timer(context->createTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getElapsedMilliseconds(), 0.0);
    timer->begin();
    context->clearColorBuffer({});
    timer->end();
    const double elapsed = timer->getElapsedMilliseconds();
    EXPECT_GE(elapsed, 0.0);
    EXPECT_EQ(timer->getElapsedMilliseconds(), elapsed);
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, TheTimeRingReadsTheStampIssuedTwoMeasuresEarlier)
{
    GraphicsTimeRing ring;
    uint64_t time = 0;
    EXPECT_FALSE(ring.measure(time)) << "before create";
    ASSERT_TRUE(ring.create(*context));
    EXPECT_TRUE(ring.isCreated());
    EXPECT_TRUE(ring.create(*context)) << "already made: true at once";

    // A stamp issued between the first and the second measure lies between
    // the stamps the third and the fourth measure read back.
    std::unique_ptr<GraphicsTime> between(context->createTime());
    ASSERT_NE(between, nullptr);
    EXPECT_FALSE(ring.measure(time));
    between->issue();
    gl->finish();
    EXPECT_FALSE(ring.measure(time));
    EXPECT_EQ(time, 0u);
    const uint64_t middle = between->getResult();
    uint64_t first = 0, second = 0;
    ASSERT_TRUE(ring.measure(first));
    ASSERT_TRUE(ring.measure(second));
    EXPECT_GT(first, 0u);
    EXPECT_LE(first, middle);
    EXPECT_GE(second, middle);

    // Made again after a release, it starts over.
    ring.release();
    EXPECT_FALSE(ring.isCreated());
    EXPECT_FALSE(ring.measure(time));
    ASSERT_TRUE(ring.create(*context));
    EXPECT_FALSE(ring.measure(time));
    EXPECT_FALSE(ring.measure(time));
    EXPECT_TRUE(ring.measure(time));
    ring.release();
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, TheTimeRingIsNotMadeWithoutACurrentContext)
{
    bool created = true, measured = true;
    std::thread worker([&] {
        GraphicsTimeRing ring;
        created = ring.create(*context);
        uint64_t time = 0;
        measured = ring.measure(time);
    });
    worker.join();
    EXPECT_FALSE(created);
    EXPECT_FALSE(measured);
}

TEST_F(GLContextTest, TheSystemMakesAnInitialisedGraphicsContextOrNone)
{
    std::unique_ptr<GLGraphicsContext> made =
        system->createGraphicsContext(program->getExecutionContext(), &configuration, context->getShaderInterface());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getVendor(), context->getVendor());
    EXPECT_EQ(made->getMainWindow(), window.get());
    EXPECT_EQ(made->getShaderInterface().vertexAttributes.size(), 3u);
    made.reset();

    reports.clear();
    bool none = false;
    std::thread worker(
        [&] { none = system->createGraphicsContext(program->getExecutionContext(), &configuration, {}) == nullptr; });
    worker.join();
    EXPECT_TRUE(none);
    EXPECT_TRUE(reports.contains(
        "error Initialize OpenGL Graphics|graphic context doesn't support OpenGL 3.3, update your graphic driver."))
        << reports.joinIntoString("\n");
}

// --- managers with stand-in objects ------------------------------------------------------------

class FixedManager : public GraphicsContextObjectManager
{
public:
    FixedManager(int64_t frame, int64_t bytes) : GraphicsContextObjectManager(nullptr), frame(frame), bytes(bytes) {}
    bool releaseUnusedObjects() override { return true; }
    void releaseAllObjects() override { ++releasedAll; }
    void describeMemory(qix::MemoryBlockDescription*) override {}
    int64_t releaseOldestUnusedObject() override
    {
        ++releasedOldest;
        return bytes;
    }
    int64_t getOldestUnusedObjectFrame() override { return frame; }
    int64_t getMemorySize() override { return bytes; }

    int64_t frame, bytes;
    int releasedAll = 0, releasedOldest = 0;
};

TEST(CompositeObjectManager, PrefersTheOldestFrameThatIsNeitherNoneNorZero)
{
    struct Case
    {
        std::vector<int64_t> frames;
        int64_t expectedFrame;
        size_t expectedIndex;
    };
    const Case cases[] = {{{-1, 0}, 0, 1},   {{0, 7}, 7, 1}, {{9, 4, 4}, 4, 1},
                          {{-1, -1}, -1, 2}, {{}, -1, 0},    {{0, 0, -1}, 0, 0}};
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<FixedManager>> members;
        CompositeGraphicsContextObjectManager composite;
        for (int64_t frame : c.frames)
        {
            members.push_back(std::make_unique<FixedManager>(frame, 10 * (frame + 2)));
            composite.add(members.back().get());
        }
        size_t index = 99;
        EXPECT_EQ(composite.getOldestUnusedObjectFrame(index), c.expectedFrame);
        EXPECT_EQ(index, c.expectedIndex);
        const int64_t freed = composite.releaseOldestUnusedObject();
        EXPECT_EQ(freed, c.expectedIndex < members.size() ? members[c.expectedIndex]->bytes : 0);
        int64_t total = 0;
        for (auto& member : members)
            total += member->bytes;
        EXPECT_EQ(composite.getMemorySize(), total);
    }
}

TEST(CompositeObjectManager, ReleasesEveryMemberWhenItGoes)
{
    FixedManager a(1, 1), b(2, 2);
    {
        CompositeGraphicsContextObjectManager composite;
        composite.add(&a);
        composite.add(&b);
    }
    EXPECT_EQ(a.releasedAll, 1);
    EXPECT_EQ(b.releasedAll, 1);
}

class PendingUpload : public qix::Object, public GLUploadableObject
{
public:
    explicit PendingUpload(int* cancelled) : cancelled(cancelled) {}
    void releaseGraphicsResources() override {}
    void describeMemory(qix::MemoryBlockDescription* block) override { block->sizeInBytes.setValue(64, false); }
    bool hasPendingUpload() const override { return pending; }
    void cancelUpload() override
    {
        pending = false;
        ++*cancelled;
    }
    int64_t getUploadSize() const override { return 64; }
    qix::Object* getSharedObject() override { return this; }

    bool pending = true;
    int* cancelled;
};

TEST(UploadManager, KeepsPendingUploadsUntilTheyEndOrNobodyElseHoldsThem)
{
    GraphicsContextObjectUploadManager manager(nullptr);
    int cancelled = 0;
    qix::Ref<PendingUpload> finishing(new PendingUpload(&cancelled));
    qix::Ref<PendingUpload> abandoned(new PendingUpload(&cancelled));
    manager.registerUpload(finishing.get());
    manager.registerUpload(finishing.get());
    manager.registerUpload(abandoned.get());
    EXPECT_EQ(manager.getNumPending(), 2u);
    EXPECT_EQ(manager.getMemorySize(), 128);
    EXPECT_EQ(manager.getOldestUnusedObjectFrame(), -1);
    EXPECT_EQ(manager.releaseOldestUnusedObject(), 0);

    // An upload that completes leaves at its next registration.
    finishing->pending = false;
    manager.registerUpload(finishing.get());
    EXPECT_EQ(manager.getNumPending(), 1u);
    EXPECT_EQ(manager.getMemorySize(), 64);

    // Held by others it stays; held by the manager alone it is cancelled.
    manager.beginFrame(1);
    EXPECT_EQ(manager.getNumPending(), 1u);
    PendingUpload* watched = abandoned.get();
    watched->addReference();
    abandoned = {};
    manager.beginFrame(2);
    EXPECT_EQ(manager.getNumPending(), 1u) << "still held by the test";
    watched->release(true);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(manager.getNumPending(), 1u);
    manager.beginFrame(3);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(manager.getNumPending(), 0u);
    EXPECT_EQ(manager.getMemorySize(), 0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
