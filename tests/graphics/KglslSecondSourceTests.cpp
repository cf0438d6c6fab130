// A fragment stage that asks for a second colour source, on a real Mesa
// context whose shader interface gives the outputs "color0" to "color3" the
// locations 0 to 3: its output is linked at location 0, index 1 instead, in
// a program of its own; the factor of the second source then reads it. Without
// the request the same output goes to render target 1 as the interface says;
// with it, a frame buffer of two colour targets draws its first alone.

#include "GLContextTestSupport.h"

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/ShaderSourceCode.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define KGLSL_SECOND_SOURCE_TYPES                                                                                      \
    "\"struct KglslSecondSourceIn { vec2 position; vec4 color; };\n"                                                   \
    "struct KglslSecondSourceVaryings { vec4 position; vec4 color; };\n"                                               \
    "struct KglslSecondSourceOutputs { vec4 color0; vec4 color1; };\n\""

class KglslSecondSourceIncludes : public qix::Object
{
    QIX_CLASS(KglslSecondSourceIncludes, Object,
              .attributes = {{"shaderIncludeKglslSecondSourceTypes", KGLSL_SECOND_SOURCE_TYPES}})
};

class KglslSecondSourceVertex : public qix::Object
{
    QIX_CLASS(KglslSecondSourceVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslSecondSourceTypes.kglsl\\\"\n"
                              "struct KglslSecondSourceVertex {\n"
                              "  KglslSecondSourceVaryings kglslMain(KglslSecondSourceIn v) {\n"
                              "    KglslSecondSourceVaryings o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "    o.color = v.color; return o; } };\n\""}})
};

// Writes the vertex colour first and a fixed colour second; asks for the
// second as the second colour source when told to.
class KglslSecondSourceFragment : public graphics::FragmentShader
{
public:
    juce::String getSecondSourceOutputName() const override { return asksSecondSource ? "color1" : juce::String(); }

    bool asksSecondSource = false;

    QIX_CLASS(KglslSecondSourceFragment, FragmentShader,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslSecondSourceTypes.kglsl\\\"\n"
                              "struct KglslSecondSourceFragment {\n"
                              "  KglslSecondSourceOutputs kglslMain(KglslSecondSourceVaryings v) {\n"
                              "    KglslSecondSourceOutputs o; o.color0 = v.color;\n"
                              "    o.color1 = vec4(0.5, 0.25, 1.0, 0.75); return o; } };\n\""}})
};

class KglslSecondSourceLibrary : public qix::Library
{
public:
    KglslSecondSourceLibrary()
    {
        declare<KglslSecondSourceIncludes>();
        declare<KglslSecondSourceVertex>();
        declare<KglslSecondSourceFragment>();
    }
    juce::String getName() const override { return "KglslSecondSourceTest"; }
};

using KglslSecondSourceColor = std::array<float, 4>;

class KglslSecondSourceTest : public graphicstest::GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(new KglslSecondSourceLibrary()); }

    // The rendering service's table: every program writes "color0" to
    // "color3" into render targets 0 to 3.
    graphics::ShaderInterface createShaderInterface() const override
    {
        graphics::ShaderInterface interface = GLContextTest::createShaderInterface();
        interface.fragmentOutputs = {{"color0", 0, {}}, {"color1", 1, {}}, {"color2", 2, {}}, {"color3", 3, {}}};
        return interface;
    }

    void TearDown() override
    {
        if (context != nullptr)
        {
            for (graphics::GLFrameBuffer* target : targets)
                context->releaseManagedFrameBuffer(target);
            if (geometry != nullptr)
            {
                context->releaseBufferArray(&geometry->arrays);
                context->releaseBuffer(geometry->buffer.get());
            }
        }
        targets.clear();
        geometry.reset();
        GLContextTest::TearDown();
    }

    // A 4 x 4 float target of one or more colour render targets, each
    // cleared to the opaque `held`.
    graphics::GLFrameBuffer* makeTarget(int renderTargets, const KglslSecondSourceColor& held)
    {
        graphics::FrameBufferParameters parameters(4, 4, 1, false);
        for (int k = 0; k < renderTargets; ++k)
            parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                            graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits,
                                            true, true, 0);
        graphics::GLFrameBuffer* target = context->createManagedFrameBuffer(parameters, nullptr, "target");
        EXPECT_NE(target, nullptr) << reports.joinIntoString("\n");
        if (target == nullptr || !target->bind())
            return nullptr;
        targets.push_back(target);
        context->resetRenderState();
        context->clearColorBuffer({held[0], held[1], held[2], held[3]});
        target->unbind();
        return target;
    }

    // The whole target in the vertex colour, through the chain, under the
    // blend state set.
    void draw(graphics::GLFrameBuffer& target, const KglslSecondSourceColor& color)
    {
        std::vector<float> values;
        addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, color);
        if (geometry == nullptr)
            geometry = std::make_unique<Geometry>(values);
        else
            geometry->setValues(values);
        ASSERT_TRUE(target.bind());
        bool changed = false;
        ASSERT_TRUE(context->bindShaderProgram(&vertex, nullptr, &fragment, nullptr, nullptr, changed))
            << reports.joinIntoString("\n");
        EXPECT_TRUE(context->drawArrays(&geometry->arrays, graphics::PrimitiveType::triangles, 0, 6));
        target.unbind();
    }

    // The first pixel of a render target.
    KglslSecondSourceColor read(graphics::GLFrameBuffer& target, int renderTarget)
    {
        std::vector<float> raw(4 * 4 * 4);
        EXPECT_TRUE(target.bind());
        gl->getEntryPoints().ReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + renderTarget));
        gl->readPixels(0, 0, 4, 4, GL_RGBA, GL_FLOAT, raw.data());
        gl->getEntryPoints().ReadBuffer(GL_COLOR_ATTACHMENT0);
        target.unbind();
        return {raw[0], raw[1], raw[2], raw[3]};
    }

    static void expectColor(const KglslSecondSourceColor& found, const KglslSecondSourceColor& expected)
    {
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(found[k], expected[k], 1e-6f) << "channel " << k;
    }

    // Source colour plus the target times the second source, alpha of the
    // source alone.
    void blendWithTheSecondSource()
    {
        context->setBlending(graphics::BlendingEquation::add, graphics::BlendingEquation::add,
                             graphics::BlendingFactor::one, graphics::BlendingFactor::source1Color,
                             graphics::BlendingFactor::one, graphics::BlendingFactor::zero);
    }

    KglslSecondSourceVertex vertex;
    KglslSecondSourceFragment fragment;
    std::vector<graphics::GLFrameBuffer*> targets;
    std::unique_ptr<Geometry> geometry;

    static constexpr KglslSecondSourceColor held{0.5f, 0.5f, 0.25f, 1.0f};
    static constexpr KglslSecondSourceColor drawn{0.125f, 0.25f, 0.5f, 0.5f};
    static constexpr KglslSecondSourceColor second{0.5f, 0.25f, 1.0f, 0.75f};
    // drawn + held · second
    static constexpr KglslSecondSourceColor blended{0.375f, 0.375f, 0.75f, 0.5f};
};

