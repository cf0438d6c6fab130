// The OpenGL graphics context on a real Mesa context: start-up, drawing
// buffer arrays into pooled frame buffers, the render-state cache, the
// frame-buffer pool's ageing, video-memory panics and error reports.

#include "GLContextTestSupport.h"

#include <graphics/GLBufferAdapter.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLMultiContextBufferArray.h>

#include <qix/containers/MemoryBlockDescription.h>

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

class GLContextDrawing : public GLContextTest
{
protected:
    // Draws into a managed 8x8 frame buffer cleared to the colour and reads
    // it back.
    template <class Draw>
    std::unique_ptr<OwnedColor2dBuffer> render(const GraphicsColor& clear, Draw&& draw)
    {
        auto parameters = colorTarget(8, 8);
        GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
        EXPECT_NE(frameBuffer, nullptr);
        auto pixels = std::make_unique<OwnedColor2dBuffer>(PixelFormat::createStandard(true), 8, 8);
        if (frameBuffer == nullptr || !frameBuffer->bind())
            return pixels;
        context->resetRenderState();
        context->clearColorBuffer(clear);
        gl->useProgram(shaderProgram);
        draw();
        frameBuffer->unbind();
        EXPECT_TRUE(frameBuffer->downloadTo(*pixels));
        context->releaseManagedFrameBuffer(frameBuffer);
        return pixels;
    }

    const GraphicsColor grey{0.2f, 0.4f, 0.6f, 1.0f};
};

TEST_F(GLContextTest, InitializeRecordsTheDriverAndDescribesIt)
{
    EXPECT_TRUE(context->getVendor().isNotEmpty());
    EXPECT_TRUE(context->getRenderer().isNotEmpty());
    EXPECT_TRUE(context->getVersion().isNotEmpty());
    EXPECT_TRUE(context->getShadingLanguageVersion().isNotEmpty());
    // No extension reports the card's memory under Mesa, nor does the
    // window system here.
    EXPECT_EQ(context->getTotalVideoMemory(), 1073741824);
    EXPECT_EQ(context->getUsedVideoMemory(), 0);
    EXPECT_EQ(context->getClass(), GraphicsContext::getStaticClass());

    const juce::String megabytes(juce::SystemStats::getMemorySizeInMegabytes() + 1);
    const juce::String expected = "Memory size: " + megabytes + " MBytes\n\nOpenGL vendor: " + context->getVendor()
                                  + "\nOpenGL render: " + context->getRenderer() + " version: " + context->getVersion()
                                  + "\nOpenGL shading language version: " + context->getShadingLanguageVersion() + "\n";
    EXPECT_EQ(context->toString(), expected);

    GLGraphicsContext second(system.get(), &configuration, context->getShaderInterface());
    ASSERT_TRUE(second.initialize(program->getExecutionContext()));
    EXPECT_TRUE(reports.contains("information Initialize OpenGL Graphics|" + expected)) << reports.joinIntoString("\n");
}

TEST_F(GLContextTest, WithoutACurrentContextInitializeFailsWithTheDriverMessage)
{
    bool initialized = true;
    std::thread worker([&] {
        GLGraphicsContext other(system.get(), &configuration, {});
        initialized = other.initialize(program->getExecutionContext());
    });
    worker.join();
    EXPECT_FALSE(initialized);
    EXPECT_TRUE(reports.contains(
        "error Initialize OpenGL Graphics|graphic context doesn't support OpenGL 3.3, update your graphic driver."))
        << reports.joinIntoString("\n");
}

TEST_F(GLContextDrawing, ClearsPremultiplyTheColourAndReadBackExactly)
{
    struct Case
    {
        GraphicsColor color;
        Pixel expected;
    };
    // Values whose products with 255 are whole numbers stay exact in 8 bits.
    const Case cases[] = {{{0.2f, 0.4f, 0.6f, 1.0f}, bgra(51, 102, 153, 255)},
                          {{1.0f, 1.0f, 0.0f, 0.2f}, bgra(51, 51, 0, 51)},
                          {{0.0f, 1.0f, 1.0f, 0.0f}, bgra(0, 0, 0, 0)}};
    for (const Case& c : cases)
    {
        auto pixels = render(c.color, [] {});
        EXPECT_EQ(pixelAt(*pixels, 3, 3), c.expected) << c.color.red << " " << c.color.alpha;
    }
}

