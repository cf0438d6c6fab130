// One frame of 1,000 draw calls of one small quad each into a 512 x 512 frame
// buffer, the model matrix changing at every call: through the renderer's
// vertex shader, a test fragment stage and the renderer's uniform block
// (setMatrix, updateDerivedMatrices, bindShaderProgram uploading the block),
// and straight to OpenGL with a hand-written program doing the same vertex and
// fragment work, given the same matrices (the derived ones and their inverses)
// computed with glm through glUniformMatrix4fv, in the same run (run under
// xvfb-run). Both frames end with glFinish; the ratio of the two is what
// counts, the machine's load weighs on both alike.
#include "GraphicsBenchHost.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int rendererBlockFrameSize = 512;
constexpr int rendererBlockDrawsPerFrame = 1000;

class RendererBlockBenchFragment : public qix::Object
{
    QIX_CLASS(RendererBlockBenchFragment, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"VertexToFragmentAttributes.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct RendererBlockBenchFragment {\n"
                              "  ColorFragmentOutputAttributes kglslMain(VertexToFragmentAttributes v) {\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    o.color0 = vec4(v.color.rgb * abs(v.viewNormal.z), v.color.a); return o; } };\n\""}})
};

class RendererBlockBenchLibrary : public qix::Library
{
public:
    RendererBlockBenchLibrary() { declare<RendererBlockBenchFragment>(); }
    juce::String getName() const override { return "RendererBlockBench"; }
};

// The model matrix of draw n: a small quad in a 32 x 32 grid of cells.
glm::mat4 rendererBlockModel(int draw)
{
    const float cell = 1.0f / 32.0f;
    const glm::vec3 corner((static_cast<float>(draw % 32) + 0.5f) * cell,
                           (static_cast<float>((draw / 32) % 32) + 0.5f) * cell, 0.0f);
    return glm::scale(glm::translate(glm::mat4(1.0f), corner), glm::vec3(0.4f * cell));
}

const glm::mat4 rendererBlockWindow(glm::vec4(2, 0, 0, 0), glm::vec4(0, -2, 0, 0), glm::vec4(0, 0, 1, 0),
                                    glm::vec4(-1, 1, 0, 1));

struct RendererBlockContext : graphicsbench::GraphicsBenchHost
{
    RendererBlockContext() : GraphicsBenchHost(new RendererBlockBenchLibrary(), kavel::createRenderingShaderInterface())
    {
        parameters = std::make_unique<graphics::FrameBufferParameters>(rendererBlockFrameSize, rendererBlockFrameSize);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits,
                                         true, true, 0);
        globals.window.setMatrix(rendererBlockWindow);
        globals.insideCamera.setValue(true);
        globals.targetResolution.width.setValue(rendererBlockFrameSize);
        globals.targetResolution.height.setValue(rendererBlockFrameSize);
    }

    std::unique_ptr<graphics::FrameBufferParameters> parameters;
    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    RendererBlockBenchFragment fragment;
};

// One frame of the renderer's side; false when the program cannot be bound.
// Not inlined, so that a profiler can collect the frames alone and give the
// calls under them with their counts (valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect=*drawThroughTheBlock*); the first
// frame's program build shows under findKglslProgram and the driver's
// shader compilation under llvm::MCJIT.
[[gnu::noinline]] bool drawThroughTheBlock(RendererBlockContext& d, graphics::GLFrameBuffer& target, uint64_t frame)
{
    d.context->beginFrame({}, frame);
    target.bind();
    d.context->resetRenderState();
    d.context->clearColorBuffer({0.0f, 0.0f, 0.0f, 1.0f});
    bool bound = true;
    for (int draw = 0; draw < rendererBlockDrawsPerFrame && bound; ++draw)
    {
        d.globals.model.setMatrix(rendererBlockModel(draw));
        d.globals.updateDerivedMatrices();
        bool changed = false;
        bound = d.context->bindShaderProgram(&d.vertex, nullptr, &d.fragment, nullptr, &d.globals, changed);
        if (bound)
            d.context->drawArrays(&d.arrays, graphics::PrimitiveType::triangles, 0, 6);
    }
    target.unbind();
    d.gl->finish();
    return bound;
}

// The hand-written side's objects and one frame of it, not inlined either.
struct RawRendererBlockFrame
{
    const graphics::GLEntryPoints& gl;
    GLuint program;
    GLuint framebuffer;
    GLuint array;
    GLint modelViewLocation;
    GLint productLocation;
};

