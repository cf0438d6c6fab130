// One frame of the bench's 1920 x 1080 image layer through an interactive
// shader filter inverting its colours (the file's pass drawn into the
// modifier's own 1920 x 1080 target, then mixed with the picture by the
// full mask in the layer's draw), against the same GLSL run as raw OpenGL
// programs: the inversion drawn into a texture of the same size, then the
// picture and that texture mixed by a mask texture's red into the frame.
// Both sides sample without anisotropic filtering (the picture trilinear
// and mip-mapped, the pass's result linear). A second raw side reads as the
// SDK's shared texture read does: the pass with the file's point footprint
// and the mix with explicit gradients. Each frame starts from the engine's
// reset render state and ends with glFinish; the ratios within one run are
// what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter=Isf
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/Modifier/IsfLayerModifier.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::ModifierFrameBenchContext;
using modifierbench::uploadBenchPicture;

const char* const benchInvertText =
    "/*{ \"ISFVSN\": \"2.0\", \"INPUTS\": [ { \"NAME\": \"inputImage\", \"TYPE\": \"image\" } ] }*/\n"
    "void main() { vec4 c = IMG_THIS_PIXEL(inputImage); "
    "gl_FragColor = vec4(1.0 - c.rgb, c.a); }\n";

// The filter as a preload in a live document leaves it: its content parsed,
// its passes built with the bench's context, its result sampled without
// anisotropy.
struct IsfFilterSide
{
    qix::Ref<kavel::IsfLayerModifier> modifier;
    qix::Ref<kavel::IsfFileContent> content{new kavel::IsfFileContent()};

    bool prepare(ModifierFrameBenchContext& d)
    {
        qix::Class* modifierClass = qix::findClass("IsfLayerModifier");
        const qix::Ref<qix::Object> made(modifierClass != nullptr ? modifierClass->createObject() : nullptr);
        modifier = qix::Ref<kavel::IsfLayerModifier>(qix::Object::castTo<kavel::IsfLayerModifier>(made.get()));
        juce::String error;
        if (modifier.get() == nullptr || !content->parse("bench", benchInvertText, juce::String(), error))
            return false;
        modifier->renderer.quality.samplingParameters.anisotropy.setValue(1, false);
        modifier->loadedContent.set(content.get(), false);
        modifier->renderer.buildPasses(d.context.get(), content.get(), &modifier->dynamicVariables);
        return !modifier->renderer.renderPasses.empty();
    }

    void release()
    {
        if (modifier.get() != nullptr)
            modifier->renderer.clear();
    }
};

// The layer's frames through the filter; with `read`, the last frame is
// read into it.
void drawFilteredLayerFrames(benchmark::State& state, std::vector<uint8_t>* read = nullptr)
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
    IsfFilterSide side;
    if (!side.prepare(d))
    {
        state.SkipWithError("the filter could not be made or its passes built");
        return;
    }
    scene.getGenerator().modifiers.append(side.modifier.get(), false);
    if (read != nullptr)
    {
        if (scene.drawFrame())
            *read = scene.readFrame();
    }
    else
        for (auto _ : state)
            if (!scene.drawFrame())
            {
                state.SkipWithError("no frame buffer");
                break;
            }
    if (read == nullptr)
    {
        state.counters["drawn"] = side.modifier->lastOutput.get() != nullptr ? 1.0 : 0.0;
        state.counters["preRasterized"] = side.modifier->getPreRasterizer().outputTextures.empty() ? 0.0 : 1.0;
    }
    scene.getGenerator().modifiers.clear(false);
    side.release();
}

void BM_ImageLayerThroughIsfInvertFilter(benchmark::State& state)
{
    drawFilteredLayerFrames(state);
}

const char* const rawFilterVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";

// The picture's rows run from the top: read upside down, as the layer
// shows it.
const char* const rawInvert = "#version 330 core\n"
                              "in vec2 uv;\n"
                              "uniform sampler2D picture;\n"
                              "out vec4 result;\n"
                              "void main() {\n"
                              "  vec2 flipped = vec2(uv.x, 1.0 - uv.y);\n"
                              "  vec4 c = PASSREAD;\n"
                              "  result = vec4(1.0 - c.rgb, c.a);\n"
                              "}\n";