TEST_F(GLContextDrawing, DrawsABufferArrayIntoAFrameBufferWithExactColours)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 0.0f, 1.0f, {1.0f, 0.0f, 0.2f, 1.0f});
    Geometry geometry(values);
    bool drawn = false;
    auto pixels = render(grey, [&] {
        drawn = context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, geometry.getNumVertices());
    });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(pixelAt(*pixels, 1, 4), bgra(255, 0, 51, 255));
    EXPECT_EQ(pixelAt(*pixels, 6, 4), bgra(51, 102, 153, 255));
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextDrawing, IndexedAndInstancedDrawsNeedAnIndexBuffer)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f});
    Geometry geometry(values);
    qix::UInt32Buffer indices;
    for (uint32_t i = 0; i < 6; ++i)
        indices.append(i);
    std::unique_ptr<qix::Buffer> notIndices(
        context->createBuffer("vertices", 24, nullptr, BufferType::array, BufferUsage::staticDraw));

    struct Case
    {
        const char* name;
        std::function<bool()> draw;
        bool drawn;
    };
    const Case cases[] = {
        {"elements",
         [&] {
             return context->drawElements(&geometry.arrays, PrimitiveType::triangles, &indices, 6,
                                          IndexBufferType::uint32, 0);
         },
         true},
        {"elements instanced",
         [&] {
             return context->drawElementsInstanced(&geometry.arrays, PrimitiveType::triangles, &indices, 6,
                                                   IndexBufferType::uint32, 0, 2);
         },
         true},
        {"arrays instanced",
         [&] { return context->drawArraysInstanced(&geometry.arrays, PrimitiveType::triangles, 0, 6, 3); }, true},
        {"an array buffer as indices",
         [&] {
             return context->drawElements(&geometry.arrays, PrimitiveType::triangles, notIndices.get(), 6,
                                          IndexBufferType::uint32, 0);
         },
         false},
        {"no indices",
         [&] {
             return context->drawElements(&geometry.arrays, PrimitiveType::triangles, nullptr, 6,
                                          IndexBufferType::uint32, 0);
         },
         false}};
    for (const Case& c : cases)
    {
        bool answer = !c.drawn;
        auto pixels = render(grey, [&] { answer = c.draw(); });
        EXPECT_EQ(answer, c.drawn) << c.name;
        EXPECT_EQ(pixelAt(*pixels, 4, 4), c.drawn ? bgra(0, 255, 0, 255) : bgra(51, 102, 153, 255)) << c.name;
    }
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// A strip cut by the largest index draws its two pieces alone, even with
// restart turned off since the frame's render state was set: a cut taken as
// a vertex would fan a triangle out towards the middle of the target.
TEST_F(GLContextDrawing, AStripCutByTheLargestIndexDrawsOnlyItsPieces)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, -0.5f, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f});
    Geometry geometry(values);
    qix::UInt32Buffer indices;
    for (const uint32_t i : {0u, 1u, 2u, 0xFFFFFFFFu, 3u, 4u, 5u})
        indices.append(i);
    bool drawn = false;
    auto pixels = render(grey, [&] {
        gl->disable(GLFunctions::Capability::primitiveRestart);
        drawn = context->drawElements(&geometry.arrays, PrimitiveType::triangleStrip, &indices, 7,
                                      IndexBufferType::uint32, 0);
    });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(pixelAt(*pixels, 0, 4), bgra(0, 255, 0, 255));
    for (const int row : {3, 4})
        EXPECT_EQ(pixelAt(*pixels, 3, row), bgra(51, 102, 153, 255)) << row;
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(GLContextDrawing, AnUnchangedArrayOnlyRefreshesItsBuffersAndAChangedOneIsRebuilt)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    Geometry geometry(values);
    auto draw = [&] {
        return render(grey, [&] { context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6); });
    };
    EXPECT_EQ(pixelAt(*draw(), 4, 4), bgra(255, 0, 0, 255));
    auto array = context->getBufferArrayManager().find(&geometry.arrays);
    ASSERT_NE(array, nullptr);
    const auto bound = array->getWantedBindings();
    ASSERT_EQ(bound.size(), 2u);

    // New vertex values: the same bindings, the GPU copy uploaded again.
    values.clear();
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    geometry.setValues(values);
    EXPECT_EQ(pixelAt(*draw(), 4, 4), bgra(0, 0, 255, 255));
    EXPECT_EQ(context->getBufferArrayManager().find(&geometry.arrays), array);
    EXPECT_EQ(array->getWantedBindings().at(0).buffer, bound.at(0).buffer);

    // A changed layout rebuilds the bindings with it.
    geometry.arrays[1]->layout.numComponents.setValue(3, true);
    geometry.arrays.changed();
    EXPECT_EQ(pixelAt(*draw(), 4, 4), bgra(0, 0, 255, 255));
    EXPECT_EQ(array->getWantedBindings().at(1).layout.numComponents, 3u);
}

