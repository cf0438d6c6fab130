// The concrete renderer on a real Mesa context: its draw cycle through the
// blending techniques, the matrices and counters each draw call writes into
// the uniform block, its stacks of render states, lights, captures and
// matrix queries, and the draw whose blending mode has no technique.

#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Node/Light.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLBufferManager.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/TransformFeedback.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Color.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ConcreteGraphicsRenderer;

// A colour shader that says it writes the fragment depth itself.
class ConcreteRendererDepthWriter : public kavel::UniformFragmentColorShader
{
    QIX_CLASS(ConcreteRendererDepthWriter, UniformFragmentColorShader, .attributes = {{"customFragDepth", "True"}})
};

class ConcreteRendererLibrary : public qix::Library
{
public:
    ConcreteRendererLibrary() { declare<ConcreteRendererDepthWriter>(); }
    juce::String getName() const override { return "ConcreteRendererTests"; }
};

class ConcreteRendererOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new ConcreteRendererLibrary(); }

    // One quad over the whole target in a uniform-colour draw with the mode
    // on the stack (none: the empty stack).
    void drawQuad(const glm::vec4& color, int mode = -1)
    {
        if (mode >= 0)
            renderer->pushBlendingMode(mode);
        ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(color), nullptr));
        renderer->drawQuad();
        renderer->endDraw();
        if (mode >= 0)
            renderer->popBlendingMode();
    }

    static bool near(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-7f)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::abs(a[c][r] - b[c][r]) > tolerance)
                    return false;
        return true;
    }
};

