// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) drawn through Layer::render3d into
// a 1920 x 1080 frame buffer, in the same run (run under xvfb-run):
//
// - through the optical flow with four levels: the layer drawn into one of
//   two frame targets with mip-maps, the level passes 3, 2 and 1 into
//   targets of W/6, W/4 and W/2 (with mip-maps, as the quality asks), each
//   reading the frames texel by texel at its mip level, and the finest pass
//   drawn by the layer; against hand-written programs doing the same passes
//   into the same targets;
// - through the frame delay: the layer drawn into one of two targets and the
//   previous one composited over it by "difference"; against raw OpenGL
//   copying the picture into one of two targets and compositing it with the
//   other.
//
// The raw sides read the picture, the frames and the previous level
// plainly, with the gradients of their coordinate given explicitly, or as
// the SDK's shared texture read does (explicit gradients, premultiplied
// frames decoded to the straight colours the shading works on, and written
// premultiplied again). Every side samples without anisotropic filtering and
// starts each frame from the engine's reset render state; every frame ends
// with glFinish; the ratios within one run are what count. The picture
// moves: every other frame it is the bench picture moved by a few pixels,
// each uploaded once, so that every frame differs from the one before it on
// both sides alike.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter=FrameHistory
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Utility/FrameHistoryModifiers.h>

#include <benchmark/benchmark.h>

#include <glm/vec2.hpp>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace framehistorybench
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::makeModifier;
using modifierbench::ModifierFrameBenchContext;

constexpr int flowLevels = 4;
// How far the picture moves between two frames, in pixels.
constexpr int moveX = 2, moveY = 1;

// The image layer's picture in motion: its generator shows the bench
// picture on even frames and the moved one on odd frames, both uploaded
// once, as a player shows the frames of a video one after the other.
class MovingPicture
{
public:
    MovingPicture(ModifierFrameBenchContext& d, modifierbench::BenchImageFileGenerator& generator)
        : d(d), generator(generator), still(generator.gpuImage)
    {
        if (moved.content.get() == nullptr || !generator.uploadPicture(*d.context, *moved.content))
            problem = "the moved picture could not be read or uploaded";
        shifted = generator.gpuImage;
        generator.gpuImage = still;
        generator.texture.setPixelBuffer(still.get());
    }
    ~MovingPicture()
    {
        generator.texture.setPixelBuffer(still.get());
        if (shifted.get() != nullptr)
            d.context->releasePixel2dBuffer(shifted.get());
    }
    MovingPicture(const MovingPicture&) = delete;
    MovingPicture& operator=(const MovingPicture&) = delete;

    // The picture of frame `number`.
    void show(int64_t number) { generator.texture.setPixelBuffer((number % 2 == 0 ? still : shifted).get()); }

    juce::String problem;

private:
    ModifierFrameBenchContext& d;
    modifierbench::BenchImageFileGenerator& generator;
    const modifierbench::PngPicture moved{modifierbench::benchPicture(moveX, moveY)};
    const qix::Ref<graphics::Pixel2dBuffer> still;
    qix::Ref<graphics::Pixel2dBuffer> shifted;
};