// A draw of an array that changed nothing since its last draw on this native
// context skips the shared managers; whatever they forget meanwhile, the next
// draw looks everything up again and draws what the array holds now.
TEST_F(GLContextDrawing, DrawsLookEverythingUpAgainAfterTheManagersForgetSomething)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    Geometry geometry(values);
    auto other = qix::Ref<qix::Float32Buffer>(new qix::Float32Buffer());
    struct Case
    {
        const char* what;
        std::function<void()> forget;
        Pixel drawn;
    };
    const Case cases[] = {
        {"nothing", [] {}, bgra(255, 0, 0, 255)},
        {"the buffer array", [&] { context->releaseBufferArray(&geometry.arrays); }, bgra(255, 0, 0, 255)},
        {"the array, then its vertex arrays",
         [&] {
             context->releaseBufferArray(&geometry.arrays);
             context->releaseUnusedObjects();
         },
         bgra(255, 0, 0, 255)},
        {"the GPU copy of its buffer", [&] { context->releaseBuffer(geometry.buffer.get()); }, bgra(255, 0, 0, 255)},
        {"this native context's objects", [&] { context->releaseNativeContextObjects(); }, bgra(255, 0, 0, 255)},
        {"new values in the same buffer",
         [&] {
             std::vector<float> blue;
             addQuad(blue, -1.0f, -1.0f, 1.0f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f});
             geometry.setValues(blue);
         },
         bgra(0, 0, 255, 255)},
        {"another buffer, the array told",
         [&] {
             std::vector<float> green;
             addQuad(green, -1.0f, -1.0f, 1.0f, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f});
             other->resize(green.size(), false);
             std::copy(green.begin(), green.end(), other->getData());
             ASSERT_TRUE(geometry.arrays.setBuffer(other.get()));
             geometry.arrays.changed();
         },
         bgra(0, 255, 0, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto draw = [&] {
            return render(grey,
                          [&] { EXPECT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6)); });
        };
        draw();
        c.forget();
        EXPECT_EQ(pixelAt(*draw(), 4, 4), c.drawn);
        EXPECT_EQ(pixelAt(*draw(), 4, 4), c.drawn) << "drawn again unchanged";
    }
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// The last array drawn is found again without the lookups' map: arrays drawn
// in turn each draw what they hold, also when one of them changed while the
// other was drawn, and after the managers forgot something in between.
TEST_F(GLContextDrawing, ArraysDrawnInTurnEachDrawWhatTheyHold)
{
    std::vector<float> red, blue, green;
    addQuad(red, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    addQuad(blue, -1.0f, -1.0f, 1.0f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    addQuad(green, -1.0f, -1.0f, 1.0f, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f});
    Geometry first(red);
    Geometry second(blue);
    struct Step
    {
        const char* what;
        Geometry* drawn;
        std::function<void()> before;
        Pixel expected;
    };
    const Step steps[] = {
        {"the first", &first, [] {}, bgra(255, 0, 0, 255)},
        {"the second", &second, [] {}, bgra(0, 0, 255, 255)},
        {"the first again", &first, [] {}, bgra(255, 0, 0, 255)},
        {"the first again, the second changed", &first, [&] { second.setValues(green); }, bgra(255, 0, 0, 255)},
        {"the second after its change", &second, [] {}, bgra(0, 255, 0, 255)},
        {"the first after the managers forgot the second", &first, [&] { context->releaseBufferArray(&second.arrays); },
         bgra(255, 0, 0, 255)},
        {"the second after it was forgotten", &second, [] {}, bgra(0, 255, 0, 255)},
        {"the second after its own change", &second, [&] { second.setValues(red); }, bgra(255, 0, 0, 255)},
        {"the first last", &first, [] {}, bgra(255, 0, 0, 255)},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.before();
        EXPECT_EQ(
            pixelAt(
                *render(grey,
                        [&] { EXPECT_TRUE(context->drawArrays(&step.drawn->arrays, PrimitiveType::triangles, 0, 6)); }),
                4, 4),
            step.expected);
    }
    context->checkErrors(true);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// The lookups a context keeps on a native context are its own: a context
// made later on the same window does not take them for its own.
TEST_F(GLContextDrawing, ALaterContextOnTheSameNativeContextLooksItsOwnArraysUp)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    Geometry geometry(values);
    EXPECT_EQ(
        pixelAt(*render(grey, [&] { context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6); }), 4, 4),
        bgra(255, 0, 0, 255));
    graphics::ShaderInterface interface = context->getShaderInterface();
    context.reset();
    context = std::make_unique<GLGraphicsContext>(system.get(), &configuration, interface);
    ASSERT_TRUE(context->initialize(program->getExecutionContext()));
    reports.clear();
    EXPECT_EQ(
        pixelAt(*render(grey, [&] { context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6); }), 4, 4),
        bgra(255, 0, 0, 255));
    EXPECT_NE(context->getBufferArrayManager().find(&geometry.arrays), nullptr);
}

