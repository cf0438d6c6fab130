// One frame of 100 draws over a whole 1920 x 1080 frame buffer, each showing
// a 1920 x 1080 image through a texture colour shader over a 2D sampler
// texture: through the generated program of the shader dialect (signature,
// uniform and sampler binding per draw, as a renderer draws), and straight to
// OpenGL with a hand-written program doing the same reads, in the same run
// (run under xvfb-run). Both frames end with glFinish; the ratio of the two
// is what counts, the machine's load weighs on both alike. The same again
// for the image looked up at moved positions (a position-modifying texture
// with a mask, a 2D transform and wrap modes over the sampler texture).
// The hand-written programs draw the same pixels as the generated ones: they
// flip the image's rows as stored, turn its premultiplied alpha straight, and
// take what a renderer sets per draw (opacity, transform, mask colour) as
// uniforms; only the wrap mode drawn (repeat) is written in.

#include "GraphicsBenchHost.h"

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/ColorBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLPixelBuffer.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/XlibThreads.h>

#include <qix/containers/Buffer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int chainFrameWidth = 1920;
constexpr int chainFrameHeight = 1080;
constexpr int chainDrawsPerFrame = 100;

// The stages of the dialect program: a quad's uv, and the colour shader given
// the fragment's coordinate matrix.
class TextureChainBenchVertex : public qix::Object
{
    QIX_CLASS(TextureChainBenchVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"struct TextureChainBenchIn { vec2 position; vec4 color; };\n"
                              "struct TextureChainBenchOut { vec4 position; vec2 uv; };\n"
                              "struct TextureChainBenchVertex { TextureChainBenchOut kglslMain(TextureChainBenchIn v) "
                              "{\n"
                              "  TextureChainBenchOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

class TextureChainBenchStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::FragmentColorShader> colorShader;

    QIX_CLASS(TextureChainBenchStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureChainBenchVertex.kglsl\\\"\n"
                              "#include \\\"FragmentColorShader.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureChainBenchStage { FragmentColorShader colorShader;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureChainBenchOut v) {\n"
                              "    FragmentAttributes a; a.color = vec4(1.0); a.windowPosition = vec4(0.0);\n"
                              "    a.orientation = mat3(1.0); a.seed = 0.0; a.age = 0.0;\n"
                              "    a.coordinates = mat3(vec3(dFdx(v.uv), 0.0), vec3(dFdy(v.uv), 0.0), vec3(v.uv, "
                              "1.0));\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = colorShader.compute(a);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(colorShader)}})
};

// The texture given the fragment's coordinate matrix.
class TextureChainBenchTextureStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture> texture;

    QIX_CLASS(TextureChainBenchTextureStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureChainBenchVertex.kglsl\\\"\n"
                              "#include \\\"Texture.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureChainBenchTextureStage { Texture texture;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureChainBenchOut v) {\n"
                              "    mat3 c = mat3(vec3(dFdx(v.uv), 0.0), vec3(dFdy(v.uv), 0.0), vec3(v.uv, 1.0));\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = texture.compute(c);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(texture)}})
};

class TextureChainBenchLibrary : public qix::Library
{
public:
    TextureChainBenchLibrary()
    {
        declare<TextureChainBenchVertex>();
        declare<TextureChainBenchStage>();
        declare<TextureChainBenchTextureStage>();
    }
    juce::String getName() const override { return "TextureChainBench"; }
};

struct TextureChainContext : graphicsbench::GraphicsBenchHost
{
    TextureChainContext() : GraphicsBenchHost(new TextureChainBenchLibrary())
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        image = std::make_unique<graphics::OwnedColor2dBuffer>(graphics::PixelFormat::createStandard(true),
                                                               chainFrameWidth, chainFrameHeight);
        uint8_t* bytes = image->beginWrite();
        for (int64_t i = 0; i < int64_t(chainFrameWidth) * chainFrameHeight * 4; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        image->endWrite(bytes);
        pixelBuffer = context->createColorPixel2dBuffer(image.get(), false);
        sampler.setPixelBuffer(pixelBuffer.get());
        colorShader.texture.set(&sampler, false);
        colorShader.opacity.setValue(0.75, false);
        stage.colorShader.set(&colorShader, false);
        white.color.setRGB(1.0, 1.0, 1.0);
        quarter.matrix.setMatrix(glm::mat3(1, 0, 0, 0, 1, 0, 0.25f, 0.25f, 1));
        moved.inputTexture.set(&sampler, false);
        moved.maskTexture.set(&white, false);
        moved.transform.set(&quarter, false);
        moved.wrapModes.setAll(kavel::FrameWrapMode::repeat);
        movedStage.texture.set(&moved, false);

        parameters = std::make_unique<graphics::FrameBufferParameters>(chainFrameWidth, chainFrameHeight);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits,
                                         true, true, 0);
    }

    ~TextureChainContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        sampler.setPixelBuffer(nullptr);
        pixelBuffer = nullptr;
    }

