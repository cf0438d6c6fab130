// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) that hands on a synthetic depth map
// (64 columns from 0.5 m at the left to 20 m at the right, drawn with a known
// projection into a 1920 x 1080 depth target), through the depth of field at
// its defaults in its generator's stack, drawn through Layer::render3d into
// a 1920 x 1080 frame buffer, against raw OpenGL programs doing the same
// work on the same picture and depth texture in the same run (run under
// xvfb-run): the three cuts into 8-bit targets, the near and far layers
// each blurred as the default blur does (a quarter-resolution copy, two
// 16-tap passes 4 pixels apart, the final mix drawn into a full-size target
// of its own), and the recomposition, which shows the picture as it is
// where the mask is 0, as the modifier's does.
//
// Both sides read with the same sampler settings: the picture mip-mapped and
// trilinear without anisotropic filtering, the depth and every target linear
// without it (the SDK's targets default to anisotropy 16, which Mesa's
// llvmpipe pays for even where a read covers one texel; the bench sets 1 on
// the modifier's and its blur's). Every frame starts from the same reset
// render state and blends the same way. The raw side comes twice: reading
// the targets plainly, and with explicit gradients as the SDK's shared
// texture read does. Before anything is timed, each raw side draws one frame
// and compares it with the modifier's: the run fails unless they agree
// within one step of rounding but for 0.5 % of the bytes (they agree
// exactly).
// Every frame ends with glFinish; the ratios within one run are what count.
//
//   xvfb-run -a taskset -c 2 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter='DepthOfField'
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>
#include <Plugins/Layer/Modifier/Blur/DepthOfField.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <graphics/GLPixelBuffer.h>
#include <graphics/SamplingParameters.h>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

namespace
{
// Named apart: a unity build joins the bench files' unnamed namespaces.
namespace focusbench
{
using modifierbench::agrees;
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::readRawFrame;

constexpr int columns = 64;
constexpr int quarterWidth = frameWidth / 4;
constexpr int quarterHeight = frameHeight / 4;

glm::mat4 benchPerspective()
{
    return glm::perspective(glm::radians(60.0f), static_cast<float>(frameWidth) / frameHeight, 0.1f, 100.0f);
}

// A camera's projection into the window's texture coordinates (x from the
// left, y from the top, both 0 to 1).
glm::mat4 benchProjection()
{
    glm::mat4 toWindow(1.0f);
    toWindow[0][0] = 0.5f;
    toWindow[1][1] = -0.5f;
    toWindow[3][0] = 0.5f;
    toWindow[3][1] = 0.5f;
    return toWindow * benchPerspective();
}

// Linear reads without anisotropic filtering.
struct LinearWithoutAnisotropy
{
    LinearWithoutAnisotropy() { parameters.anisotropy.setValue(1, false); }
    graphics::SamplingParameters parameters;
};

// The columns facing the camera, drawn into a depth target of the frame's size.
class RampDepth
{
public:
    explicit RampDepth(graphics::GraphicsContext* context)
    {
        target.setResolution(frameWidth, frameHeight);
        target.parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                               graphics::DepthPixelType::clamped24Bits, true, 0);
        const LinearWithoutAnisotropy linear;
        target.setSamplingParameters(linear.parameters);
        target.initialize(context, nullptr, "bench depth", false);
        if (!target.bindFrameBuffer())
            return;
        target.beginRender(glm::vec4(0.0f), true);
        kavel::GraphicsRenderer& renderer = *target.renderer;
        const glm::mat4 perspective = benchPerspective();
        const float a = perspective[0][0], b = perspective[1][1];
        renderer.setCamera(benchProjection(), glm::mat4(1.0f), nullptr);
        renderer.enterCamera();
        renderer.pushDepthState(true, true);
        if (renderer.beginUniformColorDraw(glm::vec4(1.0f)))
        {
            for (int i = 0; i < columns; ++i)
            {
                const float d = 0.5f + 19.5f * static_cast<float>(i) / (columns - 1);
                const float x0 = i == 0 ? -1.2f : -1.0f + 2.0f * static_cast<float>(i) / columns;
                const float x1 = i == columns - 1 ? 1.2f : -1.0f + 2.0f * static_cast<float>(i + 1) / columns;
                const glm::vec3 corner(x0 * d / a, -1.2f * d / b, -d), first((x1 - x0) * d / a, 0.0f, 0.0f),
                    second(0.0f, 2.4f * d / b, 0.0f);
                renderer.drawTriangle(corner, first, second);
                renderer.drawTriangle(corner + first + second, -first, -second);
            }
            renderer.endColorDraw();
        }
        renderer.popDepthState();
        renderer.leaveCamera();
        target.endRender(-1);
    }