// The layer's frames through the modifier of the class with the state given;
// with `lastFrame`, untimed, two frames and the second read back.
void drawHistoryFrames(benchmark::State& state, const char* className, const char* text,
                       std::vector<uint8_t>* lastFrame = nullptr)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifierbench::ImageLayerFrame scene(d);
    if (scene.problem.isNotEmpty())
    {
        state.SkipWithError(scene.problem.toRawUTF8());
        return;
    }
    MovingPicture picture(d, scene.getGenerator());
    if (picture.problem.isNotEmpty())
    {
        state.SkipWithError(picture.problem.toRawUTF8());
        return;
    }
    const qix::Ref<kavel::LayerModifier> made = makeModifier(className, text);
    auto* history = dynamic_cast<kavel::FrameDelayBasedLayerModifier*>(made.get());
    if (history == nullptr)
    {
        state.SkipWithError("no frame-history modifier");
        return;
    }
    scene.getGenerator().modifiers.append(history, false);
    // Outside a live document the modifier has no graphics context of its
    // own: its renderers get the bench's first, then it loads.
    for (int i = 0; i < 2; ++i)
        history->getFrameRenderer(i).initialize(d.context.get(), history, juce::String(), false);
    auto* flow = dynamic_cast<kavel::OpticalFlowLayerModifier*>(history);
    if (flow != nullptr)
        for (int k = 0; k < kavel::OpticalFlowLayerModifier::maximumLevels; ++k)
            flow->getLevelRenderer(k).initialize(d.context.get(), flow, juce::String(), false);
    history->preload(nullptr);
    int64_t number = 0;
    const auto frame = [&] {
        picture.show(number++);
        return scene.drawFrame();
    };
    if (lastFrame == nullptr)
        for (auto _ : state)
        {
            if (!frame())
            {
                state.SkipWithError("no frame buffer");
                break;
            }
        }
    else if (frame() && frame())
        *lastFrame = scene.readFrame();
    state.counters["combined"] = history->lastOutput.get() != nullptr ? 1.0 : 0.0;
    history->unload(false);
}

const char* const flowState = "{numIterations = 4, rasterizeQuality = {automatic = False, enableMipMapping = True, "
                              "samplingParameters = {anisotropy = 1}}}";
const char* const delayState = "{rasterizeQuality = {automatic = False, samplingParameters = {anisotropy = 1}}}";

void BM_FrameHistoryImageLayerThroughFourLevelsOfOpticalFlow(benchmark::State& state)
{
    drawHistoryFrames(state, "OpticalFlowLayerModifier", flowState);
}

void BM_FrameHistoryImageLayerThroughFrameDelay(benchmark::State& state)
{
    drawHistoryFrames(state, "FrameDelayLayerModifier", delayState);
}

const char* const fullFrameVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";

// How a raw side reads a texture: plainly, with the gradients of its
// coordinate given explicitly, or as the SDK's shared read does (explicit
// gradients, and a premultiplied frame decoded to straight colours, which
// the shading works on and a draw premultiplies again).
enum class Read
{
    plainly,
    withGradients,
    asTheSharedRead,
    // As the shared read, in the program of a modified texture: where the
    // mask is 0 the current frame is read instead, a branch the software
    // rasterizer takes on both sides.
    asTheSharedReadWithTheMaskSwitch
};

bool readsShared(Read read)
{
    return read == Read::asTheSharedRead || read == Read::asTheSharedReadWithTheMaskSwitch;
}

// The start of main for the mask switch: the current frame where the mask
// weight is 0.
std::string maskSwitch(Read read)
{
    return read == Read::asTheSharedReadWithTheMaskSwitch
               ? "  if (maskWeight == 0.0) {\n"
                 "    vec4 m = decoded(textureGrad(current, uv, dFdx(uv), dFdy(uv)));\n"
                 "    result = vec4(m.rgb * m.a, m.a);\n"
                 "    return;\n"
                 "  }\n"
               : "";
}

std::string readOf(const char* sampler, const char* at, Read read, bool premultipliedFrame = true)
{
    const std::string gradients =
        std::string("textureGrad(") + sampler + ", " + at + ", dFdx(" + at + "), dFdy(" + at + "))";
    switch (read)
    {
        case Read::plainly: return std::string("texture(") + sampler + ", " + at + ")";
        case Read::withGradients: return gradients;
        default: return premultipliedFrame ? "decoded(" + gradients + ")" : gradients;
    }
}

// What a pass writes: premultiplied, as a draw of straight shading writes it.
std::string written(const char* colour, Read read)
{
    return readsShared(read) ? std::string("vec4(") + colour + ".rgb * " + colour + ".a, " + colour + ".a)"
                             : std::string(colour);
}

