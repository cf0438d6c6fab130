// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) that hands on a synthetic depth map
// (a crease drawn with a known projection into a 1920 x 1080 depth target),
// through the ambient occlusion at its defaults (8 samples in the
// hemisphere, 6 blur taps) in its generator's stack, drawn through
// Layer::render3d into a 1920 x 1080 frame buffer, against raw OpenGL
// programs doing the same work on the same picture and depth texture in the
// same run (run under xvfb-run): the occlusion pass into an 8-bit grey
// target, then the blur and merge over the picture.
//
// Both sides read with the same sampler settings: the picture mip-mapped and
// trilinear without anisotropic filtering, the depth and the occlusion
// linear without it (the occlusion target's default anisotropy 16, which
// Mesa's llvmpipe pays for even where a read covers one texel, is set to 1
// on the modifier's side). Every frame starts from the same reset render
// state and blends the same way. The raw side comes twice: reading plainly,
// and reading the picture and the occlusion with explicit gradients as the
// SDK's shared texture read does. Before anything is timed, each raw side
// draws one frame and compares it with the modifier's: the run fails unless
// they agree within one step of rounding but for 2 % of the bytes (about
// 0.9 % differ, where a sample lies on the edge of the shadow range and the
// two compilers round a position differently). Every frame ends with glFinish; the ratios within
// one run are what count.
//
//   xvfb-run -a taskset -c 2 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter='AmbientOcclusion'
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Stylize/AmbientOcclusion.h>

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
namespace occlusionbench
{
using modifierbench::agrees;
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::readRawFrame;

// A camera's projection into the window's texture coordinates (x from the
// left, y from the top, both 0 to 1).
glm::mat4 benchProjection()
{
    glm::mat4 toWindow(1.0f);
    toWindow[0][0] = 0.5f;
    toWindow[1][1] = -0.5f;
    toWindow[3][0] = 0.5f;
    toWindow[3][1] = 0.5f;
    return toWindow * glm::perspective(glm::radians(60.0f), static_cast<float>(frameWidth) / frameHeight, 0.1f, 100.0f);
}

// Two planes meeting 5 m away along the vertical middle line, 3 m away at
// the sides, drawn into a depth target of the frame's size.
class CreaseDepth
{
public:
    explicit CreaseDepth(graphics::GraphicsContext* context)
    {
        target.setResolution(frameWidth, frameHeight);
        target.parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                               graphics::DepthPixelType::clamped24Bits, true, 0);
        graphics::SamplingParameters linear;
        linear.anisotropy.setValue(1, false);
        target.setSamplingParameters(linear);
        target.initialize(context, nullptr, "bench depth", false);
        if (!target.bindFrameBuffer())
            return;
        target.beginRender(glm::vec4(0.0f), true);
        kavel::GraphicsRenderer& renderer = *target.renderer;
        const glm::mat4 perspective =
            glm::perspective(glm::radians(60.0f), static_cast<float>(frameWidth) / frameHeight, 0.1f, 100.0f);
        renderer.setCamera(benchProjection(), glm::mat4(1.0f), nullptr);
        renderer.enterCamera();
        renderer.pushDepthState(true, true);
        const float a = perspective[0][0], b = perspective[1][1];
        const float side = 3.0f, middle = 5.0f, y = 1.2f * middle / b;
        if (renderer.beginUniformColorDraw(glm::vec4(1.0f)))
        {
            const auto quad = [&](glm::vec3 corner, glm::vec3 first, glm::vec3 second) {
                renderer.drawTriangle(corner, first, second);
                renderer.drawTriangle(corner + first + second, -first, -second);
            };
            quad({-1.2f * side / a, -y, -side}, {1.2f * side / a, 0.0f, side - middle}, {0.0f, 2.0f * y, 0.0f});
            quad({0.0f, -y, -middle}, {1.2f * side / a, 0.0f, middle - side}, {0.0f, 2.0f * y, 0.0f});
            renderer.endColorDraw();
        }
        renderer.popDepthState();
        renderer.leaveCamera();
        target.endRender(-1);
    }

    ~CreaseDepth() { target.release(); }
    CreaseDepth(const CreaseDepth&) = delete;
    CreaseDepth& operator=(const CreaseDepth&) = delete;