    ~RampDepth() { target.release(); }
    RampDepth(const RampDepth&) = delete;
    RampDepth& operator=(const RampDepth&) = delete;

    kavel::DepthMap* getDepthMap()
    {
        return target.depthMap.sampler.getPixelBuffer() != nullptr ? &target.depthMap : nullptr;
    }

    GLuint getTexture()
    {
        graphics::Pixel2dBuffer* pixels = target.depthMap.sampler.getPixelBuffer();
        graphics::GLPixelBuffer* texture = pixels != nullptr ? pixels->getGLPixelBuffer() : nullptr;
        return texture != nullptr ? texture->getTexture() : 0;
    }

    kavel::FrameBufferRenderer target;
};

// The image layer over the ramp's depth with the depth of field in its
// generator's stack, its renderers and its blur's on the bench's context.
class FocusedImageLayer
{
public:
    explicit FocusedImageLayer(modifierbench::ModifierFrameBenchContext& d) : depth(d.context.get()), scene(d)
    {
        problem = scene.problem;
        if (problem.isNotEmpty())
            return;
        if (depth.getDepthMap() == nullptr)
        {
            problem = "the depth could not be drawn";
            return;
        }
        modifier = modifierbench::makeModifier("DepthOfFieldLayerModifier", "{}");
        auto* dof = dynamic_cast<kavel::DepthOfFieldLayerModifier*>(modifier.get());
        auto* shape = dof != nullptr ? dynamic_cast<kavel::BlurShape2d*>(dof->blurModifier.shape.get()) : nullptr;
        if (shape == nullptr)
        {
            problem = "the modifier could not be made";
            return;
        }
        scene.getGenerator().benchDepth = depth.getDepthMap();
        scene.getGenerator().modifiers.append(modifier.get(), false);
        graphics::GraphicsContext* context = d.context.get();
        const LinearWithoutAnisotropy without;
        const graphics::SamplingParameters& linear = without.parameters;
        for (int i = 0; i < kavel::DepthOfFieldLayerModifier::numTargets; ++i)
        {
            const auto which = static_cast<kavel::DepthOfFieldLayerModifier::Target>(i);
            dof->getTarget(which).initialize(context, dof, kavel::DepthOfFieldLayerModifier::getTargetSuffix(which),
                                             false);
            dof->getTarget(which).setSamplingParameters(linear);
        }
        dof->getPreRasterizer().initialize(context, dof, juce::String(), false);
        kavel::BlurLayerModifier& blur = dof->blurModifier;
        blur.getDownSampler().initialize(context, &blur, "bench down-sampling", false);
        blur.getDownSampler().setSamplingParameters(linear);
        shape->getFirstPassRenderer().initialize(context, shape, "bench Blur-X", false);
        shape->getFirstPassRenderer().setSamplingParameters(linear);
        shape->getSecondPassRenderer().initialize(context, shape, "bench Blur-Y", false);
        shape->getSecondPassRenderer().setSamplingParameters(linear);
    }

    ~FocusedImageLayer()
    {
        if (auto* dof = dynamic_cast<kavel::DepthOfFieldLayerModifier*>(modifier.get()))
        {
            if (dof->blurModifier.shape.get() != nullptr)
                dof->blurModifier.shape.get()->onUnload();
            dof->blurModifier.onUnload();
            dof->onUnload();
        }
    }