[[gnu::noinline]] void drawStraightToOpenGL(const RawRendererBlockFrame& f)
{
    const graphics::GLEntryPoints& gl = f.gl;
    const glm::mat4 projection(1.0f), view(1.0f);
    const glm::mat4 projectionWindow = rendererBlockWindow * projection;
    gl.BindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
    gl.Viewport(0, 0, rendererBlockFrameSize, rendererBlockFrameSize);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    for (int draw = 0; draw < rendererBlockDrawsPerFrame; ++draw)
    {
        // The matrices the block derives when the model changes, inverses
        // included.
        const glm::mat4 model = rendererBlockModel(draw);
        glm::mat4 inverseModel = glm::inverse(model);
        const glm::mat4 modelView = view * model;
        glm::mat4 inverseModelView = glm::inverse(modelView);
        const glm::mat4 product = projectionWindow * modelView;
        glm::mat4 inverseProduct = glm::inverse(product);
        benchmark::DoNotOptimize(inverseModel);
        benchmark::DoNotOptimize(inverseModelView);
        benchmark::DoNotOptimize(inverseProduct);
        gl.UseProgram(f.program);
        gl.UniformMatrix4fv(f.modelViewLocation, 1, GL_FALSE, glm::value_ptr(modelView));
        gl.UniformMatrix4fv(f.productLocation, 1, GL_FALSE, glm::value_ptr(product));
        gl.BindVertexArray(f.array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Finish();
}

void BM_RendererBlockFrameThroughTheBlock(benchmark::State& state)
{
    RendererBlockContext& d = graphicsbench::getHost<RendererBlockContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    // One target for every frame, as the hand-written side has.
    graphics::GLFrameBuffer* target = d.context->createManagedFrameBuffer(*d.parameters, nullptr, "frame");
    if (target == nullptr)
    {
        state.SkipWithError("no frame buffer");
        return;
    }
    uint64_t frame = 1;
    for (auto _ : state)
        if (!drawThroughTheBlock(d, *target, frame++))
        {
            state.SkipWithError("the program could not be bound");
            break;
        }
    d.context->releaseManagedFrameBuffer(target);
    state.counters["draws/frame"] = rendererBlockDrawsPerFrame;
}

void BM_RendererBlockFrameStraightToOpenGL(benchmark::State& state)
{
    RendererBlockContext& d = graphicsbench::getHost<RendererBlockContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The same draws written by hand: the renderer's vertex work in plain
    // GLSL (the inputs at the locations and with the default values the
    // renderer's shader interface gives them, the seed from a hash, a unit
    // normal and a referential where the vertex has none, the clip position
    // through the full product and the view directions through the
    // model-view matrix) and the same fragment stage.
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec3 position; layout(location = 1) in vec3 normal;\n"
        "layout(location = 2) in vec4 color; layout(location = 3) in vec2 texCoord;\n"
        "layout(location = 4) in vec3 velocity; layout(location = 5) in float seed;\n"
        "layout(location = 6) in vec3 life; layout(location = 7) in vec3 tangent;\n"
        "layout(location = 8) in vec3 bitangent;\n"
        "uniform mat4 modelView; uniform mat4 modelViewProjectionWindow;\n"
        "out vec4 vertexColor; out vec2 vertexTexCoord; out vec3 viewNormal, viewTangent, viewBitangent;\n"
        "flat out float vertexSeed; out float vertexAge;\n"
        "uint hash(uint x) { x += x << 10u; x ^= x >> 6u; x += x << 3u; x ^= x >> 11u; x += x << 15u; return x; }\n"
        "float random2(vec2 v) { uvec2 u = floatBitsToUint(v);\n"
        "  uint m = (hash(u.x ^ hash(u.y)) & 0x007FFFFFu) | 0x3F800000u; return uintBitsToFloat(m) - 1.0; }\n"
        "void main() {\n"
        "  float s = seed != 1.0 ? random2(vec2(seed, float(gl_InstanceID)))\n"
        "                        : random2(vec2(float(gl_VertexID), float(gl_InstanceID)));\n"
        "  vec3 n = normal, t = tangent, b = bitangent;\n"
        "  if (n == vec3(0.0)) n = length(velocity) > 0.0 ? normalize(velocity)\n"
        "      : normalize(vec3(random2(vec2(s, 1.0)), random2(vec2(s, 2.0)), random2(vec2(s, 3.0))) * 2.0 - 1.0);\n"
        "  if (t == b) { vec3 a = abs(n);\n"
        "    vec3 axis = a.x <= a.y && a.x <= a.z ? vec3(1.0, 0.0, 0.0) : a.y <= a.z ? vec3(0.0, 1.0, 0.0) : vec3(0.0, "
        "0.0, 1.0);\n"
        "    b = normalize(cross(n, axis)); t = normalize(cross(b, n)); }\n"
        "  vertexColor = color; vertexTexCoord = texCoord;\n"
        "  viewNormal = normalize((modelView * vec4(n, 0.0)).xyz);\n"
        "  viewTangent = length(t) > 0.0 ? (modelView * vec4(t, 0.0)).xyz : vec3(0.0);\n"
        "  viewBitangent = length(b) > 0.0 ? (modelView * vec4(b, 0.0)).xyz : vec3(0.0);\n"
        "  vertexSeed = s; vertexAge = life.y > 0.0 ? life.x / life.y : 0.0;\n"
        "  gl_Position = modelViewProjectionWindow * vec4(position, 1.0); }\n",
        "#version 330 core\n"
        "in vec4 vertexColor; in vec2 vertexTexCoord; in vec3 viewNormal, viewTangent, viewBitangent;\n"
        "flat in float vertexSeed; in float vertexAge; out vec4 color;\n"
        "void main() { color = vec4(vertexColor.rgb * abs(viewNormal.z), vertexColor.a); }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    // The values an input without an array reads.
    const graphics::ShaderInterface interface = kavel::createRenderingShaderInterface();
    for (const auto& attribute : interface.vertexAttributes)
        gl.VertexAttrib4f(static_cast<GLuint>(attribute.location), attribute.defaultValue[0], attribute.defaultValue[1],
                          attribute.defaultValue[2], attribute.defaultValue[3]);
    const GLuint framebuffer =
        objects.makeColorTarget(rendererBlockFrameSize, rendererBlockFrameSize, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)
            .framebuffer;
    const GLuint array = objects.makeVertexArray(d.quad->getData(), d.quad->getDataSize(), 24, {{0, 2, 0}, {2, 4, 8}});
    const RawRendererBlockFrame raw{gl,
                                    program,
                                    framebuffer,
                                    array,
                                    gl.GetUniformLocation(program, "modelView"),
                                    gl.GetUniformLocation(program, "modelViewProjectionWindow")};
    for (auto _ : state)
        drawStraightToOpenGL(raw);
    state.counters["draws/frame"] = rendererBlockDrawsPerFrame;
}

BENCHMARK(BM_RendererBlockFrameThroughTheBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RendererBlockFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