    kavel::DepthMap* getDepthMap()
    {
        return target.depthMap.sampler.getPixelBuffer() != nullptr ? &target.depthMap : nullptr;
    }

    // The depth texture's name, for the raw side.
    GLuint getTexture()
    {
        graphics::Pixel2dBuffer* pixels = target.depthMap.sampler.getPixelBuffer();
        graphics::GLPixelBuffer* texture = pixels != nullptr ? pixels->getGLPixelBuffer() : nullptr;
        return texture != nullptr ? texture->getTexture() : 0;
    }

    kavel::FrameBufferRenderer target;
};

// The image layer over the crease's depth with the ambient occlusion in its
// generator's stack, its renderer on the bench's context.
class OccludedImageLayer
{
public:
    explicit OccludedImageLayer(modifierbench::ModifierFrameBenchContext& d) : depth(d.context.get()), scene(d)
    {
        problem = scene.problem;
        if (problem.isNotEmpty())
            return;
        if (depth.getDepthMap() == nullptr)
        {
            problem = "the depth could not be drawn";
            return;
        }
        modifier = modifierbench::makeModifier("AmbientOcclusionLayerModifier", "{}");
        auto* occlusion = dynamic_cast<kavel::AmbientOcclusionLayerModifier*>(modifier.get());
        if (occlusion == nullptr)
        {
            problem = "the modifier could not be made";
            return;
        }
        scene.getGenerator().benchDepth = depth.getDepthMap();
        scene.getGenerator().modifiers.append(modifier.get(), false);
        occlusion->getOcclusionRenderer().initialize(d.context.get(), occlusion, "bench occlusion", false);
        graphics::SamplingParameters linear;
        linear.anisotropy.setValue(1, false);
        occlusion->getOcclusionRenderer().setSamplingParameters(linear);
    }

    ~OccludedImageLayer()
    {
        if (modifier.get() != nullptr)
            modifier->onUnload();
    }

    OccludedImageLayer(const OccludedImageLayer&) = delete;
    OccludedImageLayer& operator=(const OccludedImageLayer&) = delete;

    bool drawFrame() { return scene.drawFrame(); }
    std::vector<uint8_t> readFrame() { return scene.readFrame(); }
    GLuint getDepthTexture() { return depth.getTexture(); }

    juce::String problem;

private:
    CreaseDepth depth;
    modifierbench::ImageLayerFrame scene;
    qix::Ref<kavel::LayerModifier> modifier;
};

void BM_ImageThroughAmbientOcclusion(benchmark::State& state)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    OccludedImageLayer scene(d);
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

// The depth map's reads, at texture coordinates that run down the window.
const char* const depthFunctions = "uniform sampler2D depth;\n"
                                   "uniform mat4 projection;\n"
                                   "uniform mat4 inverseProjection;\n"
                                   "uniform vec2 texel;\n"
                                   "vec3 positionAt(vec2 t) {\n"
                                   "  float z = texture(depth, vec2(t.x, 1.0 - t.y)).r * 2.0 - 1.0;\n"
                                   "  vec4 p = inverseProjection * vec4(t, z, 1.0);\n"
                                   "  return p.xyz / p.w;\n"
                                   "}\n";

const char* const randomFunctions = "uint hash(uint x) { x += x << 10u; x ^= x >> 6u; x += x << 3u; x ^= x >> 11u;\n"
                                    "  x += x << 15u; return x; }\n"
                                    "float construct(uint m) { return uintBitsToFloat((m & 0x007FFFFFu) | 0x3F800000u) "
                                    "- 1.0; }\n"
                                    "float random2(vec2 v) { uvec2 u = floatBitsToUint(v); return construct(hash(u.x ^ "
                                    "hash(u.y))); }\n"
                                    "float random3(vec3 v) { uvec3 u = floatBitsToUint(v);\n"
                                    "  return construct(hash(u.x ^ hash(u.y) ^ hash(u.z))); }\n";

