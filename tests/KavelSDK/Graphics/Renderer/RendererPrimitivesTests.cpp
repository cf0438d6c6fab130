// The concrete renderer's ready-made shapes, colour draws and full-target
// pass, drawn on a real Mesa context and read back.

#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/PixelEncoder/EncoderVertexToFragmentAttributes.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/values/Color.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The target coordinates the full-target pass hands to its fragments, as
// red and green.
class RendererFullScreenProbe : public graphics::FragmentShader
{
    QIX_CLASS(RendererFullScreenProbe, FragmentShader, .attributes = {{"shaderSourceCode", R"("
#include \"EncoderVertexToFragmentAttributes.kglsl\"
#include \"ColorFragmentOutputAttributes.kglsl\"
struct RendererFullScreenProbe
{
    ColorFragmentOutputAttributes kglslMain(EncoderVertexToFragmentAttributes v)
    {
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(v.texCoord, 0.0, 1.0);
        return o;
    }
};
")"}})
};

class RendererPrimitivesLibrary : public qix::Library
{
public:
    RendererPrimitivesLibrary() { declare<RendererFullScreenProbe>(); }
    juce::String getName() const override { return "RendererPrimitivesTests"; }
};

// Notes the array draws and blending modes that pass through it.
class RecordingConcreteRenderer : public kavel::ConcreteGraphicsRenderer
{
public:
    using ConcreteGraphicsRenderer::ConcreteGraphicsRenderer;

    void drawArrays(qix::BufferArray& arrays, int32_t primitiveType, int firstVertex, int vertexCount,
                    int instanceCount) override
    {
        calls.add("arrays " + juce::String(primitiveType) + " " + juce::String(firstVertex) + " "
                  + juce::String(vertexCount) + " " + juce::String(instanceCount));
        ConcreteGraphicsRenderer::drawArrays(arrays, primitiveType, firstVertex, vertexCount, instanceCount);
    }
    void pushBlendingMode(int32_t mode) override
    {
        calls.add("push " + juce::String(mode));
        ConcreteGraphicsRenderer::pushBlendingMode(mode);
    }
    void popBlendingMode() override
    {
        calls.add("pop");
        ConcreteGraphicsRenderer::popBlendingMode();
    }

    juce::StringArray calls;
};

class RendererPrimitivesOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new RendererPrimitivesLibrary(); }

    void SetUp() override
    {
        ConcreteRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        recording = qix::Ref<RecordingConcreteRenderer>(new RecordingConcreteRenderer(*context));
    }

    void TearDown() override
    {
        recording = {};
        ConcreteRendererTest::TearDown();
    }

    // Opens a white draw on the recording renderer.
    void beginWhite() { ASSERT_TRUE(recording->beginUniformColorDraw(glm::vec4(1.0f))); }

    static float pointSize(graphics::GLFunctions& functions) { return functions.getPointSize(); }

    qix::Ref<RecordingConcreteRenderer> recording;
};

// A size that is not positive draws a 1-pixel point; the size is 1 after
// every point.
TEST_F(RendererPrimitivesOnMesa, PointsTakeTheirSizeAndLeaveItAtOne)
{
    struct Case
    {
        float size;
        int pixels;
    };
    const Case cases[] = {{0.0f, 1}, {-2.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {3.0f, 9}};
    for (const Case& c : cases)
    {
        clear();
        beginWhite();
        recording->drawPoint(glm::vec3(10.5f / width, 20.5f / height, 0.0f), c.size);
        recording->endColorDraw();
        const auto pixels = readPixels();
        EXPECT_EQ(countLit(pixels), c.pixels) << c.size;
        EXPECT_EQ(at(pixels, 10, 20), (renderertest::Rgba{255, 255, 255, 255})) << c.size;
        EXPECT_EQ(pointSize(*gl), 1.0f) << c.size;
    }
}

// The arc line is drawn as one strip of as many of its 360 vertices as the
// angle covers, at most all of them; nothing for a start after the end or
// two zero axes.
TEST_F(RendererPrimitivesOnMesa, ArcsDrawTheirShareOfTheArcLine)
{
    struct Case
    {
        const char* name;
        glm::vec3 u, v;
        float start, end;
        juce::StringArray calls;
    };
    const glm::vec3 x(0.4f, 0.0f, 0.0f), y(0.0f, 0.4f, 0.0f), zero(0.0f);
    const float pi = glm::pi<float>();
    const Case cases[] = {
        {"full turn", x, y, 0.0f, 2.0f * pi, {"arrays 3 0 360 1"}},
        {"half turn", x, y, 1.0f, 1.0f + pi, {"arrays 3 0 180 1"}},
        {"many turns", x, y, 0.0f, 100.0f * pi, {"arrays 3 0 360 1"}},
        {"start after end", x, y, 1.0f, 0.5f, {}},
        {"not a number", x, y, 0.0f, std::numeric_limits<float>::quiet_NaN(), {}},
        {"zero axes", zero, zero, 0.0f, 2.0f * pi, {}},
        {"one zero axis", x, zero, 0.0f, pi, {"arrays 3 0 180 1"}},
    };
    for (const Case& c : cases)
    {
        beginWhite();
        recording->calls.clear();
        recording->drawArc(glm::vec3(0.5f, 0.5f, 0.0f), c.u, c.v, c.start, c.end);
        EXPECT_EQ(recording->calls, c.calls) << c.name;
        recording->endColorDraw();
    }

    // The full turn lies on the circle of radius 0.4 around the centre.
    clear();
    beginWhite();
    recording->drawArc(glm::vec3(0.5f, 0.5f, 0.0f), x, y, 0.0f, 2.0f * pi);
    recording->endColorDraw();
    const auto pixels = readPixels();
    EXPECT_GT(countLit(pixels), 100);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            if (at(pixels, px, py)[3] != 0)
            {
                const float distance = glm::length(glm::vec2(px + 0.5f, py + 0.5f) - glm::vec2(32.0f));
                EXPECT_NEAR(distance, 0.4f * width, 1.5f) << px << "," << py;
            }
}

// The triangle (0, 1), (1, 0), (0, 0) of the frame covers the top-left half
// of the target; a zero edge draws nothing.
TEST_F(RendererPrimitivesOnMesa, TheTriangleCoversItsCornerAndNothingForAZeroEdge)
{
    beginWhite();
    recording->drawTriangle(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    recording->endColorDraw();
    const auto pixels = readPixels();
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const float sum = px + py + 1.0f;
            if (sum < width - 1.0f)
            {
                ASSERT_EQ(at(pixels, px, py)[3], 255) << px << "," << py;
            }
            else if (sum > width + 1.0f)
            {
                ASSERT_EQ(at(pixels, px, py)[3], 0) << px << "," << py;
            }
        }

    clear();
    beginWhite();
    recording->drawTriangle(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    recording->drawTriangle(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f));
    recording->endColorDraw();
    EXPECT_EQ(countLit(readPixels()), 0);
}

// A disc of radius 0.5 around the centre fills the inscribed circle.
TEST_F(RendererPrimitivesOnMesa, TheDiscHasItsRadius)
{
    beginWhite();
    recording->drawDisc(glm::vec3(0.5f, 0.5f, 0.0f), 0.5f);
    recording->endColorDraw();
    const auto pixels = readPixels();
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const float distance = glm::length(glm::vec2(px + 0.5f, py + 0.5f) - glm::vec2(32.0f)) / width;
            if (distance < 0.48f)
            {
                ASSERT_EQ(at(pixels, px, py)[3], 255) << px << "," << py;
            }
            else if (distance > 0.52f)
            {
                ASSERT_EQ(at(pixels, px, py)[3], 0) << px << "," << py;
            }
        }
}