    FocusedImageLayer(const FocusedImageLayer&) = delete;
    FocusedImageLayer& operator=(const FocusedImageLayer&) = delete;

    bool drawFrame() { return scene.drawFrame(); }
    std::vector<uint8_t> readFrame() { return scene.readFrame(); }
    GLuint getDepthTexture() { return depth.getTexture(); }

    juce::String problem;

private:
    RampDepth depth;
    modifierbench::ImageLayerFrame scene;
    qix::Ref<kavel::LayerModifier> modifier;
};

void BM_ImageThroughDepthOfField(benchmark::State& state)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    FocusedImageLayer scene(d);
    if (scene.problem.isNotEmpty())
    {
        state.SkipWithError(scene.problem.toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        if (!scene.drawFrame())
        {
            state.SkipWithError("the frame buffer could not be bound");
            return;
        }
    }
}

const char* const rawVertexSource = "#version 330 core\n"
                                    "layout(location = 0) in vec2 position;\n"
                                    "out vec2 uv;\n"
                                    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); "
                                    "}\n";

// One cut: the picture (in its own coordinates, y down) with the alpha of
// the depth's two edges, straight.
const char* const cutSource =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "uniform sampler2D depth;\n"
    "uniform sampler2D picture;\n"
    "uniform mat4 inverseProjection;\n"
    "uniform vec4 range;\n"
    "out vec4 result;\n"
    "float visibility(float z, float offset, float size) { return clamp((z + offset) * size + 1.0, 0.0, 1.0); }\n"
    "void main() {\n"
    "  vec2 t = vec2(uv.x, 1.0 - uv.y);\n"
    "  vec4 p = inverseProjection * vec4(t, texture(depth, uv).r * 2.0 - 1.0, 1.0);\n"
    "  float z = p.z / p.w;\n"
    "  vec4 c = textureGrad(picture, t, dFdx(t), dFdy(t));\n"
    "  result = vec4(c.rgb, c.a * visibility(z, range.x, -range.y) * visibility(z, range.z, range.w));\n"
    "}\n";

// How the raw side reads the targets: plainly, or with the position's
// gradients as the SDK's shared texture read does.
std::string readFunction(bool withGradients)
{
    return withGradients ? "vec4 sampleAt(sampler2D s, vec2 p) { return textureGrad(s, p, dFdx(p), dFdy(p)); }\n"
                         : "vec4 sampleAt(sampler2D s, vec2 p) { return texture(s, p); }\n";
}

// A target read as it is, at another size.
const char* const copySource = "uniform sampler2D picture;\n"
                               "void main() { result = sampleAt(picture, uv); }\n";

// A 16-tap pass of the kernel, centred on the pixel.
const char* const passSource = "uniform sampler2D picture;\n"
                               "uniform vec2 step;\n"
                               "uniform float weights[16];\n"
                               "void main() {\n"
                               "  vec4 sum = vec4(0.0);\n"
                               "  for (int i = 0; i < 16; ++i)\n"
                               "    sum += weights[i] * sampleAt(picture, uv + (float(i) - 7.5) * step);\n"
                               "  result = sum;\n"
                               "}\n";

// The blur's final mix at full intensity, gain 1 and no source.
const char* const finalSource = "uniform sampler2D picture;\n"
                                "uniform sampler2D blurred;\n"
                                "uniform float gain, intensity;\n"
                                "void main() {\n"
                                "  vec4 b = sampleAt(blurred, uv);\n"
                                "  b.rgb *= gain;\n"
                                "  result = mix(sampleAt(picture, uv), b, intensity);\n"
                                "}\n";