// The occlusion in the hemisphere, its parameters uniforms as the block's
// (the defaults: 8 samples of radius 0.5, a shadow range from 0.1 to 2.1 m).
std::string occlusionSource()
{
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "uniform int complexity;\n"
                       "uniform float radius;\n"
                       "uniform vec2 shadowRange;\n"
                       "out vec4 result;\n")
           + depthFunctions + randomFunctions
           + "vec3 onSphere(inout vec3 seed) {\n"
             "  vec3 v = normalize(vec3(2.0 * random3(seed.xyz) - 1.0, 2.0 * random3(seed.yzx) - 1.0,\n"
             "                          2.0 * random3(seed.zxy) - 1.0));\n"
             "  seed.z += 0.001; return v; }\n"
             "vec3 inHemisphere(inout vec3 seed) {\n"
             "  float a = random3(seed);\n"
             "  vec3 v = normalize(vec3(2.0 * random3(seed.xyz) - 1.0, 2.0 * random3(seed.yzx) - 1.0,\n"
             "                          random3(seed.zxy)));\n"
             "  seed.z += 0.001; return v * (a * a); }\n"
             "void main() {\n"
             "  vec2 t = vec2(uv.x, 1.0 - uv.y);\n"
             "  vec3 seed = vec3(t, 1.0);\n"
             "  vec3 p = positionAt(t);\n"
             "  vec3 n = normalize(cross(positionAt(t + vec2(0.0, texel.y)) - p, positionAt(t + vec2(texel.x, 0.0)) - "
             "p));\n"
             "  vec3 r = onSphere(seed);\n"
             "  vec3 tangent = normalize(r - dot(r, n) * n);\n"
             "  vec3 bitangent = cross(n, tangent);\n"
             "  float occlusion = 0.0;\n"
             "  for (int i = 0; i < complexity; ++i) {\n"
             "    vec3 h = inHemisphere(seed);\n"
             "    vec3 q = p + radius * (tangent * h.x + bitangent * h.y + n * h.z);\n"
             "    vec4 projected = projection * vec4(q, 1.0);\n"
             "    projected /= projected.w;\n"
             "    float delta = positionAt(projected.xy).z - q.z;\n"
             "    if (shadowRange.x < delta && delta < shadowRange.y) occlusion += 1.0;\n"
             "  }\n"
             "  float value = clamp(1.0 - occlusion / float(complexity), 0.0, 1.0);\n"
             "  result = vec4(value);\n"
             "}\n";
}

// How the raw side reads the picture and the occlusion: plainly, or with
// the position's gradients as the SDK's shared read does.
std::string mergeSource(bool withGradients)
{
    const std::string read = withGradients ? "vec4 sampleAt(sampler2D s, vec2 p) { return textureGrad(s, p, "
                                             "dFdx(p), dFdy(p)); }\n"
                                           : "vec4 sampleAt(sampler2D s, vec2 p) { return texture(s, p); }\n";
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "uniform sampler2D picture;\n"
                       "uniform sampler2D occlusion;\n"
                       "uniform int blurComplexity;\n"
                       "uniform float blurRadius;\n"
                       "uniform float blurPrecision;\n"
                       "uniform vec4 color;\n"
                       "out vec4 result;\n")
           + depthFunctions + randomFunctions + read
           + "void main() {\n"
             "  vec2 t = vec2(uv.x, 1.0 - uv.y);\n"
             "  float centre = sampleAt(occlusion, vec2(t.x, 1.0 - t.y)).r;\n"
             "  float d0 = positionAt(t).z;\n"
             "  float sum = centre, count = 1.0;\n"
             "  for (int i = 0; i < blurComplexity; ++i) {\n"
             "    float distance = random2(t + vec2(float(i), float(i))) * blurRadius;\n"
             "    distance = distance * distance;\n"
             "    float angle = float(i) * 3.14159 * 2.0 / float(blurComplexity);\n"
             "    vec2 tap = t + vec2(sin(angle), cos(angle)) * distance;\n"
             "    if (abs(d0 - positionAt(tap).z) < blurPrecision) {\n"
             "      sum += sampleAt(occlusion, vec2(tap.x, 1.0 - tap.y)).r;\n"
             "      count += 1.0;\n"
             "    }\n"
             "  }\n"
             "  float occluded = clamp(1.0 - sum / count, 0.0, 1.0) * color.a * 2.0;\n"
             "  vec4 target = sampleAt(picture, vec2(t.x, t.y));\n"
             "  vec4 source = clamp(color * occluded, 0.0, 1.0);\n"
             "  vec4 c = target.a == 0.0 ? source : source.a == 0.0 ? target\n"
             "         : vec4(source.rgb + target.rgb * (1.0 - source.a), source.a + target.a - source.a * "
             "target.a);\n"
             "  result = vec4(c.rgb * c.a, c.a);\n"
             "}\n";
}