// The renderer reports GraphicsRenderer's class, and starts with the default
// window matrix, the identity model and a resolution it takes at each draw.
TEST_F(ConcreteRendererOnMesa, ItReportsTheInterfacesClassAndDrawsTheQuadOverTheWholeTarget)
{
    EXPECT_EQ(renderer->getClass(), kavel::GraphicsRenderer::getStaticClass());
    EXPECT_EQ(renderer->getGraphicsContext(), context.get());
    EXPECT_EQ(renderer->getStandardResources(), &resources());
    EXPECT_FALSE(renderer->isDrawing());
    EXPECT_TRUE(near(renderer->getWindowMatrix(), ConcreteGraphicsRenderer::getDefaultWindowMatrix()));
    EXPECT_TRUE(near(renderer->getModelMatrix(), glm::mat4(1.0f)));

    drawQuad({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_FALSE(renderer->isDrawing());
    EXPECT_TRUE(serviceReports.isEmpty()) << serviceReports.joinIntoString("\n");
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    EXPECT_EQ(renderer->getTargetResolution(), glm::ivec2(width, height));
    // The first draw call sees the default window matrix and the identity.
    EXPECT_TRUE(near(renderer->getGlobals().window.getMatrix(), ConcreteGraphicsRenderer::getDefaultWindowMatrix()));
    EXPECT_TRUE(near(renderer->getGlobals().model.getMatrix(), glm::mat4(1.0f)));
    const auto pixels = readPixels();
    for (const renderertest::Rgba& p : pixels)
        ASSERT_EQ(p, (renderertest::Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(serviceReports.isEmpty()) << serviceReports.joinIntoString("\n");
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// With nothing pushed the mode is replace: a translucent draw takes the
// place of what was there, stored premultiplied; under normal it blends.
TEST_F(ConcreteRendererOnMesa, AnEmptyStackReplacesAndNormalBlends)
{
    struct Case
    {
        const char* name;
        int mode;
        renderertest::Rgba expected;
    };
    // Half-transparent blue over opaque red.
    const Case cases[] = {
        {"empty stack", -1, {0, 0, 128, 128}},
        {"replace", kavel::BlendingMode::replace, {0, 0, 128, 128}},
        {"normal", kavel::BlendingMode::normal, {128, 0, 128, 255}},
    };
    for (const Case& c : cases)
    {
        clear(1.0f, 0.0f, 0.0f, 1.0f);
        drawQuad({0.0f, 0.0f, 1.0f, 0.5f}, c.mode);
        const renderertest::Rgba p = at(readPixels(), 10, 10);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p[static_cast<size_t>(k)], c.expected[static_cast<size_t>(k)], 1) << c.name << " channel " << k;
    }
}

// Each advanceDrawDepth moves the following draws by -2.5e-5 in z before the
// window matrix; clearHelpers brings them back.
TEST_F(ConcreteRendererOnMesa, DrawDepthOffsetsTheWindowMatrixUntilTheHelpersAreCleared)
{
    const glm::mat4& window = ConcreteGraphicsRenderer::getDefaultWindowMatrix();
    for (int k = 0; k < 3; ++k)
        renderer->advanceDrawDepth();
    EXPECT_EQ(renderer->getDrawDepth(), 3u);
    drawQuad(glm::vec4(1.0f));
    const glm::mat4 expected = window * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -7.5e-5f));
    EXPECT_TRUE(near(renderer->getGlobals().window.getMatrix(), expected, 1e-9f));
    EXPECT_FALSE(near(renderer->getGlobals().window.getMatrix(), window, 1e-9f));
    // The stack itself is left alone.
    EXPECT_TRUE(near(renderer->getWindowMatrix(), window));

    renderer->clearHelpers();
    EXPECT_EQ(renderer->getDrawDepth(), 0u);
    drawQuad(glm::vec4(1.0f));
    EXPECT_TRUE(near(renderer->getGlobals().window.getMatrix(), window, 1e-9f));
}

// Only the outermost group reaches the uniform block.
TEST_F(ConcreteRendererOnMesa, NestedGroupsKeepTheOutermostUntilItEnds)
{
    const auto& globals = renderer->getGlobals();
    renderer->beginGroup(2, 5);
    renderer->beginGroup(0, 3);
    EXPECT_EQ(globals.currentGroup.getValue(), 2);
    EXPECT_EQ(globals.numGroups.getValue(), 5);
    renderer->endGroup();
    EXPECT_EQ(globals.currentGroup.getValue(), 2);
    EXPECT_EQ(globals.numGroups.getValue(), 5);
    renderer->endGroup();
    EXPECT_EQ(globals.currentGroup.getValue(), 0);
    EXPECT_EQ(globals.numGroups.getValue(), 0);
}

// With no light pushed, the default light along a fixed world direction seen
// from the view, of unit length; otherwise exactly the stack.
TEST_F(ConcreteRendererOnMesa, TheDefaultLightStandsInOnlyForAnEmptyStack)
{
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.0f, 1.0f, 0.0f));
    renderer->setCamera(glm::mat4(1.0f), view, nullptr);
    std::vector<kavel::LightShader*> lights;
    renderer->getLightShaders(true, lights);
    ASSERT_EQ(lights.size(), 1u);
    auto* light = dynamic_cast<kavel::DefaultLightShader*>(lights[0]);
    ASSERT_NE(light, nullptr);
    const glm::vec3 direction = light->direction.getVector();
    EXPECT_NEAR(glm::length(direction), 1.0f, 1e-6f);
    const glm::vec3 expected = glm::normalize(glm::vec3(view * glm::vec4(-0.2f, -0.3f, -0.4f, 0.0f)));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(direction[k], expected[k], 1e-6f);

    renderer->getLightShaders(false, lights);
    EXPECT_TRUE(lights.empty());

    kavel::DefaultLightShader first, second;
    renderer->pushLightShaders({&first, &second});
    for (const bool useDefault : {true, false})
    {
        renderer->getLightShaders(useDefault, lights);
        EXPECT_EQ(lights, (std::vector<kavel::LightShader*>{&first, &second}));
    }
    renderer->popLightShaders(2);
    renderer->getLightShaders(false, lights);
    EXPECT_TRUE(lights.empty());
}

// The previous depth test and write come back exactly, whatever they were.
TEST_F(ConcreteRendererOnMesa, DepthStatesComeBackExactly)
{
    for (const bool test : {false, true})
        for (const bool write : {false, true})
        {
            context->setDepthTest(test, write);
            renderer->pushDepthState(!test, !write);
            renderer->pushDepthState(false, false);
            bool seenTest = test, seenWrite = write;
            context->exchangeDepthTest(seenTest, seenWrite, false, false);
            EXPECT_FALSE(seenTest);
            EXPECT_FALSE(seenWrite);
            renderer->popDepthState();
            context->exchangeDepthTest(seenTest, seenWrite, !test, !write);
            EXPECT_EQ(seenTest, !test);
            EXPECT_EQ(seenWrite, !write);
            renderer->popDepthState();
            context->exchangeDepthTest(seenTest, seenWrite, test, write);
            EXPECT_EQ(seenTest, test) << test << write;
            EXPECT_EQ(seenWrite, write) << test << write;
        }
}

// The clip positions of the vertices drawn while it is on top of the
// renderer's capture stack, four floats each, room for `capacity` vertices.
struct ConcreteRendererCapture
{
    qix::BufferArray arrays;
    qix::Ref<qix::Float32Buffer> buffer{new qix::Float32Buffer()};
    graphics::TransformFeedback feedback;