// The colour draws: black (the colour not set) draws white, red opaque red,
// with normal pushed from the beginning to the end of the draw.
TEST_F(RendererPrimitivesOnMesa, ColourDrawsPushNormalAndDrawOpaque)
{
    struct Case
    {
        qix::Color color;
        renderertest::Rgba expected;
    };
    const Case cases[] = {{qix::Color(0.0, 0.0, 0.0), {255, 255, 255, 255}},
                          {qix::Color(1.0, 0.0, 0.0), {255, 0, 0, 255}},
                          {qix::Color(0.0, 0.0, 1.0), {0, 0, 255, 255}}};
    for (const Case& c : cases)
    {
        clear(0.0f, 1.0f, 0.0f, 0.5f);
        recording->calls.clear();
        ASSERT_TRUE(recording->beginColorDraw(c.color));
        EXPECT_EQ(recording->calls, juce::StringArray({"push 2"}));
        EXPECT_TRUE(recording->isDrawing());
        recording->drawQuad();
        recording->endColorDraw();
        EXPECT_FALSE(recording->isDrawing());
        EXPECT_EQ(recording->calls, juce::StringArray({"push 2", "pop"}));
        EXPECT_EQ(at(readPixels(), 7, 9), c.expected);
    }
}

// A colour draw that cannot begin leaves the blending stack as it was.
TEST_F(RendererPrimitivesOnMesa, AColourDrawThatCannotBeginPopsItsMode)
{
    kavel::GraphicsStandardResources* held = rendering->service.standardResources.take();
    {
        const qix::Ref<RecordingConcreteRenderer> bare(new RecordingConcreteRenderer(*context));
        EXPECT_EQ(bare->getStandardResources(), nullptr);
        EXPECT_FALSE(bare->beginUniformColorDraw(glm::vec4(1.0f)));
        EXPECT_FALSE(bare->isDrawing());
        const juce::StringArray balanced = bare->calls;
        EXPECT_TRUE(balanced.isEmpty() || balanced == juce::StringArray({"push 2", "pop"}))
            << balanced.joinIntoString(",");
        bare->drawQuad();
        RendererFullScreenProbe probe;
        bare->drawFullScreen(probe);
    }
    rendering->service.standardResources.set(held, false);
    EXPECT_EQ(countLit(readPixels()), 0);
}

// The full-target pass needs no open draw and ignores the matrices: its
// fragments see target coordinates from the top left.
TEST_F(RendererPrimitivesOnMesa, TheFullScreenPassCoversTheTargetOutsideADraw)
{
    RendererFullScreenProbe probe;
    recording->pushWindowMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(0.25f)));
    recording->drawFullScreen(probe);
    recording->popWindowMatrix();
    EXPECT_FALSE(recording->isDrawing());
    EXPECT_EQ(recording->getGlobals().numRenderingInstances.getValue(), 1);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    const auto pixels = readPixels();
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const renderertest::Rgba p = at(pixels, px, py);
            ASSERT_NEAR(p[0], (px + 0.5f) / width * 255.0f, 1.0f) << px << "," << py;
            ASSERT_NEAR(p[1], (py + 0.5f) / height * 255.0f, 1.0f) << px << "," << py;
            ASSERT_EQ(p[3], 255);
        }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