// The focus layer over the far layer, the near layer over both; drawn
// premultiplied. Where the mask is 0 the picture shows as it is, as in the
// modifier (with the bench's full mask that side is never taken).
const char* const recomposeSource =
    "uniform sampler2D nearLayer;\n"
    "uniform sampler2D focusLayer;\n"
    "uniform sampler2D farLayer;\n"
    "uniform sampler2D picture;\n"
    "uniform float intensity;\n"
    "void main() {\n"
    "  if (intensity == 0.0) {\n"
    "    vec2 t = vec2(uv.x, 1.0 - uv.y);\n"
    "    vec4 c = textureGrad(picture, t, dFdx(t), dFdy(t));\n"
    "    result = vec4(c.rgb * c.a, c.a);\n"
    "    return;\n"
    "  }\n"
    "  vec4 n = sampleAt(nearLayer, uv), f = sampleAt(focusLayer, uv), r = sampleAt(farLayer, uv);\n"
    "  vec4 res = vec4(mix(r.rgb, f.rgb, f.a), clamp(r.a + f.a, 0.0, 1.0));\n"
    "  res = vec4(mix(res.rgb, n.rgb, n.a), clamp(res.a + n.a, 0.0, 1.0));\n"
    "  result = vec4(res.rgb * res.a, res.a);\n"
    "}\n";

// A whole program: its read, then its body.
std::string withRead(const char* body, bool withGradients)
{
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "out vec4 result;\n")
           + readFunction(withGradients) + body;
}