    explicit ConcreteRendererCapture(int capacity)
    {
        qix::BufferLayout position(4, qix::BufferComponentType::float32, 0, 0);
        position.setName("position", false);
        arrays.addBuffer(position, true);
        buffer->resize(static_cast<uint64_t>(4 * capacity), false);
        buffer->changed();
        EXPECT_TRUE(arrays.setBuffer(buffer.get()));
        feedback.bufferArray.set(&arrays, false);
    }
};

// Two nested captures: the inner one pauses the outer one, which stays
// paused after the inner one ends until a draw binds another program (a
// capture resumes only under the program it began with); each holds exactly
// the vertices drawn while it was capturing, and counts them.
TEST_F(ConcreteRendererOnMesa, NestedCapturesPauseTheOuterUntilAnotherProgramIsBound)
{
    // Two points, with the texture coordinates the vertex stage reads.
    qix::BufferArray points;
    for (const auto& [name, components] : {std::pair<const char*, uint64_t>{"position", 3}, {"texCoord", 2}})
    {
        qix::BufferLayout layout(components, qix::BufferComponentType::float32, 0, 0);
        layout.setName(name, false);
        points.addBuffer(layout, true);
    }
    qix::Ref<qix::Float32Buffer> pointValues(new qix::Float32Buffer());
    const float values[] = {0.25f, 0.25f, 0.0f, 0.0f, 0.0f, 0.75f, 0.5f, 0.0f, 1.0f, 1.0f};
    pointValues->resize(std::size(values), false);
    std::copy(std::begin(values), std::end(values), pointValues->getData());
    pointValues->changed();
    ASSERT_TRUE(points.setBuffer(pointValues.get()));

    ConcreteRendererCapture outer(8), inner(8);
    // Where the points of a draw shifted right by `shift` land in clip space.
    const auto clipPositions = [](float shift) {
        const glm::mat4 window =
            ConcreteGraphicsRenderer::getDefaultWindowMatrix() * glm::translate(glm::mat4(1.0f), {shift, 0.0f, 0.0f});
        return std::vector<glm::vec4>{window * glm::vec4(0.25f, 0.25f, 0.0f, 1.0f),
                                      window * glm::vec4(0.75f, 0.5f, 0.0f, 1.0f)};
    };
    kavel::HomogeneousVertexModifier unchanged;
    // The two points in one draw, shifted right; with the modifier, the
    // draw binds another program that places them alike.
    const auto drawPoints = [&](float shift, bool otherProgram) {
        renderer->pushWindowMatrix(glm::translate(glm::mat4(1.0f), {shift, 0.0f, 0.0f}));
        if (otherProgram)
            renderer->pushVertexModifier(unchanged);
        ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
        renderer->drawArrays(points, graphics::PrimitiveType::points, 0, 2, 1);
        renderer->endDraw();
        if (otherProgram)
            renderer->popVertexModifier();
        renderer->popWindowMatrix();
    };

    ASSERT_TRUE(renderer->pushTransformFeedback(outer.feedback, graphics::GeometryType::points));
    drawPoints(0.0f, false);
    // Not inside an open draw.
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_FALSE(renderer->pushTransformFeedback(inner.feedback, graphics::GeometryType::points));
    renderer->endDraw();
    // The inner capture draws with a program of its own, as a nested
    // pre-rendered geometry under its vertex modifiers does.
    ASSERT_TRUE(renderer->pushTransformFeedback(inner.feedback, graphics::GeometryType::points));
    drawPoints(0.125f, true);
    renderer->popTransformFeedback();
    // The inner capture's program again: the outer capture stays paused.
    drawPoints(0.25f, true);
    // The outer capture's program: it captures again.
    drawPoints(0.375f, false);
    drawPoints(0.5f, false);
    renderer->popTransformFeedback();

    const auto readBack = [&](ConcreteRendererCapture& capture, int vertices) {
        std::vector<glm::vec4> positions(static_cast<size_t>(vertices));
        auto gpu = context->getBufferManager().getBuffer(capture.buffer.get(), "<TransformFeedback>",
                                                         graphics::BufferType::transformFeedback,
                                                         graphics::BufferUsage::dynamicCopy);
        if (gpu == nullptr)
        {
            ADD_FAILURE() << "no buffer on the card";
            return positions;
        }
        const auto bytes = static_cast<GLsizeiptr>(positions.size() * sizeof(glm::vec4));
        gl->bindBuffer(GL_COPY_READ_BUFFER, gpu->getGLName());
        if (const void* mapped = gl->mapBufferRange(GL_COPY_READ_BUFFER, 0, bytes, GL_MAP_READ_BIT))
        {
            std::memcpy(positions.data(), mapped, static_cast<size_t>(bytes));
            gl->unmapBuffer(GL_COPY_READ_BUFFER);
        }
        else
            ADD_FAILURE() << "not mapped";
        gl->bindBuffer(GL_COPY_READ_BUFFER, 0);
        return positions;
    };
    const auto expectCaptured = [&](const char* name, ConcreteRendererCapture& capture,
                                    const std::vector<float>& shifts) {
        uint64_t generated = 0, written = 0;
        ASSERT_TRUE(context->getTransformFeedbackPrimitiveCounts(&capture.feedback, generated, written)) << name;
        EXPECT_EQ(written, 2 * shifts.size()) << name;
        const std::vector<glm::vec4> captured = readBack(capture, static_cast<int>(2 * shifts.size()));
        for (size_t draw = 0; draw < shifts.size(); ++draw)
        {
            const std::vector<glm::vec4> expected = clipPositions(shifts[draw]);
            for (size_t v = 0; v < 2; ++v)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(captured[2 * draw + v][k], expected[v][k], 1e-6f)
                        << name << ": draw " << draw << ", vertex " << v << ", component " << k;
        }
    };
    expectCaptured("inner", inner, {0.125f});
    expectCaptured("outer", outer, {0.0f, 0.375f, 0.5f});

    // A capture draws nothing into the target.
    EXPECT_EQ(countLit(readPixels()), 0);
    EXPECT_TRUE(serviceReports.isEmpty()) << serviceReports.joinIntoString("\n");
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    context->releaseBufferArray(&points);
    context->releaseBuffer(pointValues.get());
    context->releaseBuffer(outer.buffer.get());
    context->releaseBuffer(inner.buffer.get());
}