TEST_F(GLContextDrawing, AnAttributeOutsideTheShaderInterfaceIsNotBoundAndReadsItsDefault)
{
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    Geometry geometry(values, "tint");
    auto pixels = render(grey, [&] { context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, 6); });
    auto array = context->getBufferArrayManager().find(&geometry.arrays);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getWantedBindings().size(), 1u);
    EXPECT_EQ(array->getWantedBindings().count(0), 1u);
    // "color" is attribute 1, whose default the first frame reset wrote.
    EXPECT_EQ(pixelAt(*pixels, 4, 4), bgra(255, 255, 255, 255));
}

// --- render-state cache ----------------------------------------------------------------------

struct Calls
{
    static inline GLEntryPoints original;
    static inline int depthFunc = 0, frontFace = 0, viewport = 0, blendFunc = 0, attributes = 0, hints = 0;
    static void reset() { depthFunc = frontFace = viewport = blendFunc = attributes = hints = 0; }
};

void countDepthFunc(GLenum f)
{
    ++Calls::depthFunc;
    Calls::original.DepthFunc(f);
}
void countFrontFace(GLenum m)
{
    ++Calls::frontFace;
    Calls::original.FrontFace(m);
}
void countViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    ++Calls::viewport;
    Calls::original.Viewport(x, y, w, h);
}
void countBlendFunc(GLenum a, GLenum b, GLenum c, GLenum d)
{
    ++Calls::blendFunc;
    Calls::original.BlendFuncSeparate(a, b, c, d);
}
void countAttribute(GLuint i, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    ++Calls::attributes;
    Calls::original.VertexAttrib4f(i, x, y, z, w);
}
void countHint(GLenum target, GLenum mode)
{
    ++Calls::hints;
    Calls::original.Hint(target, mode);
}