void depthOfFieldStraightToOpenGL(benchmark::State& state, bool withGradients)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    FocusedImageLayer scene(d);
    if (scene.problem.isNotEmpty() || !scene.drawFrame())
    {
        state.SkipWithError("the modifier's frame could not be drawn");
        return;
    }
    const std::vector<uint8_t> byTheModifier = scene.readFrame();
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    kavel::fillGaussianKernel(kernel);

    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint cut = objects.makeProgram(rawVertexSource, cutSource);
    const std::string copyText = withRead(copySource, withGradients), passText = withRead(passSource, withGradients);
    const std::string finalText = withRead(finalSource, withGradients);
    const std::string recomposeText = withRead(recomposeSource, withGradients);
    const GLuint copy = objects.makeProgram(rawVertexSource, copyText.c_str());
    const GLuint pass = objects.makeProgram(rawVertexSource, passText.c_str());
    const GLuint final = objects.makeProgram(rawVertexSource, finalText.c_str());
    const GLuint recompose = objects.makeProgram(rawVertexSource, recomposeText.c_str());
    for (const GLuint program : {cut, copy, pass, final, recompose})
        if (!graphicsbench::isLinked(state, gl, program))
            return;
    const auto full = [&] {
        return objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    };
    const auto quarter = [&] {
        return objects.makeColorTarget(quarterWidth, quarterHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    };
    const auto frame = full();
    const auto nearCut = full(), focusCut = full(), farCut = full(), nearBlurred = full(), farBlurred = full();
    const auto reduced = quarter(), horizontal = quarter(), vertical = quarter();
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint linear = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const glm::mat4 inverse = glm::inverse(benchProjection());
    gl.UseProgram(cut);
    gl.Uniform1i(gl.GetUniformLocation(cut, "depth"), 0);
    gl.Uniform1i(gl.GetUniformLocation(cut, "picture"), 1);
    gl.UniformMatrix4fv(gl.GetUniformLocation(cut, "inverseProjection"), 1, GL_FALSE, &inverse[0][0]);
    gl.UseProgram(pass);
    gl.Uniform1i(gl.GetUniformLocation(pass, "picture"), 0);
    for (int i = 0; i < 16; ++i)
    {
        const std::string weight = "weights[" + std::to_string(i) + "]";
        gl.Uniform1f(gl.GetUniformLocation(pass, weight.c_str()), kernel.getData()[i]);
    }
    gl.UseProgram(final);
    gl.Uniform1i(gl.GetUniformLocation(final, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(final, "blurred"), 1);
    gl.Uniform1f(gl.GetUniformLocation(final, "gain"), 1.0f);
    gl.Uniform1f(gl.GetUniformLocation(final, "intensity"), 1.0f);
    gl.UseProgram(recompose);
    gl.Uniform1i(gl.GetUniformLocation(recompose, "nearLayer"), 0);
    gl.Uniform1i(gl.GetUniformLocation(recompose, "focusLayer"), 1);
    gl.Uniform1i(gl.GetUniformLocation(recompose, "farLayer"), 2);
    gl.Uniform1i(gl.GetUniformLocation(recompose, "picture"), 3);
    gl.Uniform1f(gl.GetUniformLocation(recompose, "intensity"), 1.0f);

    const auto bind = [&](int unit, GLuint texture, GLuint sampler) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(static_cast<GLuint>(unit), sampler);
    };
    const auto begin = [&](GLuint framebuffer, int width, int height, GLuint program) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, width, height);
        gl.Disable(GL_BLEND);
        gl.UseProgram(program);
        gl.BindVertexArray(array);
    };
    // D = 10, R = 6, N = F = 3.
    const float h = 3.0f, n = 3.0f, f = 3.0f, focal = 10.0f;
    const auto drawCut = [&](GLuint framebuffer, float x, float y, float z, float w) {
        begin(framebuffer, frameWidth, frameHeight, cut);
        gl.Uniform4f(gl.GetUniformLocation(cut, "range"), x, y, z, w);
        bind(0, scene.getDepthTexture(), linear);
        bind(1, picture, pictureSampler);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    };
    const auto blur = [&](GLuint layer, GLuint framebuffer) {
        begin(reduced.framebuffer, quarterWidth, quarterHeight, copy);
        bind(0, layer, linear);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        begin(horizontal.framebuffer, quarterWidth, quarterHeight, pass);
        gl.Uniform2f(gl.GetUniformLocation(pass, "step"), 4.0f / frameWidth, 0.0f);
        bind(0, reduced.texture, linear);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        begin(vertical.framebuffer, quarterWidth, quarterHeight, pass);
        gl.Uniform2f(gl.GetUniformLocation(pass, "step"), 0.0f, 4.0f / frameHeight);
        bind(0, horizontal.texture, linear);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        begin(framebuffer, frameWidth, frameHeight, final);
        bind(0, layer, linear);
        bind(1, vertical.texture, linear);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    };
    const auto drawFrame = [&] {
        drawCut(nearCut.framebuffer, -1.0f, 1.0f, focal - h - n, 1.0f / n);
        drawCut(focusCut.framebuffer, focal - h - n, 1.0f / n, focal + h, 1.0f / f);
        drawCut(farCut.framebuffer, focal + h, 1.0f / f, 1.0f, -1.0f);
        blur(nearCut.texture, nearBlurred.framebuffer);
        blur(farCut.texture, farBlurred.framebuffer);
        graphicsbench::beginBlendedFrame(gl, frame.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(recompose);
        gl.BindVertexArray(array);
        bind(0, nearBlurred.texture, linear);
        bind(1, focusCut.texture, linear);
        bind(2, farBlurred.texture, linear);
        bind(3, picture, pictureSampler);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        for (int unit : {3, 2, 1, 0})
            bind(unit, 0, 0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    drawFrame();
    if (!agrees(state, byTheModifier, readRawFrame(gl, frame.framebuffer), 0.005))
        return;
    for (auto _ : state)
        drawFrame();
}

void BM_ImageThroughDepthOfFieldStraightToOpenGL(benchmark::State& state)
{
    depthOfFieldStraightToOpenGL(state, false);
}

void BM_ImageThroughDepthOfFieldWithGradientsStraightToOpenGL(benchmark::State& state)
{
    depthOfFieldStraightToOpenGL(state, true);
}
} // namespace focusbench
} // namespace

BENCHMARK(focusbench::BM_ImageThroughDepthOfField)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(focusbench::BM_ImageThroughDepthOfFieldStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(focusbench::BM_ImageThroughDepthOfFieldWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