// No instance: the count reaches the uniform block, the chain is bound, and
// nothing is drawn.
TEST_F(ConcreteRendererOnMesa, ADrawOfNoInstanceBindsTheChainAndDrawsNothing)
{
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    renderer->drawQuad();
    gl->useProgram(0);
    context->invalidateStateCache();
    kavel::BufferArrayGeometry& quad = resources().grid1Geometry;
    ASSERT_GT(quad.getPrimitives().size(), 0);
    clear();
    renderer->drawElements(quad.getBufferArray(), graphics::PrimitiveType::triangleStrip,
                           quad.getPrimitives()[0]->indexBuffer, 0);
    EXPECT_EQ(renderer->getGlobals().numRenderingInstances.getValue(), 0);
    GLint bound = 0;
    gl->getIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_NE(bound, 0);
    renderer->drawArrays(quad.getBufferArray(), graphics::PrimitiveType::triangleStrip, 0, 4, 0);
    renderer->endDraw();
    EXPECT_EQ(countLit(readPixels()), 0);

    // Two instances draw and count two.
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    renderer->drawArrays(quad.getBufferArray(), graphics::PrimitiveType::triangleStrip, 0, 4, 2);
    EXPECT_EQ(renderer->getGlobals().numRenderingInstances.getValue(), 2);
    renderer->endDraw();
    EXPECT_EQ(countLit(readPixels()), width * height);
}

// Model to window: the window stack relative to the default, and inside a
// camera also projection, view and model.
TEST_F(ConcreteRendererOnMesa, ModelToWindowFollowsTheCamera)
{
    const glm::mat4 window = glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.5f, 0.0f));
    const glm::mat4 projection = glm::perspective(1.0f, 1.5f, 0.1f, 10.0f);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f));
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    renderer->pushWindowMatrix(window);
    renderer->pushModelMatrix(model);
    renderer->setCamera(projection, view, nullptr);
    EXPECT_EQ(renderer->getCamera(), nullptr);
    const glm::mat4 relative = ConcreteGraphicsRenderer::getInverseDefaultWindowMatrix()
                               * ConcreteGraphicsRenderer::getDefaultWindowMatrix() * window;
    EXPECT_FALSE(renderer->isInsideCamera());
    EXPECT_TRUE(near(renderer->getModelToWindowMatrix(), relative, 1e-6f));
    renderer->enterCamera();
    EXPECT_TRUE(renderer->isInsideCamera());
    EXPECT_TRUE(near(renderer->getModelToWindowMatrix(), relative * projection * view * model, 1e-5f));
    renderer->leaveCamera();
    EXPECT_TRUE(near(renderer->getModelToWindowMatrix(), relative, 1e-6f));
    renderer->popModelMatrix();
    renderer->popWindowMatrix();
    EXPECT_TRUE(near(renderer->getModelToWindowMatrix(), glm::mat4(1.0f), 1e-7f));
}