const char* const decodedFunction = "vec4 decoded(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : c; }\n";

// The picture drawn whole, flipped when stored from its top row.
std::string copySource(Read read)
{
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "uniform sampler2D picture;\n"
                       "uniform bool flip;\n"
                       "out vec4 result;\n"
                       "void main() {\n"
                       "  vec2 p = flip ? vec2(uv.x, 1.0 - uv.y) : uv;\n"
                       "  vec4 c = ")
           + readOf("picture", "p", read, false) + ";\n  result = " + written("c", read) + ";\n}\n";
}

// One level of the flow: the frames read texel by texel at `lod`, the flow
// of the level before read at the same point.
std::string flowSource(Read read)
{
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "uniform sampler2D current;\n"
                       "uniform sampler2D previous;\n"
                       "uniform sampler2D coarser;\n"
                       "uniform bool fromZero;\n"
                       "uniform int lod;\n"
                       "uniform vec3 powers;\n"
                       "uniform float zeroThreshold, lambda, maskWeight;\n"
                       "out vec4 result;\n")
           + decodedFunction
           + std::string("vec4 at(sampler2D s, ivec2 p, ivec2 size) {\n"
                         "  return texelFetch(s, clamp(p, ivec2(0), size - ivec2(1)), lod); }\n"
                         "void main() {\n")
           + maskSwitch(read)
           + std::string("  ivec2 size = textureSize(current, lod);\n"
                         "  ivec2 p = ivec2(uv * vec2(size));\n"
                         "  ivec2 dx = ivec2(1, 0), dy = ivec2(0, 1);\n"
                         "  vec4 idt = at(current, p, size) - at(previous, p, size);\n"
                         "  vec4 ix = (at(previous, p + dx, size) - at(previous, p - dx, size))\n"
                         "          + (at(current, p + dx, size) - at(current, p - dx, size));\n"
                         "  vec4 iy = (at(previous, p + dy, size) - at(previous, p - dy, size))\n"
                         "          + (at(current, p + dy, size) - at(current, p - dy, size));\n"
                         "  vec4 g = sqrt(ix * ix + iy * iy + vec4(lambda));\n"
                         "  vec2 flow = -vec2(dot((idt * ix / g).rgb, powers), dot((idt * iy / g).rgb, powers));\n"
                         "  float s = length(flow);\n"
                         "  if (s * zeroThreshold > 0.0)\n"
                         "    flow = s < zeroThreshold ? vec2(0.0)\n"
                         "         : normalize(flow) * (s - zeroThreshold) / max(1.0 - zeroThreshold, 0.001);\n"
                         "  vec2 before = fromZero ? vec2(0.0) : ")
           + readOf("coarser", "uv", read)
           + ".rg * 2.0 - 1.0;\n"
             "  flow += before;\n"
             "  result = vec4(0.5 * flow + 0.5, 0.5, 1.0);\n"
             "}\n";
}

// The previous frame over the current one by "difference" (premultiplied),
// mixed with the current one by the full mask; read as the shared read
// does, the frames are decoded, premultiplied for the blend and the result
// decoded again, as the block does.
std::string delaySource(Read read)
{
    const bool shared = readsShared(read);
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "uniform sampler2D current;\n"
                       "uniform sampler2D previous;\n"
                       "uniform float mask, maskWeight;\n"
                       "out vec4 result;\n")
           + decodedFunction + "void main() {\n" + maskSwitch(read) + "  vec4 c = " + readOf("current", "uv", read)
           + ";\n  vec4 p = " + readOf("previous", "uv", read) + ";\n"
           + (shared ? "  vec4 t = vec4(c.rgb * c.a, c.a), s = vec4(p.rgb * p.a, p.a);\n" : "  vec4 t = c, s = p;\n")
           + "  vec4 b = t.a == 0.0 ? s : s.a == 0.0 ? t\n"
             "         : vec4(s.rgb + t.rgb - 2.0 * min(s.rgb * t.a, t.rgb * s.a), s.a + t.a - s.a * t.a);\n"
           + (shared ? "  b = decoded(b);\n" : "") + "  vec4 r = mix(c, b, mask);\n  result = " + written("r", read)
           + ";\n}\n";
}