TEST_F(GLContextTest, StateSettersSkipCallsThatMatchTheCacheExceptThoseAlwaysIssued)
{
    Calls::original = gl->getEntryPoints();
    GLEntryPoints counting = Calls::original;
    counting.DepthFunc = &countDepthFunc;
    counting.FrontFace = &countFrontFace;
    counting.Viewport = &countViewport;
    counting.BlendFuncSeparate = &countBlendFunc;
    counting.VertexAttrib4f = &countAttribute;
    counting.Hint = &countHint;
    gl->setEntryPoints(counting);
    Calls::reset();

    struct Case
    {
        const char* name;
        std::function<void()> call;
        int* counter;
        int expectedAfterTwo;
    };
    const Case cases[] = {
        {"depth test", [&] { context->setDepthTest(true, true); }, &Calls::depthFunc, 1},
        {"blending",
         [&] {
             context->setBlending(BlendingEquation::add, BlendingEquation::add, BlendingFactor::one,
                                  BlendingFactor::oneMinusSourceAlpha, BlendingFactor::one,
                                  BlendingFactor::oneMinusSourceAlpha);
         },
         &Calls::blendFunc, 1},
        {"winding order", [&] { context->setWindingOrder(WindingOrder::clockwise); }, &Calls::frontFace, 2},
        {"viewport",
         [&] {
             context->setViewport({0, 0, 8, 8});
         },
         &Calls::viewport, 2},
        {"line smoothing", [&] { context->setLineSmoothing(true, 1); }, &Calls::hints, 2},
    };
    for (const Case& c : cases)
    {
        c.call();
        c.call();
        EXPECT_EQ(*c.counter, c.expectedAfterTwo) << c.name;
    }

    // The frame-start reset writes the attribute defaults once only.
    Calls::reset();
    context->resetRenderState();
    const int first = Calls::attributes;
    const int firstHints = Calls::hints;
    EXPECT_EQ(first, gl->getMaxVertexAttributes());
    EXPECT_EQ(Calls::depthFunc, 0) << "already less-or-equal";
    context->resetRenderState();
    EXPECT_EQ(Calls::attributes, first);
    EXPECT_EQ(Calls::hints, firstHints) << "the compression hint is cached";
    gl->setEntryPoints(Calls::original);
}

TEST_F(GLContextTest, DepthAndCullingSettersLeaveTheStateTheyPromise)
{
    bool previousTest = true, previousWrite = false;
    context->setDepthTest(false, false);
    context->exchangeDepthTest(previousTest, previousWrite, true, true);
    EXPECT_FALSE(previousTest);
    EXPECT_FALSE(previousWrite);
    EXPECT_EQ(gl->getDepthFunc(), static_cast<GLenum>(GL_LEQUAL));
    EXPECT_TRUE(gl->isEnabled(GLFunctions::Capability::depthTest));

    // Clearing the depth buffer with writes off puts the mask back off.
    context->setDepthTest(true, false);
    context->clearDepthBuffer();
    EXPECT_FALSE(gl->getDepthWriteMask());
    context->clearColorAndDepthBuffers({});
    EXPECT_FALSE(gl->getDepthWriteMask());

    for (int32_t mode : {1, 7})
    {
        context->setCullingMode(mode);
        EXPECT_EQ(gl->getCullFaceMode(), static_cast<GLenum>(GL_BACK)) << mode;
    }
    context->setCullingMode(CullingMode::front);
    EXPECT_EQ(gl->getCullFaceMode(), static_cast<GLenum>(GL_FRONT));
    context->setCullingMode(CullingMode::none);
    EXPECT_FALSE(gl->isEnabled(GLFunctions::Capability::faceCulling));

    context->setWindingOrder(WindingOrder::clockwise);
    EXPECT_EQ(context->getWindingOrder(), WindingOrder::clockwise);
    context->setWindingOrder(WindingOrder::counterClockwise);
    EXPECT_EQ(context->getWindingOrder(), WindingOrder::counterClockwise);
    context->invalidateStateCache();
}

TEST_F(GLContextTest, AnOutOfRangePointSizeWarnsOnceAndIsClamped)
{
    const auto range = gl->getPointSizeRange();
    context->setPointSize(range[0]);
    EXPECT_TRUE(reports.isEmpty());
    context->setPointSize(range[1] + 100.0);
    EXPECT_FLOAT_EQ(gl->getPointSize(), range[1]);
    context->setPointSize(range[1] + 200.0);
    ASSERT_EQ(reports.size(), 1) << reports.joinIntoString("\n");
    EXPECT_EQ(reports[0], "warning |Point size " + juce::String(range[1] + 100.0, 2) + " exceed plateform limit ["
                              + juce::String(range[0], 2) + ":" + juce::String(range[1], 2) + "]");
}