const char* const rawMix = "#version 330 core\n"
                           "in vec2 uv;\n"
                           "uniform sampler2D picture;\n"
                           "uniform sampler2D inverted;\n"
                           "uniform sampler2D mask;\n"
                           "out vec4 result;\n"
                           "void main() {\n"
                           "  vec2 flipped = vec2(uv.x, 1.0 - uv.y);\n"
                           "  float m = MASKREAD.r;\n"
                           "  vec4 c = m == 0.0 ? PICTUREREAD : mix(PICTUREREAD, INVERTEDREAD, m);\n"
                           "  result = vec4(c.rgb * c.a, c.a);\n"
                           "}\n";

std::string withFilterReads(std::string text, bool gradients)
{
    const auto replaceAll = [&](const std::string& key, const std::string& value) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    };
    // The file's point lookup, and the layer's reads with the derivatives of
    // its coordinates.
    replaceAll("PASSREAD", gradients ? "textureGrad(picture, flipped, vec2(0.00001, 0.0), vec2(0.0, 0.00001))"
                                     : "texture(picture, flipped)");
    struct Read
    {
        const char* key;
        const char* sampler;
        const char* at;
    };
    for (const Read& read : {Read{"MASKREAD", "mask", "uv"}, Read{"PICTUREREAD", "picture", "flipped"},
                             Read{"INVERTEDREAD", "inverted", "uv"}})
    {
        const std::string sampler = read.sampler;
        const std::string at = read.at;
        replaceAll(read.key, gradients ? "textureGrad(" + sampler + ", " + at + ", dFdx(" + at + "), dFdy(" + at + "))"
                                       : "texture(" + sampler + ", " + at + ")");
    }
    return text;
}

void drawRawFilterFrames(benchmark::State& state, bool gradients)
{
    std::vector<uint8_t> byTheModifier;
    drawFilteredLayerFrames(state, &byTheModifier);
    if (state.error_occurred())
        return;
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint invert = objects.makeProgram(rawFilterVertex, withFilterReads(rawInvert, gradients).c_str());
    const GLuint mix = objects.makeProgram(rawFilterVertex, withFilterReads(rawMix, gradients).c_str());
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const graphicsbench::RawGLObjects::Target inverted =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLuint picture = uploadBenchPicture(objects);
    const GLuint maskTexture = objects.makeTexture();
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        gl.BindTexture(GL_TEXTURE_2D, maskTexture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint linearSampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(invert);
    gl.Uniform1i(gl.GetUniformLocation(invert, "picture"), 0);
    gl.UseProgram(mix);
    gl.Uniform1i(gl.GetUniformLocation(mix, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(mix, "inverted"), 1);
    gl.Uniform1i(gl.GetUniformLocation(mix, "mask"), 2);
    const auto frame = [&] {
        graphicsbench::beginClearedFrame(gl, inverted.framebuffer, frameWidth, frameHeight);
        gl.UseProgram(invert);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.BindSampler(0, pictureSampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(mix);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, inverted.texture);
        gl.BindSampler(1, linearSampler);
        gl.ActiveTexture(GL_TEXTURE2);
        gl.BindTexture(GL_TEXTURE_2D, maskTexture);
        gl.BindSampler(2, linearSampler);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    frame();
    if (!modifierbench::agrees(state, byTheModifier, modifierbench::readRawFrame(gl, framebuffer)))
        return;
    for (auto _ : state)
        frame();
    gl.BindSampler(1, 0);
    gl.BindSampler(2, 0);
}

void BM_ImageThroughInvertPassAndMixStraightToOpenGL(benchmark::State& state)
{
    drawRawFilterFrames(state, false);
}

void BM_ImageThroughInvertPassAndMixWithGradientsStraightToOpenGL(benchmark::State& state)
{
    drawRawFilterFrames(state, true);
}

BENCHMARK(BM_ImageLayerThroughIsfInvertFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughInvertPassAndMixStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughInvertPassAndMixWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
