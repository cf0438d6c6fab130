// The techniques on a real Mesa context with the GL context's own frame
// buffers: the blend state each kind sets (and skips when the state cache
// holds it), the native formulas against fixed-function blending on 32-bit
// float targets, the dissolve pattern, and the shader technique's copy of
// the target: made per target parameters, blitted at begin, bound until end,
// dropped by release, and never read for a window or when it cannot be made.

#include "KavelSDK/Graphics/BlendingMode/BlendingTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode/Technique/BlendingModeTechniques.h>

#include <graphics/FrameBuffer.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>

#include <glm/vec4.hpp>

#include <functional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// target + source, alpha included: a target read twice or a fragment that
// saw another of its draw shows in the sum.
class BlendTechniqueTestSumTechnique : public kavel::ShaderBlendingModeTechnique
{
    QIX_CLASS(BlendTechniqueTestSumTechnique, ShaderBlendingModeTechnique,
              .attributes = {{"shaderSourceCode", "\"#include \\\"BlendingModeTechnique.kglsl\\\"\n"
                                                  "struct BlendTechniqueTestSumTechnique : BlendingModeTechnique {\n"
                                                  "  vec3 computeColor(vec3 a, float b, vec3 c, float d) {\n"
                                                  "    return vec3(0.0); }\n"
                                                  "  vec4 compute(vec2 p, vec4 target, vec4 source) {\n"
                                                  "    return target + source; } };\n\""}})
};

// Writes a technique's compute of two uniform premultiplied colours.
class BlendTechniqueTestFormulaStage : public qix::Object
{
public:
    graphics::Vector4d source;
    graphics::Vector4d target;
    qix::WeakPointer<kavel::BlendingModeTechnique> technique;

    QIX_CLASS(BlendTechniqueTestFormulaStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"VertexToFragmentAttributes.kglsl\\\"\n"
                              "#include \\\"BlendingModeTechnique.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct BlendTechniqueTestFormulaStage { vec4 source; vec4 target;\n"
                              "  BlendingModeTechnique technique;\n"
                              "  ColorFragmentOutputAttributes kglslMain(VertexToFragmentAttributes v) {\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    o.color0 = technique.compute(v.position.xy / v.position.w, target, source);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(source)}, {QIX_MEMBER(target)}, {QIX_MEMBER(technique)}})
};

class BlendTechniqueTestLibrary : public qix::Library
{
public:
    BlendTechniqueTestLibrary()
    {
        declare<BlendTechniqueTestSumTechnique>();
        declare<BlendTechniqueTestFormulaStage>();
    }
    juce::String getName() const override { return "BlendTechniqueTest"; }
};

// A target without storage of its own: its parameters and render-target
// buffers are whatever the test gives; it counts the blits asked of it.
class BlendTechniqueTestTarget : public graphics::FrameBuffer
{
public:
    explicit BlendTechniqueTestTarget(graphics::FrameBufferParameters& wanted) { wanted.copyTo(parameters); }

    bool bind() override { return false; }
    void unbind() override {}
    const graphics::FrameBufferParameters& getParameters() const override { return parameters; }
    int getNumRenderTargets() const override { return parameters.renderTargets.size(); }
    graphics::Pixel2dBuffer* getRenderTargetPixel2dBuffer(int) const override { return nullptr; }
    graphics::PixelCubeMapBuffer* getRenderTargetPixelCubeMapBuffer(int) const override { return nullptr; }
    bool downloadTo(graphics::Color2dBuffer&, int) override { return false; }
    void blitColorTo(int, graphics::FrameBuffer&, int, int32_t) override { ++blits; }

    graphics::FrameBufferParameters parameters;
    int blits = 0;
};

// What the driver holds, asked past the state cache.
std::array<GLint, 6> blendTechniqueTestDriverState(const graphics::GLEntryPoints& gl)
{
    std::array<GLint, 6> state{};
    const GLenum names[] = {GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA, GL_BLEND_SRC_RGB,
                            GL_BLEND_DST_RGB,      GL_BLEND_SRC_ALPHA,      GL_BLEND_DST_ALPHA};
    for (size_t k = 0; k < 6; ++k)
        gl.GetIntegerv(names[k], &state[k]);
    return state;
}

class BlendingTechniqueTest : public blendingtest::BlendingTest
{
protected:
    qix::Library* createTestLibrary() override { return new BlendTechniqueTestLibrary(); }