// --- errors, memory and the frame-buffer pool ------------------------------------------------

TEST_F(GLContextTest, CheckErrorsAnswersTrueAndReportsDrainedErrorsOncePerWindow)
{
    const juce::String expected = "warning GraphicsContext|OpenGL errors: GL_INVALID_ENUM";
    struct Step
    {
        uint64_t frame;
        bool raise;
        int reportsAfter;
    };
    const Step steps[] = {{1000, false, 0}, {1000, true, 1}, {1200, true, 1}, {1500, true, 1}, {1501, true, 2}};
    for (const Step& step : steps)
    {
        context->beginFrame({}, step.frame);
        if (step.raise)
            gl->bindBufferUncached(0xDEAD, 0);
        EXPECT_TRUE(context->checkErrors(false));
        EXPECT_EQ(reports.size(), step.reportsAfter) << step.frame;
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR)) << "every error drained";
    }
    for (const juce::String& line : reports)
        EXPECT_EQ(line, expected);
}

TEST_F(GLContextTest, AVideoMemoryPanicReleasesPooledFrameBuffersThenReportsThrottled)
{
    auto parameters = colorTarget(16, 16);
    GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "pooled");
    ASSERT_NE(frameBuffer, nullptr);
    context->releaseManagedFrameBuffer(frameBuffer);
    ASSERT_EQ(context->getFrameBufferPool().getNumUnused(), 1u);

    EXPECT_TRUE(context->ensureFreeVideoMemory(0));
    EXPECT_EQ(context->getFrameBufferPool().getNumUnused(), 1u) << "nothing released while memory suffices";

    // The reserve alone exceeds the card: nothing fits, whatever is freed.
    configuration.minimumFreeVideoMemory.setValue(2147483648ULL, false);
    const juce::String panic = "error GraphicsContext|Requested Video Ram panic: 2147483648";
    struct Step
    {
        uint64_t frame;
        int reportsAfter;
    };
    for (const Step step : {Step{0, 1}, Step{1, 2}, Step{1000, 3}, Step{1500, 3}, Step{1501, 4}})
    {
        context->beginFrame({}, step.frame);
        EXPECT_FALSE(context->ensureFreeVideoMemory(0));
        EXPECT_EQ(reports.size(), step.reportsAfter) << step.frame;
    }
    EXPECT_EQ(context->getFrameBufferPool().getNumUnused(), 0u);
    for (const juce::String& line : reports)
        EXPECT_EQ(line, panic);
}