void ambientOcclusionStraightToOpenGL(benchmark::State& state, bool withGradients)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    OccludedImageLayer scene(d);
    if (scene.problem.isNotEmpty() || !scene.drawFrame())
    {
        state.SkipWithError("the modifier's frame could not be drawn");
        return;
    }
    const std::vector<uint8_t> byTheModifier = scene.readFrame();
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string occlusionText = occlusionSource();
    const std::string mergeText = mergeSource(withGradients);
    const GLuint occlusion = objects.makeProgram(rawVertexSource, occlusionText.c_str());
    const GLuint merge = objects.makeProgram(rawVertexSource, mergeText.c_str());
    if (!graphicsbench::isLinked(state, gl, occlusion) || !graphicsbench::isLinked(state, gl, merge))
        return;
    const auto frame = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const auto grey = objects.makeColorTarget(frameWidth, frameHeight, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint linearSampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const glm::mat4 projection = benchProjection();
    const glm::mat4 inverse = glm::inverse(projection);
    for (const GLuint program : {occlusion, merge})
    {
        gl.UseProgram(program);
        gl.Uniform1i(gl.GetUniformLocation(program, "depth"), 0);
        gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 1);
        gl.Uniform1i(gl.GetUniformLocation(program, "occlusion"), 2);
        gl.UniformMatrix4fv(gl.GetUniformLocation(program, "projection"), 1, GL_FALSE, &projection[0][0]);
        gl.UniformMatrix4fv(gl.GetUniformLocation(program, "inverseProjection"), 1, GL_FALSE, &inverse[0][0]);
        gl.Uniform2f(gl.GetUniformLocation(program, "texel"), 1.0f / frameWidth, 1.0f / frameHeight);
    }
    // The parameters as uniforms, as the modifier's blocks have them.
    gl.UseProgram(occlusion);
    gl.Uniform1i(gl.GetUniformLocation(occlusion, "complexity"), 8);
    gl.Uniform1f(gl.GetUniformLocation(occlusion, "radius"), 0.5f);
    gl.Uniform2f(gl.GetUniformLocation(occlusion, "shadowRange"), 0.1f, 2.1f);
    gl.UseProgram(merge);
    gl.Uniform1i(gl.GetUniformLocation(merge, "blurComplexity"), 6);
    gl.Uniform1f(gl.GetUniformLocation(merge, "blurRadius"), 0.005f);
    gl.Uniform1f(gl.GetUniformLocation(merge, "blurPrecision"), 0.3f);
    gl.Uniform4f(gl.GetUniformLocation(merge, "color"), 0.0f, 0.0f, 0.0f, 0.5f);
    const auto drawFrame = [&] {
        graphicsbench::beginClearedFrame(gl, grey.framebuffer, frameWidth, frameHeight);
        gl.Disable(GL_BLEND);
        gl.UseProgram(occlusion);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, scene.getDepthTexture());
        gl.BindSampler(0, linearSampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        graphicsbench::beginBlendedFrame(gl, frame.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(merge);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.BindSampler(1, pictureSampler);
        gl.ActiveTexture(GL_TEXTURE2);
        gl.BindTexture(GL_TEXTURE_2D, grey.texture);
        gl.BindSampler(2, linearSampler);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindSampler(1, 0);
        gl.BindSampler(2, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    drawFrame();
    if (!agrees(state, byTheModifier, readRawFrame(gl, frame.framebuffer), 0.02))
        return;
    for (auto _ : state)
        drawFrame();
}

void BM_ImageThroughAmbientOcclusionStraightToOpenGL(benchmark::State& state)
{
    ambientOcclusionStraightToOpenGL(state, false);
}

void BM_ImageThroughAmbientOcclusionWithGradientsStraightToOpenGL(benchmark::State& state)
{
    ambientOcclusionStraightToOpenGL(state, true);
}
} // namespace occlusionbench
} // namespace

BENCHMARK(occlusionbench::BM_ImageThroughAmbientOcclusion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(occlusionbench::BM_ImageThroughAmbientOcclusionStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(occlusionbench::BM_ImageThroughAmbientOcclusionWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