TEST_F(ConcreteRendererOnMesa, FlippingTheFrontFaceTurnsTheWindingOrder)
{
    context->setWindingOrder(0);
    EXPECT_FALSE(renderer->isFrontFaceClockwise());
    renderer->flipFrontFace();
    EXPECT_EQ(context->getWindingOrder(), 1);
    EXPECT_TRUE(renderer->isFrontFaceClockwise());
    renderer->flipFrontFace();
    EXPECT_EQ(context->getWindingOrder(), 0);
}

// Into a frame-buffer renderer of one depth target, only a colour shader
// that writes the depth itself is run; any other becomes opaque white. A
// colour target keeps every shader.
TEST_F(ConcreteRendererOnMesa, ADepthOnlyTargetKeepsOnlyAShaderWritingTheDepth)
{
    kavel::FrameBufferRenderer depthOnly;
    depthOnly.parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                              graphics::DepthPixelType::clamped24Bits, true, 0);
    kavel::FrameBufferRenderer colored;
    colored.parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                            graphics::PixelComponents::colorWithAlpha,
                                            graphics::PixelType::clamped8Bits, true, true, 0);
    ConcreteRendererDepthWriter writer;
    kavel::UniformFragmentColorShader plain;
    plain.color.setValue(0.2, 0.4, 0.6, 0.5);
    struct Case
    {
        const char* name;
        kavel::FrameBufferRenderer* target;
        kavel::FragmentColorShader* shader;
        bool kept;
    };
    const Case cases[] = {{"depth, writer", &depthOnly, &writer, true},
                          {"depth, plain", &depthOnly, &plain, false},
                          {"colour, plain", &colored, &plain, true},
                          {"none, plain", nullptr, &plain, true}};
    kavel::BlendingModeTechnique* replace = resources().getBlendingModeTechnique(kavel::BlendingMode::replace);
    ASSERT_NE(replace, nullptr);
    for (const Case& c : cases)
    {
        renderer->setFrameBufferRenderer(c.target);
        ASSERT_TRUE(renderer->beginDraw(*c.shader, nullptr)) << c.name;
        kavel::FragmentColorShader* used = replace->getBlendFragmentShader()->colorShader.get();
        if (c.kept)
            EXPECT_EQ(used, c.shader) << c.name;
        else
        {
            ASSERT_EQ(used, &resources().uniformColorShader) << c.name;
            EXPECT_TRUE(resources().uniformColorShader.color.equals(qix::ColorWithAlpha(1.0, 1.0, 1.0, 1.0))) << c.name;
        }
        renderer->endDraw();
        EXPECT_EQ(replace->getBlendFragmentShader()->colorShader.get(), nullptr) << c.name;
    }
    renderer->setFrameBufferRenderer(nullptr);
}

// A mode without technique (passThrough, which a document can put on a
// layer renderer) opens no draw: false, one warning per mode, nothing drawn,
// and the calls of that draw do nothing.
TEST_F(ConcreteRendererOnMesa, AModeWithoutTechniqueDrawsNothingAndWarnsOnce)
{
    clear(0.0f, 0.0f, 1.0f, 1.0f);
    renderer->pushBlendingMode(kavel::BlendingMode::passThrough);
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_FALSE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
        EXPECT_FALSE(renderer->isDrawing());
        renderer->drawQuad();
        renderer->drawDisc(glm::vec3(0.5f, 0.5f, 0.0f), 0.5f);
        renderer->endDraw();
    }
    renderer->popBlendingMode();
    EXPECT_EQ(serviceReports, juce::StringArray({"warning |No blending technique for mode passThrough"}));
    for (const renderertest::Rgba& p : readPixels())
        ASSERT_EQ(p, (renderertest::Rgba{0, 0, 255, 255}));

    // A value past the modes is named by its number, once as well.
    renderer->pushBlendingMode(99);
    EXPECT_FALSE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_FALSE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    renderer->popBlendingMode();
    EXPECT_EQ(serviceReports.size(), 2);
    EXPECT_EQ(serviceReports[1], "warning |No blending technique for mode 99");

    // The next draw with a technique draws as ever.
    drawQuad({1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(at(readPixels(), 5, 5), (renderertest::Rgba{255, 0, 0, 255}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