TEST_F(GLContextTest, PooledFrameBuffersAreReusedByEqualParametersAndAgeOut)
{
    ReusableGraphicsContextObjectManager& pool = context->getFrameBufferPool();
    auto parameters = colorTarget(8, 8);
    context->beginFrame({}, 100);
    GLFrameBuffer* first = context->createManagedFrameBuffer(*parameters, nullptr, "first");
    GLFrameBuffer* second = context->createManagedFrameBuffer(*parameters, nullptr, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    for (GLFrameBuffer* frameBuffer : {first, second})
    {
        ASSERT_TRUE(frameBuffer->bind());
        frameBuffer->unbind();
        EXPECT_EQ(frameBuffer->getLastUseFrame(), 100u);
    }
    context->releaseManagedFrameBuffer(first);
    context->releaseManagedFrameBuffer(second);
    EXPECT_GT(pool.getMemorySize(), 0);

    // Equal parameters take the first unused entry.
    context->beginFrame({}, 101);
    EXPECT_EQ(context->createManagedFrameBuffer(*parameters, nullptr, "again"), first);
    EXPECT_EQ(first->getName(), "again");
    context->releaseManagedFrameBuffer(first);
    auto other = colorTarget(4, 4);
    GLFrameBuffer* small = context->createManagedFrameBuffer(*other, nullptr, "small");
    EXPECT_NE(small, first);
    EXPECT_NE(small, second);
    context->releaseManagedFrameBuffer(small);
    ASSERT_TRUE(small->bind());
    small->unbind();

    // Unused for more than 10 frames: released at the frame after the tenth,
    // without skipping the entry that moves into a released one's place.
    const int64_t smallSize = small->getMemorySize();
    context->beginFrame({}, 110);
    EXPECT_EQ(pool.getNumUnused(), 3u);
    context->beginFrame({}, 111);
    EXPECT_EQ(pool.getNumUnused(), 1u);
    EXPECT_EQ(pool.getUnused(0), small);
    EXPECT_EQ(pool.getMemorySize(), smallSize);
    context->beginFrame({}, 112);
    EXPECT_EQ(pool.getNumUnused(), 0u);
    EXPECT_EQ(pool.getMemorySize(), 0);
}

TEST_F(GLContextTest, AFrameBufferThatCannotBeMadeIsTheDummyWithAWarning)
{
    FrameBufferParameters parameters(8, 4);
    parameters.addColorRenderTarget(RenderTargetType::cubeMap, PixelComponents::colorWithAlpha, PixelType::clamped8Bits,
                                    true, true, 0);
    GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(parameters, nullptr, "cube");
    ASSERT_NE(frameBuffer, nullptr);
    EXPECT_EQ(frameBuffer, context->getFrameBufferPool().getDummy());
    EXPECT_EQ(frameBuffer->getNumRenderTargets(), 0);
    EXPECT_FALSE(frameBuffer->bind());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("warning GLGraphicsContext::createManagedFrameBuffer|FrameBuffer creation: "))
        << reports[0];

    // Giving the dummy back changes nothing.
    context->releaseManagedFrameBuffer(frameBuffer);
    EXPECT_EQ(context->getFrameBufferPool().getNumUnused(), 0u);
    EXPECT_EQ(context->getFrameBufferPool().getNumUsed(), 0u);
}

TEST_F(GLContextTest, TheOldestUnusedFrameBufferGoesFirst)
{
    ReusableGraphicsContextObjectManager& pool = context->getFrameBufferPool();
    std::vector<GLFrameBuffer*> made;
    for (int size : {4, 5, 6})
    {
        auto parameters = colorTarget(size, size);
        made.push_back(context->createManagedFrameBuffer(*parameters, nullptr, {}));
    }
    // Last uses 3, 2, 2: the second is the first of the two oldest.
    for (auto [index, frame] : {std::pair<size_t, uint64_t>{0, 3}, {1, 2}, {2, 2}})
    {
        context->beginFrame({}, frame);
        ASSERT_TRUE(made[index]->bind());
        made[index]->unbind();
    }
    for (GLFrameBuffer* frameBuffer : made)
        context->releaseManagedFrameBuffer(frameBuffer);
    EXPECT_EQ(pool.getOldestUnusedObjectFrame(), 2);
    EXPECT_EQ(made[1]->getMemorySize(), 5 * 5 * 4);
    EXPECT_EQ(pool.releaseOldestUnusedObject(), 5 * 5 * 4);
    EXPECT_EQ(pool.getNumUnused(), 2u);
    EXPECT_EQ(pool.getUnused(0), made[0]);
    EXPECT_EQ(pool.getUnused(1), made[2]);
}

TEST_F(GLContextTest, MemoryUsageListsShadersBuffersThenTheManagers)
{
    auto parameters = colorTarget(8, 8);
    context->createManagedFrameBuffer(*parameters, nullptr, "described");
    qix::MemoryBlockDescription description("all", 0);
    context->collectMemoryUsage(&description);
    ASSERT_EQ(description.subBlocks.size(), 3);
    EXPECT_EQ(description.subBlocks[0]->identifier.getValue(), "Shader and Program");
    EXPECT_EQ(description.subBlocks[1]->identifier.getValue(), "Buffer");
    EXPECT_EQ(description.subBlocks[2]->identifier.getValue(), "Frame Buffer");
    EXPECT_EQ(description.subBlocks[2]->sizeInBytes.getValue(), 8u * 8u * 4u);
    EXPECT_EQ(description.sizeInBytes.getValue(), 8u * 8u * 4u);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