    std::unique_ptr<graphics::OwnedColor2dBuffer> image;
    qix::Ref<graphics::Pixel2dBuffer> pixelBuffer;
    kavel::Sampler2dTexture sampler;
    kavel::TextureFragmentColorShader colorShader;
    TextureChainBenchVertex vertex;
    TextureChainBenchStage stage;
    kavel::UniformTexture white;
    kavel::Homogeneous2dTransform quarter;
    kavel::ModifyPositionTexture moved;
    TextureChainBenchTextureStage movedStage;
    std::unique_ptr<graphics::FrameBufferParameters> parameters;
};

void runTextureChainFrameThroughTheDialect(benchmark::State& state, qix::Object& fragmentStage)
{
    TextureChainContext& d = graphicsbench::getHost<TextureChainContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    uint64_t frame = 1;
    for (auto _ : state)
    {
        d.context->beginFrame({}, frame++);
        graphics::GLFrameBuffer* target = d.context->createManagedFrameBuffer(*d.parameters, nullptr, "frame");
        target->bind();
        d.context->resetRenderState();
        d.context->clearColorBuffer({0.0f, 0.0f, 0.0f, 1.0f});
        for (int draw = 0; draw < chainDrawsPerFrame; ++draw)
        {
            bool changed = false;
            if (!d.context->bindShaderProgram(&d.vertex, nullptr, &fragmentStage, nullptr, nullptr, changed))
            {
                state.SkipWithError("the dialect program could not be bound");
                break;
            }
            d.context->drawArrays(&d.arrays, graphics::PrimitiveType::triangles, 0, 6);
        }
        target->unbind();
        d.context->releaseManagedFrameBuffer(target);
        d.gl->finish();
    }
    state.counters["draws/frame"] = chainDrawsPerFrame;
}

void runTextureChainFrameStraightToOpenGL(benchmark::State& state, const char* fragmentSource, float opacity)
{
    TextureChainContext& d = graphicsbench::getHost<TextureChainContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram("#version 330 core\n"
                                               "layout(location = 0) in vec2 position;\n"
                                               "out vec2 uv;\n"
                                               "void main() { uv = position * 0.5 + 0.5;\n"
                                               "  gl_Position = vec4(position, 0.0, 1.0); }\n",
                                               fragmentSource);
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const GLuint framebuffer =
        objects.makeColorTarget(chainFrameWidth, chainFrameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint array = objects.makeVertexArray(d.quad->getData(), d.quad->getDataSize(), 24, {{0, 2, 0}});
    const GLuint sampler = objects.makeLinearClampSampler();
    // What the sampler texture's default sampling parameters ask for.
    gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 16.0f);
    const GLuint image = d.pixelBuffer->getGLPixelBuffer()->getTextureName(*d.gl);
    // The values the generated program receives; a program without such a
    // uniform ignores it.
    const bool bottomToTop = d.sampler.bottomToTop.getValue();
    const glm::mat3 transform = d.quarter.matrix.getMatrix();
    const glm::vec4 maskColor(d.white.color.red.getValue(), d.white.color.green.getValue(),
                              d.white.color.blue.getValue(), d.white.color.alpha.getValue());
    for (auto _ : state)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, chainFrameWidth, chainFrameHeight);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        for (int draw = 0; draw < chainDrawsPerFrame; ++draw)
        {
            // What each draw of a renderer sets again: program, uniforms and
            // the sampler's texture unit.
            gl.UseProgram(program);
            gl.Uniform1i(gl.GetUniformLocation(program, "image"), 0);
            gl.Uniform1i(gl.GetUniformLocation(program, "bottomToTop"), bottomToTop ? 1 : 0);
            gl.Uniform1f(gl.GetUniformLocation(program, "opacity"), opacity);
            gl.UniformMatrix3fv(gl.GetUniformLocation(program, "transform"), 1, GL_FALSE, &transform[0][0]);
            gl.Uniform4f(gl.GetUniformLocation(program, "maskColor"), maskColor.r, maskColor.g, maskColor.b,
                         maskColor.a);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, image);
            gl.BindSampler(0, sampler);
            gl.BindVertexArray(array);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["draws/frame"] = chainDrawsPerFrame;
}