TEST_F(KglslSecondSourceTest, ASecondSourceIsLinkedAtLocationZeroIndexOneInAProgramOfItsOwn)
{
    graphics::GLFrameBuffer* target = makeTarget(1, held);
    ASSERT_NE(target, nullptr);
    struct Case
    {
        bool asks;
        GLint color0Location, color0Index, color1Location, color1Index;
    };
    const Case cases[] = {{false, 0, 0, 1, 0}, {true, 0, 0, 0, 1}};
    GLuint programs[2] = {};
    for (size_t k = 0; k < 2; ++k)
    {
        const Case& c = cases[k];
        SCOPED_TRACE(c.asks ? "asks for a second source" : "asks for none");
        fragment.asksSecondSource = c.asks;
        ASSERT_TRUE(target->bind());
        bool changed = false;
        ASSERT_TRUE(context->bindShaderProgram(&vertex, nullptr, &fragment, nullptr, nullptr, changed))
            << reports.joinIntoString("\n");
        target->unbind();
        programs[k] = gl->getCurrentProgram();
        ASSERT_NE(programs[k], 0u);
        EXPECT_EQ(gl->getFragDataLocation(programs[k], "color0"), c.color0Location);
        EXPECT_EQ(gl->getFragDataIndex(programs[k], "color0"), c.color0Index);
        EXPECT_EQ(gl->getFragDataLocation(programs[k], "color1"), c.color1Location);
        EXPECT_EQ(gl->getFragDataIndex(programs[k], "color1"), c.color1Index);
    }
    EXPECT_NE(programs[0], programs[1]) << "the same sources with and without the request";

    fragment.asksSecondSource = false;
    ASSERT_TRUE(target->bind());
    bool changed = false;
    ASSERT_TRUE(context->bindShaderProgram(&vertex, nullptr, &fragment, nullptr, nullptr, changed));
    target->unbind();
    EXPECT_EQ(gl->getCurrentProgram(), programs[0]) << "each kept and found again";
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(KglslSecondSourceTest, TheSecondSourceFactorReadsTheRequestedOutput)
{
    graphics::GLFrameBuffer* target = makeTarget(1, held);
    ASSERT_NE(target, nullptr);
    fragment.asksSecondSource = true;
    blendWithTheSecondSource();
    draw(*target, drawn);
    context->disableBlending();
    expectColor(read(*target, 0), blended);
    EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(KglslSecondSourceTest, WithoutTheRequestColor1GoesToRenderTargetOne)
{
    graphics::GLFrameBuffer* target = makeTarget(2, held);
    ASSERT_NE(target, nullptr);
    fragment.asksSecondSource = false;
    context->disableBlending();
    draw(*target, drawn);
    expectColor(read(*target, 0), drawn);
    expectColor(read(*target, 1), second);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// Dual-source blending feeds one draw buffer: a frame buffer told to draw
// its first target alone blends it, keeps the second, and raises no error;
// told again, it draws both.
TEST_F(KglslSecondSourceTest, ATwoTargetFrameBufferDrawsItsFirstAloneUnderASecondSource)
{
    graphics::GLFrameBuffer* target = makeTarget(2, held);
    ASSERT_NE(target, nullptr);
    while (gl->getEntryPoints().GetError() != GL_NO_ERROR)
        ;
    fragment.asksSecondSource = true;
    target->drawFirstRenderTargetOnly(true);
    blendWithTheSecondSource();
    draw(*target, drawn);
    context->disableBlending();
    target->drawFirstRenderTargetOnly(false);
    EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectColor(read(*target, 0), blended);
    expectColor(read(*target, 1), held);

    fragment.asksSecondSource = false;
    draw(*target, drawn);
    expectColor(read(*target, 1), second);
    EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