    void TearDown() override
    {
        if (context != nullptr)
            sum.release(*context);
        BlendingTest::TearDown();
    }

    const graphics::GLEntryPoints& driver() const { return gl->getEntryPoints(); }

    kavel::ReplaceBlendingModeTechnique replace;
    kavel::NormalBlendingModeTechnique normal;
    kavel::LinearDodgeBlendingModeTechnique linearDodge;
    kavel::ScreenBlendingModeTechnique screen;
    kavel::DissolveBlendingModeTechnique dissolve;
    kavel::MultiplyBlendingModeTechnique multiply;
    BlendTechniqueTestSumTechnique sum;
    BlendTechniqueTestFormulaStage formula;
};

TEST_F(BlendingTechniqueTest, ReplaceDisablesBlendingAndWritesPremultipliedOnlyWhereTheTargetStoresIt)
{
    struct Case
    {
        const char* what;
        std::function<graphics::FrameBuffer*()> target;
        bool premultiplied;
    };
    std::vector<std::unique_ptr<BlendTechniqueTestTarget>> made;
    const auto storageless = [&](int64_t type) {
        graphics::FrameBufferParameters parameters(16, 16, 1, false);
        parameters.addColorRenderTarget(type, graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits,
                                        true, true, 0);
        made.push_back(std::make_unique<BlendTechniqueTestTarget>(parameters));
        return made.back().get();
    };
    const Case cases[] = {
        {"a window", [] { return nullptr; }, true},
        {"a premultiplied 2D buffer", [&] { return makeTarget(16, 16, true); }, true},
        {"a straight 2D buffer", [&] { return makeTarget(16, 16, false); }, false},
        {"a premultiplied cube map", [&] { return makeTarget(16, 16, true, graphics::RenderTargetType::cubeMap); },
         true},
        {"a premultiplied render buffer", [&] { return makeTarget(16, 16, true, graphics::RenderTargetType::buffer); },
         false},
        {"a buffer array", [&] { return storageless(graphics::RenderTargetType::pixel2dBufferArray); }, false},
        {"a 2D buffer that is not there", [&] { return storageless(graphics::RenderTargetType::pixel2dBuffer); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        context->setBlending(graphics::BlendingEquation::add, graphics::BlendingEquation::add,
                             graphics::BlendingFactor::one, graphics::BlendingFactor::one,
                             graphics::BlendingFactor::one, graphics::BlendingFactor::one);
        ASSERT_TRUE(driver().IsEnabled(GL_BLEND));
        replace.begin(*context, c.target());
        EXPECT_FALSE(driver().IsEnabled(GL_BLEND));
        EXPECT_EQ(replace.outputPremultiplied, c.premultiplied);
        kavel::BlendFragmentShader* expected = &replace.straightShader;
        if (c.premultiplied)
            expected = &replace.premultipliedShader;
        EXPECT_EQ(replace.getBlendFragmentShader(), expected);
        EXPECT_EQ(replace.getBlendFragmentShader(), expected) << "the same for every draw call";
    }
}

TEST_F(BlendingTechniqueTest, NativeTechniquesSetTheirBlendFunctionAndSkipWhatIsAlreadySet)
{
    struct Case
    {
        const char* what;
        kavel::NativeBlendingModeTechnique* technique;
        GLint sourceRgb, destinationRgb;
        kavel::BlendFragmentShader* shader;
    };
    const Case cases[] = {
        {"normal", &normal, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, &normal.blendShader},
        {"linear dodge", &linearDodge, GL_SRC_ALPHA, GL_ONE, &linearDodge.blendShader},
        {"screen", &screen, GL_ONE, GL_ONE_MINUS_SRC_COLOR, &screen.blendShader},
        {"dissolve", &dissolve, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, &dissolve.blendShader},
        {"multiply", &multiply, GL_ONE_MINUS_DST_ALPHA, GL_SRC1_COLOR, &multiply.blendShader},
    };
    EXPECT_EQ(normal.blendShader.getClass()->getName(), "StraightBlendFragmentShader");
    EXPECT_EQ(linearDodge.blendShader.getClass()->getName(), "StraightBlendFragmentShader");
    EXPECT_EQ(screen.blendShader.getClass()->getName(), "AlphaPremulBlendFragmentShader");
    EXPECT_EQ(dissolve.blendShader.getClass()->getName(), "DissolveBlendFragmentShader");
    EXPECT_EQ(multiply.blendShader.getClass()->getName(), "MultiplyBlendFragmentShader");
    EXPECT_EQ(multiply.blendShader.getSecondSourceOutputName(), "color1");
    EXPECT_EQ(normal.blendShader.getSecondSourceOutputName(), "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        context->disableBlending();
        c.technique->begin(*context, nullptr);
        EXPECT_TRUE(driver().IsEnabled(GL_BLEND));
        const std::array<GLint, 6> expected{GL_FUNC_ADD,      GL_FUNC_ADD, c.sourceRgb,
                                            c.destinationRgb, GL_ONE,      GL_ONE_MINUS_SRC_ALPHA};
        EXPECT_EQ(blendTechniqueTestDriverState(driver()), expected);
        EXPECT_EQ(c.technique->getBlendFragmentShader(), c.shader);

        // Behind the state cache's back: a begin that skips what the cache
        // holds leaves the driver's factors alone.
        driver().BlendFuncSeparate(GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO);
        c.technique->begin(*context, nullptr);
        EXPECT_EQ(blendTechniqueTestDriverState(driver())[2], GL_ZERO);
        context->invalidateStateCache();
        c.technique->begin(*context, nullptr);
        EXPECT_EQ(blendTechniqueTestDriverState(driver()), expected);
        c.technique->end(*context);
        c.technique->release(*context);
        EXPECT_TRUE(driver().IsEnabled(GL_BLEND)) << "blending stays on until the next technique";
    }
}

// Source over target in fixed-function blending and in each technique's
// shader formula, against the same CPU reference.
TEST_F(BlendingTechniqueTest, TheShaderFormulasEqualFixedFunctionBlending)
{
    struct Technique
    {
        const char* what;
        kavel::NativeBlendingModeTechnique* technique;
        // Premultiplied source and target.
        std::function<glm::vec3(glm::vec4, glm::vec4)> color;
    };
    const Technique techniques[] = {
        {"normal", &normal, [](glm::vec4 a, glm::vec4 b) { return glm::vec3(a) + glm::vec3(b) * (1.0f - a.a); }},
        {"linear dodge", &linearDodge, [](glm::vec4 a, glm::vec4 b) { return glm::vec3(a) + glm::vec3(b); }},
        {"screen", &screen,
         [](glm::vec4 a, glm::vec4 b) { return glm::vec3(a) + glm::vec3(b) - glm::vec3(a) * glm::vec3(b); }},
        // rgb·a·(1 − aB) + D·(1 − a + rgb·a): cA·cB plus the default side part.
        {"multiply", &multiply,
         [](glm::vec4 a, glm::vec4 b) {
             return glm::vec3(a) * glm::vec3(b) + glm::vec3(a) * (1.0f - b.a) + glm::vec3(b) * (1.0f - a.a);
         }},
    };
    struct Colors
    {
        const char* what;
        glm::vec4 source, target; // straight
    };
    const Colors colors[] = {
        {"opaque mid-greys", {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}},
        {"opaque 0.75s", {0.75f, 0.75f, 0.75f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}},
        {"half-transparent over half-transparent", {0.8f, 0.4f, 0.2f, 0.5f}, {0.2f, 0.6f, 1.0f, 0.25f}},
        {"over a transparent target", {0.8f, 0.4f, 0.2f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"under a transparent source", {0.0f, 0.0f, 0.0f, 0.0f}, {0.2f, 0.6f, 1.0f, 0.25f}},
        {"opaque over half-transparent", {0.9f, 0.3f, 0.5f, 1.0f}, {0.4f, 0.8f, 0.1f, 0.5f}},
        {"light over opaque", {0.25f, 0.75f, 1.0f, 0.125f}, {0.6f, 0.2f, 0.9f, 1.0f}},
    };
    graphics::GLFrameBuffer* target = makeTarget(4, 4);
    ASSERT_NE(target, nullptr);
    for (const Technique& t : techniques)
        for (const Colors& c : colors)
        {
            SCOPED_TRACE(std::string(t.what) + ", " + c.what);
            const glm::vec4 a = blendingtest::premultiplied(c.source);
            const glm::vec4 b = blendingtest::premultiplied(c.target);
            const glm::vec4 expected(t.color(a, b), a.a + b.a - a.a * b.a);

            fill(*target, c.target);
            drawWith(*t.technique, target, {wholeTarget}, {c.source});
            sdkshadertest::expectPixels(
                read(*target), 4, 4, [&](glm::vec2) { return expected; }, 1e-6f);

            formula.source.setVector(a);
            formula.target.setVector(b);
            formula.technique.set(t.technique, false);
            fill(*target, glm::vec4(0.0f));
            ASSERT_TRUE(target->bind());
            context->disableBlending();
            drawQuads(formula, {wholeTarget}, {glm::vec4(1.0f)});
            target->unbind();
            sdkshadertest::expectPixels(
                read(*target), 4, 4, [&](glm::vec2) { return expected; }, 1e-6f);
        }
    // The named cases of the two paths.
    EXPECT_FLOAT_EQ(techniques[2].color(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)).r, 0.75f);
    EXPECT_FLOAT_EQ(techniques[1].color(glm::vec4(0.75f), glm::vec4(0.75f)).r, 1.5f);
}

// Dual-source blending feeds one colour target only: into a frame buffer
// with two, multiply blends the first and leaves the second as it was, with
// no OpenGL error, and after its end draws reach both again.
TEST_F(BlendingTechniqueTest, MultiplyIntoTwoRenderTargetsBlendsTheFirstAndKeepsTheSecond)
{
    graphics::FrameBufferParameters parameters(4, 4, 1, false);
    for (int k = 0; k < 2; ++k)
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                        graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits, true,
                                        true, 0);
    graphics::GLFrameBuffer* target = context->createManagedFrameBuffer(parameters, nullptr, "two targets");
    ASSERT_NE(target, nullptr) << reports.joinIntoString("\n");
    targets.push_back(target);
    const auto readTarget = [&](GLenum attachment) {
        std::vector<float> raw(4 * 4 * 4);
        EXPECT_TRUE(target->bind());
        driver().ReadBuffer(attachment);
        driver().ReadPixels(0, 0, 4, 4, GL_RGBA, GL_FLOAT, raw.data());
        driver().ReadBuffer(GL_COLOR_ATTACHMENT0);
        target->unbind();
        return glm::vec4(raw[0], raw[1], raw[2], raw[3]);
    };
    const glm::vec4 before(0.4f, 0.8f, 0.1f, 0.5f), source(0.9f, 0.3f, 0.5f, 0.75f);
    fill(*target, before);
    while (driver().GetError() != GL_NO_ERROR)
        ;
    drawWith(multiply, target, {wholeTarget}, {source});
    EXPECT_EQ(driver().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const glm::vec4 a = blendingtest::premultiplied(source), b = blendingtest::premultiplied(before);
    const glm::vec3 product = glm::vec3(a) * glm::vec3(b) + glm::vec3(a) * (1.0f - b.a) + glm::vec3(b) * (1.0f - a.a);
    const glm::vec4 first = readTarget(GL_COLOR_ATTACHMENT0);
    const glm::vec4 expected(product, a.a + b.a - a.a * b.a);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(first[k], expected[k], 1e-6f) << k;
    EXPECT_EQ(readTarget(GL_COLOR_ATTACHMENT1), b) << "the second target keeps what it held";

    // What the frame buffer draws to, within the draw and after its end.
    ASSERT_TRUE(target->bind());
    GLint second = 0;
    multiply.begin(*context, target);
    driver().GetIntegerv(GL_DRAW_BUFFER1, &second);
    EXPECT_EQ(second, GL_NONE);
    multiply.end(*context);
    driver().GetIntegerv(GL_DRAW_BUFFER1, &second);
    EXPECT_EQ(second, GL_COLOR_ATTACHMENT1) << "after end, draws reach both targets again";
    target->unbind();
    EXPECT_EQ(driver().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BlendingTechniqueTest, DissolveWritesTheOpaqueStraightColourAtAboutHalfThePositions)
{
    graphics::GLFrameBuffer* target = makeTarget(64, 64);
    ASSERT_NE(target, nullptr);
    const glm::vec4 before(0.1f, 0.2f, 0.3f, 0.4f);
    fill(*target, before);
    const glm::vec4 source(0.9f, 0.5f, 0.1f, 0.5f);
    drawWith(dissolve, target, {wholeTarget}, {source});
    const glm::vec4 passed(0.9f, 0.5f, 0.1f, 1.0f);
    const glm::vec4 unchanged = blendingtest::premultiplied(before);
    int passes = 0, others = 0;
    for (const glm::vec4& pixel : read(*target))
    {
        if (glm::all(glm::lessThan(glm::abs(pixel - passed), glm::vec4(1e-6f))))
            ++passes;
        else if (glm::all(glm::lessThan(glm::abs(pixel - unchanged), glm::vec4(1e-6f))))
            ++others;
    }
    EXPECT_EQ(passes + others, 64 * 64) << "every pixel is either the opaque source or the old target";
    EXPECT_GE(passes, 64 * 64 * 40 / 100);
    EXPECT_LE(passes, 64 * 64 * 60 / 100);
}

TEST_F(BlendingTechniqueTest, AShaderTechniqueKeepsOneCopyPerTargetParameters)
{
    graphics::GLFrameBuffer* first = makeTarget(16, 8);
    graphics::GLFrameBuffer* equal = makeTarget(16, 8);
    graphics::GLFrameBuffer* wider = makeTarget(32, 8);
    ASSERT_TRUE(first != nullptr && equal != nullptr && wider != nullptr);
    EXPECT_EQ(sum.getTargetCopy(), nullptr) << "none before the first begin";

    sum.begin(*context, first);
    sum.end(*context);
    graphics::FrameBuffer* copy = sum.getTargetCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner.get(), &sum);
    EXPECT_EQ(copy->getName(), sum.getFriendlyName());
    EXPECT_EQ(copy->getParameters().width.getValue(), 16);
    qix::ObjectWeakPointer watch(copy);

    sum.begin(*context, equal);
    sum.end(*context);
    EXPECT_EQ(sum.getTargetCopy(), copy) << "equal parameters reuse the copy";
    EXPECT_EQ(watch.get(), copy);

    sum.begin(*context, wider);
    sum.end(*context);
    EXPECT_EQ(watch.get(), nullptr) << "another size drops the old copy";
    ASSERT_NE(sum.getTargetCopy(), nullptr);
    EXPECT_EQ(sum.getTargetCopy()->getParameters().width.getValue(), 32);

    sum.release(*context);
    EXPECT_EQ(sum.getTargetCopy(), nullptr);
    sum.release(*context);
    EXPECT_EQ(sum.getTargetCopy(), nullptr) << "a release without a copy does nothing";
    sum.begin(*context, first);
    sum.end(*context);
    EXPECT_NE(sum.getTargetCopy(), nullptr) << "the next begin with a target makes a copy again";
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(BlendingTechniqueTest, AShaderTechniqueBlendsAgainstTheTargetAsItWasAtBegin)
{
    graphics::GLFrameBuffer* target = makeTarget(16, 8);
    ASSERT_NE(target, nullptr);
    fill(*target, {0.0f, 0.5f, 0.0f, 1.0f});

    ASSERT_TRUE(target->bind());
    sum.begin(*context, target);
    kavel::BlendFragmentShader* shader = sum.getBlendFragmentShader();
    ASSERT_EQ(shader, &sum.getCustomBlendShader());
    EXPECT_EQ(sum.getCustomBlendShader().blendingMode.get(), &sum);
    EXPECT_EQ(sum.getCustomBlendShader().previousTarget.get(), &sum.getTargetCopyTexture());
    EXPECT_EQ(sum.getTargetCopyTexture().sampler.getPixelBuffer(),
              sum.getTargetCopy()->getRenderTargetPixel2dBuffer(0));
    EXPECT_EQ(sum.getBlendFragmentShader(), shader) << "the same for every draw call";
    EXPECT_FALSE(driver().IsEnabled(GL_BLEND));
    // Two overlapping quads of one draw: where they overlap, the second
    // adds to the copy, not to what the first wrote.
    shader->colorShader.set(&vertexColors, false);
    drawQuads(*shader, {{-1.0f, -1.0f, 0.5f, 1.0f}, {-0.5f, -1.0f, 1.0f, 1.0f}},
              {{0.5f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 1.0f}});
    shader->colorShader.set(nullptr, false);
    sum.end(*context);
    target->unbind();
    EXPECT_EQ(sum.getTargetCopyTexture().sampler.getPixelBuffer(), nullptr) << "unbound after end";

    sdkshadertest::expectPixels(
        read(*target), 16, 8, [](glm::vec2) { return glm::vec4(0.5f, 0.5f, 0.0f, 2.0f); }, 1e-6f);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(BlendingTechniqueTest, AWindowDrawBlendsAgainstTheTransparentTextureEvenAfterAFrameBufferDraw)
{
    EXPECT_TRUE(sum.getTransparentTexture().color.equals(qix::ColorWithAlpha(0.0, 0.0, 0.0, 0.0)));
    sum.begin(*context, nullptr);
    sum.getBlendFragmentShader();
    EXPECT_EQ(sum.getCustomBlendShader().previousTarget.get(), &sum.getTransparentTexture())
        << "a window draw before any frame-buffer draw";
    sum.end(*context);

    graphics::GLFrameBuffer* target = makeTarget(16, 8);
    ASSERT_NE(target, nullptr);
    drawWith(sum, target, {wholeTarget}, {glm::vec4(0.5f)});
    ASSERT_NE(sum.getTargetCopy(), nullptr);

    sum.begin(*context, nullptr);
    sum.getBlendFragmentShader();
    EXPECT_EQ(sum.getCustomBlendShader().previousTarget.get(), &sum.getTransparentTexture())
        << "not the copy of the frame buffer drawn before";
    EXPECT_EQ(sum.getTargetCopyTexture().sampler.getPixelBuffer(), nullptr);
    sum.end(*context);
}

TEST_F(BlendingTechniqueTest, ACopyThatCannotBeMadeGivesNoBlitTheTransparentTextureAndOneReport)
{
    // A cube map that is not square: no frame buffer can be made of it.
    graphics::FrameBufferParameters parameters(16, 8, 1, false);
    parameters.addColorRenderTarget(graphics::RenderTargetType::cubeMap, graphics::PixelComponents::colorWithAlpha,
                                    graphics::PixelType::hdr32Bits, true, true, 0);
    BlendTechniqueTestTarget target(parameters);
    for (int draw = 0; draw < 2; ++draw)
    {
        SCOPED_TRACE(draw);
        sum.begin(*context, &target);
        EXPECT_EQ(sum.getTargetCopy(), nullptr);
        EXPECT_EQ(target.blits, 0);
        sum.getBlendFragmentShader();
        EXPECT_EQ(sum.getCustomBlendShader().previousTarget.get(), &sum.getTransparentTexture());
        sum.end(*context);
    }
    int told = 0;
    for (const juce::String& line : errors())
        told += line.contains("Resampled frame buffer of 16x8 cannot be made") ? 1 : 0;
    EXPECT_EQ(told, 1) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