// The program written by hand for the texture colour shader: the same reads,
// flip, decode (the image is premultiplied over black) and opacity.
const char* const textureChainColorShaderSource = "#version 330 core\n"
                                                  "uniform sampler2D image; uniform float opacity;\n"
                                                  "uniform bool bottomToTop;\n"
                                                  "in vec2 uv; out vec4 color;\n"
                                                  "void main() {\n"
                                                  "  vec2 p = uv; vec2 dx = dFdx(uv), dy = dFdy(uv);\n"
                                                  "  if (bottomToTop) { p.y = 1.0 - p.y; dx.y = -dx.y; "
                                                  "dy.y = -dy.y; }\n"
                                                  "  vec4 c = textureGrad(image, p, dx, dy);\n"
                                                  "  c = c.a == 0.0 ? vec4(0.0) : vec4(c.rgb / c.a, c.a);\n"
                                                  "  color = vec4(c.rgb, c.a * opacity); }\n";

// And for the moved image: the mask's coverage, the transform with its
// derivatives, repeat on each side, then the same read (at opacity 1). The
// transform and the mask's colour are uniforms, as they are for the
// generated program: written in as constants, the compiler would drop the
// transform's divisions and the mask's blend, and the program would draw
// one transform only.
const char* const textureChainMovedSource =
    "#version 330 core\n"
    "uniform sampler2D image; uniform float opacity; uniform bool bottomToTop;\n"
    "uniform mat3 transform; uniform vec4 maskColor;\n"
    "in vec2 uv; out vec4 color;\n"
    "vec3 projected(vec3 p, vec3 dp) { return vec3((dp.xy * p.z - p.xy * dp.z) / (p.z * p.z), 0.0); }\n"
    "void main() {\n"
    "  vec3 p0 = vec3(uv, 1.0); vec3 dx0 = vec3(dFdx(uv), 0.0); vec3 dy0 = vec3(dFdy(uv), 0.0);\n"
    "  vec3 p = transform * p0;\n"
    "  vec3 dx = projected(p, transform * dx0); vec3 dy = projected(p, transform * dy0);\n"
    "  float m = maskColor.r;\n"
    "  vec2 q = mix(p0.xy, p.xy / p.z, m); dx = mix(dx0, dx, m); dy = mix(dy0, dy, m);\n"
    "  if (q.y < 0.0) q.y = 1.0 - fract(1.0 - q.y);\n"
    "  if (q.y > 1.0) q.y = fract(q.y);\n"
    "  if (q.x < 0.0) q.x = 1.0 - fract(1.0 - q.x);\n"
    "  if (q.x > 1.0) q.x = fract(q.x);\n"
    "  if (bottomToTop) { q.y = 1.0 - q.y; dx.y = -dx.y; dy.y = -dy.y; }\n"
    "  vec4 c = textureGrad(image, q, dx.xy, dy.xy);\n"
    "  c = c.a == 0.0 ? vec4(0.0) : vec4(c.rgb / c.a, c.a);\n"
    "  color = vec4(c.rgb, c.a * opacity); }\n";

void BM_TextureChainFrameThroughTheDialect(benchmark::State& state)
{
    runTextureChainFrameThroughTheDialect(state, graphicsbench::getHost<TextureChainContext>().stage);
}

void BM_TextureChainFrameStraightToOpenGL(benchmark::State& state)
{
    runTextureChainFrameStraightToOpenGL(state, textureChainColorShaderSource, 0.75f);
}

void BM_MovedImageFrameThroughTheDialect(benchmark::State& state)
{
    runTextureChainFrameThroughTheDialect(state, graphicsbench::getHost<TextureChainContext>().movedStage);
}

void BM_MovedImageFrameStraightToOpenGL(benchmark::State& state)
{
    runTextureChainFrameStraightToOpenGL(state, textureChainMovedSource, 1.0f);
}

BENCHMARK(BM_TextureChainFrameThroughTheDialect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TextureChainFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MovedImageFrameThroughTheDialect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MovedImageFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