struct RawFrames
{
    explicit RawFrames(ModifierFrameBenchContext& d) : objects(*d.gl), gl(objects.gl) {}

    graphicsbench::RawGLObjects objects;
    const graphics::GLEntryPoints& gl;
    GLuint array = 0;

    void makeSquare()
    {
        const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    }
    // Two textures on units 0 and 1 through their samplers, one draw.
    void draw(GLuint program, GLuint first, GLuint firstSampler, GLuint second = 0, GLuint secondSampler = 0,
              GLuint third = 0, GLuint thirdSampler = 0)
    {
        gl.UseProgram(program);
        const GLuint textures[3][2] = {{first, firstSampler}, {second, secondSampler}, {third, thirdSampler}};
        for (GLuint unit = 0; unit < 3; ++unit)
        {
            gl.ActiveTexture(GL_TEXTURE0 + unit);
            gl.BindTexture(GL_TEXTURE_2D, textures[unit][0]);
            gl.BindSampler(unit, textures[unit][1]);
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }
    void mipMaps(GLuint texture)
    {
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.GenerateMipmap(GL_TEXTURE_2D);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
};

void drawFlowByHand(benchmark::State& state, Read read, std::vector<uint8_t>* lastFrame = nullptr)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    RawFrames raw(d);
    const graphics::GLEntryPoints& gl = raw.gl;
    raw.makeSquare();
    const GLuint copy = raw.objects.makeProgram(fullFrameVertex, copySource(read).c_str());
    const GLuint level = raw.objects.makeProgram(fullFrameVertex, flowSource(read).c_str());
    gl.UseProgram(copy);
    gl.Uniform1i(gl.GetUniformLocation(copy, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(copy, "flip"), 1);
    gl.UseProgram(level);
    gl.Uniform1i(gl.GetUniformLocation(level, "current"), 0);
    gl.Uniform1i(gl.GetUniformLocation(level, "previous"), 1);
    gl.Uniform1i(gl.GetUniformLocation(level, "coarser"), 2);
    gl.Uniform3f(gl.GetUniformLocation(level, "powers"), 0.2989f, 0.587f, 0.114f);
    gl.Uniform1f(gl.GetUniformLocation(level, "zeroThreshold"), 0.01f);
    gl.Uniform1f(gl.GetUniformLocation(level, "lambda"), 0.1f);
    gl.Uniform1f(gl.GetUniformLocation(level, "maskWeight"), 1.0f);
    const GLint lod = gl.GetUniformLocation(level, "lod");
    const GLint fromZero = gl.GetUniformLocation(level, "fromZero");
    const std::array<graphicsbench::RawGLObjects::Target, 2> frames = {
        raw.objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE),
        raw.objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)};
    std::array<graphicsbench::RawGLObjects::Target, flowLevels> levels{};
    std::array<glm::ivec2, flowLevels> sizes{};
    for (int k = 1; k < flowLevels; ++k)
    {
        sizes[static_cast<size_t>(k)] = {frameWidth / (2 * k), frameHeight / (2 * k)};
        levels[static_cast<size_t>(k)] = raw.objects.makeColorTarget(
            sizes[static_cast<size_t>(k)].x, sizes[static_cast<size_t>(k)].y, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    }
    const GLuint output =
        raw.objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const std::array<GLuint, 2> pictures = {
        modifierbench::uploadBenchPicture(raw.objects),
        modifierbench::uploadBenchPicture(raw.objects, modifierbench::benchPicture(moveX, moveY))};
    const GLuint pictureSampler = raw.objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint frameSampler = raw.objects.makeLinearClampSampler();
    gl.SamplerParameteri(frameSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    for (const auto& target : frames)
        raw.mipMaps(target.texture);
    int current = 0;
    int64_t number = 0;
    const auto frame = [&] {
        d.context->resetRenderState();
        current = 1 - current;
        const GLuint picture = pictures[static_cast<size_t>(number++ % 2)];
        const GLuint now = frames[static_cast<size_t>(current)].texture;
        const GLuint before = frames[static_cast<size_t>(1 - current)].texture;
        graphicsbench::beginClearedFrame(gl, frames[static_cast<size_t>(current)].framebuffer, frameWidth, frameHeight);
        raw.draw(copy, picture, pictureSampler);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        raw.mipMaps(now);
        GLuint coarser = 0;
        for (int k = flowLevels - 1; k >= 1; --k)
        {
            const auto& target = levels[static_cast<size_t>(k)];
            graphicsbench::beginClearedFrame(gl, target.framebuffer, sizes[static_cast<size_t>(k)].x,
                                             sizes[static_cast<size_t>(k)].y);
            gl.UseProgram(level);
            gl.Uniform1i(lod, k);
            gl.Uniform1i(fromZero, coarser == 0 ? 1 : 0);
            raw.draw(level, now, frameSampler, before, frameSampler, coarser, frameSampler);
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            raw.mipMaps(target.texture);
            coarser = target.texture;
        }
        graphicsbench::beginBlendedFrame(gl, output, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(level);
        gl.Uniform1i(lod, 0);
        gl.Uniform1i(fromZero, 0);
        raw.draw(level, now, frameSampler, before, frameSampler, coarser, frameSampler);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    if (lastFrame == nullptr)
    {
        for (auto _ : state)
            frame();
        return;
    }
    // Two frames: the second combines them.
    frame();
    frame();
    *lastFrame = modifierbench::readRawFrame(gl, output);
}

void BM_FrameHistoryFourFlowLevelsStraightToOpenGL(benchmark::State& state)
{
    drawFlowByHand(state, Read::plainly);
}

void BM_FrameHistoryFourFlowLevelsStraightToOpenGLWithGradients(benchmark::State& state)
{
    drawFlowByHand(state, Read::withGradients);
}

void BM_FrameHistoryFourFlowLevelsStraightToOpenGLAsTheSharedRead(benchmark::State& state)
{
    drawFlowByHand(state, Read::asTheSharedRead);
}

void BM_FrameHistoryFourFlowLevelsStraightToOpenGLAsTheSharedReadWithTheMaskSwitch(benchmark::State& state)
{
    drawFlowByHand(state, Read::asTheSharedReadWithTheMaskSwitch);
}

void drawDelayByHand(benchmark::State& state, Read read, std::vector<uint8_t>* lastFrame = nullptr)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    RawFrames raw(d);
    const graphics::GLEntryPoints& gl = raw.gl;
    raw.makeSquare();
    const GLuint copy = raw.objects.makeProgram(fullFrameVertex, copySource(read).c_str());
    const GLuint delay = raw.objects.makeProgram(fullFrameVertex, delaySource(read).c_str());
    gl.UseProgram(copy);
    gl.Uniform1i(gl.GetUniformLocation(copy, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(copy, "flip"), 1);
    gl.UseProgram(delay);
    gl.Uniform1i(gl.GetUniformLocation(delay, "current"), 0);
    gl.Uniform1i(gl.GetUniformLocation(delay, "previous"), 1);
    gl.Uniform1f(gl.GetUniformLocation(delay, "mask"), 1.0f);
    gl.Uniform1f(gl.GetUniformLocation(delay, "maskWeight"), 1.0f);
    const std::array<graphicsbench::RawGLObjects::Target, 2> frames = {
        raw.objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE),
        raw.objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)};
    const GLuint output =
        raw.objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const std::array<GLuint, 2> pictures = {
        modifierbench::uploadBenchPicture(raw.objects),
        modifierbench::uploadBenchPicture(raw.objects, modifierbench::benchPicture(moveX, moveY))};
    const GLuint pictureSampler = raw.objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint frameSampler = raw.objects.makeLinearClampSampler();
    int current = 0;
    int64_t number = 0;
    const auto frame = [&] {
        d.context->resetRenderState();
        current = 1 - current;
        const GLuint picture = pictures[static_cast<size_t>(number++ % 2)];
        graphicsbench::beginClearedFrame(gl, frames[static_cast<size_t>(current)].framebuffer, frameWidth, frameHeight);
        raw.draw(copy, picture, pictureSampler);
        graphicsbench::beginBlendedFrame(gl, output, frameWidth, frameHeight, GL_ONE);
        raw.draw(delay, frames[static_cast<size_t>(current)].texture, frameSampler,
                 frames[static_cast<size_t>(1 - current)].texture, frameSampler);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    if (lastFrame == nullptr)
    {
        for (auto _ : state)
            frame();
        return;
    }
    // Two frames: the second combines them.
    frame();
    frame();
    *lastFrame = modifierbench::readRawFrame(gl, output);
}

void BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGL(benchmark::State& state)
{
    drawDelayByHand(state, Read::plainly);
}

void BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGLWithGradients(benchmark::State& state)
{
    drawDelayByHand(state, Read::withGradients);
}

void BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGLAsTheSharedRead(benchmark::State& state)
{
    drawDelayByHand(state, Read::asTheSharedRead);
}

void BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGLAsTheSharedReadWithTheMaskSwitch(benchmark::State& state)
{
    drawDelayByHand(state, Read::asTheSharedReadWithTheMaskSwitch);
}

// Once, outside the timings: the hand-drawn frames are the modifiers', the
// second frame of each (the moved picture after the bench picture).
// The share of the frame's pixels more than one step from the colour.
double shareApartFrom(const std::vector<uint8_t>& frame, const std::array<int, 4>& colour)
{
    size_t apart = 0;
    for (size_t k = 0; k + 3 < frame.size(); k += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(frame[k + c] - colour[c]) > 1)
            {
                ++apart;
                break;
            }
    return frame.empty() ? 0.0 : static_cast<double>(apart) / static_cast<double>(frame.size() / 4);
}

void BM_FrameHistoryFramesAgree(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    std::vector<uint8_t> flow, delay, flowByHand, delayByHand;
    drawHistoryFrames(state, "OpticalFlowLayerModifier", flowState, &flow);
    drawHistoryFrames(state, "FrameDelayLayerModifier", delayState, &delay);
    drawFlowByHand(state, Read::asTheSharedReadWithTheMaskSwitch, &flowByHand);
    drawDelayByHand(state, Read::asTheSharedReadWithTheMaskSwitch, &delayByHand);
    // What moved: the flow away from zero flow, the delay away from black.
    state.counters["flow moved share"] = shareApartFrom(flow, {128, 128, 128, 255});
    state.counters["delay moved share"] = shareApartFrom(delay, {0, 0, 0, 255});
    if (!flow.empty() && !flowByHand.empty() && modifierbench::agrees(state, flow, flowByHand) && !delay.empty()
        && !delayByHand.empty())
        modifierbench::agrees(state, delay, delayByHand);
}

BENCHMARK(BM_FrameHistoryImageLayerThroughFourLevelsOfOpticalFlow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryFourFlowLevelsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameHistoryFourFlowLevelsStraightToOpenGLWithGradients)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryFourFlowLevelsStraightToOpenGLAsTheSharedRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryFourFlowLevelsStraightToOpenGLAsTheSharedReadWithTheMaskSwitch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryImageLayerThroughFrameDelay)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGLWithGradients)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGLAsTheSharedRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryDelayCopyAndCompositeStraightToOpenGLAsTheSharedReadWithTheMaskSwitch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FrameHistoryFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace framehistorybench
