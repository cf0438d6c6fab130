// One frame of a 1920 x 1080 image layer through three chained colour layer
// modifiers in its generator's stack (brightness-contrast-gamma at 0.75,
// invert at 0.5, grayscale at full intensity), drawn through Layer::render3d
// into a 1920 x 1080 frame buffer, against one raw OpenGL program computing
// the same formulas and intensity mixes on the same picture uploaded as one
// texture, in the same run (run under xvfb-run); and the same layer without
// modifiers, which is what the layer's own draw costs. Every frame ends with
// glFinish; the ratios within one run are what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench
#include "KavelSDKLayer/LayerFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <juce_graphics/juce_graphics.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int frameWidth = layerbench::layerFrameWidth;
constexpr int frameHeight = layerbench::layerFrameHeight;

// The image layer's generator: its picture uploaded from the CPU, as the
// image file generators show theirs.
class ModifierBenchImageGenerator : public kavel::ExternalImageLayerGenerator
{
public:
    kavel::OwnedImageTexture image;

    kavel::Texture* getSourceTexture() override { return &image; }

    QIX_CLASS(ModifierBenchImageGenerator, ExternalImageLayerGenerator, .abstract = false)
};

class ModifierFrameBenchLibrary : public layerbench::LayerFrameBenchLibrary
{
public:
    ModifierFrameBenchLibrary() : LayerFrameBenchLibrary("ModifierFrameBench", kavel::createLayerModifierLibrary())
    {
        declare<ModifierBenchImageGenerator>();
    }
};

struct ModifierFrameBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    ModifierFrameBenchContext() : RenderingBenchHost(new ModifierFrameBenchLibrary(), "modifier frame bench") {}
};

// An opaque picture with gradients in every channel.
juce::Image benchPicture()
{
    juce::Image picture(juce::Image::ARGB, frameWidth, frameHeight, false);
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            pixels.setPixelColour(x, y,
                                  juce::Colour(static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
                                               static_cast<uint8_t>((x + y) % 256), static_cast<uint8_t>(255)));
    return picture;
}

struct Chained
{
    const char* className;
    const char* state;
};
const Chained chained[] = {
    {"BrightnessContrastGammaLayerModifier", "{brightness = 0.1, contrast = 0.2, gamma = -0.1, intensity = 0.75}"},
    {"InvertLayerModifier", "{intensity = 0.5}"},
    {"GrayscaleLayerModifier", "{intensity = 1.0}"}};

// The layer's frame with the chain given (none, or the three modifiers).
void drawImageLayerFrames(benchmark::State& state, bool withModifiers)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const qix::Ref<kavel::Compo> compo(new kavel::Compo());
    compo->processor.resolution.width.setValue(frameWidth);
    compo->processor.resolution.height.setValue(frameHeight);
    auto* layer = new kavel::Layer();
    compo->renderables.append(layer, false);
    auto* generator = new ModifierBenchImageGenerator();
    layer->generator.set(generator, false);
    layer->renderer.set(new kavel::SingleLayerRenderer(), false);
    generator->image.sampler.samplingParameters.anisotropy.setValue(1, false);
    generator->image.setImage(*d.context, benchPicture());
    generator->setSourceResolution(frameWidth, frameHeight);
    for (const Chained& c : chained)
    {
        if (!withModifiers)
            break;
        qix::Class* modifierClass = qix::findClass(c.className);
        const qix::Ref<qix::Object> made(modifierClass != nullptr ? modifierClass->createObject() : nullptr);
        auto* modifier = qix::Object::castTo<kavel::LayerModifier>(made.get());
        qix::ExecutionContext context;
        const qix::StatePtr parameters = qix::State::parse(context, c.state, "bench");
        if (modifier == nullptr || parameters == nullptr || !modifier->loadFromState(context, *parameters))
        {
            state.SkipWithError("a modifier could not be made");
            return;
        }
        generator->modifiers.append(modifier, false);
    }
    kavel::FrameBufferRenderer target;
    layerbench::initializeLayerFrameTarget(target, d.context.get(), "modifier frame bench");
    layerbench::LayerFrameBenchInterpreter interpreter;
    int64_t frame = 1;
    for (auto _ : state)
    {
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
        d.context->resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        layer->render3d(*target.renderer, interpreter);
        target.endRender(frame++);
        d.gl->finish();
    }
    generator->image.releaseImage();
    state.counters["modifiers"] = withModifiers ? static_cast<double>(std::size(chained)) : 0.0;
}

void BM_ImageLayerThroughThreeColourModifiers(benchmark::State& state)
{
    drawImageLayerFrames(state, true);
}

// The same layer without modifiers: what the layer's own draw costs.
void BM_ImageLayerWithoutModifiers(benchmark::State& state)
{
    drawImageLayerFrames(state, false);
}

void BM_ImageThroughThreeColourFormulasStraightToOpenGL(benchmark::State& state)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec2 position;\n"
        "out vec2 uv;\n"
        "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n",
        "#version 330 core\n"
        "in vec2 uv;\n"
        "uniform sampler2D picture;\n"
        "uniform float brightness, contrast, gamma, bcgIntensity, invertIntensity, greyIntensity;\n"
        "uniform vec3 greyPowers;\n"
        "out vec4 result;\n"
        "void main() {\n"
        "  vec4 c = texture(picture, uv);\n"
        "  vec3 b = (pow(c.rgb, vec3(exp(5.0 * gamma))) + brightness - 0.5) * exp(5.0 * contrast) + 0.5;\n"
        "  c = mix(c, vec4(b, c.a), bcgIntensity);\n"
        "  c = mix(c, vec4(1.0 - c.rgb, c.a), invertIntensity);\n"
        "  float y = dot(c.rgb, greyPowers);\n"
        "  c = mix(c, vec4(y, y, y, c.a), greyIntensity);\n"
        "  result = c;\n"
        "}\n");
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    // The same picture, as the image texture uploads it: 8-bit BGRA rows
    // with mip-maps, sampled through them.
    const juce::Image picture = benchPicture();
    const GLuint texture = objects.makeTexture();
    {
        const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl.GenerateMipmap(GL_TEXTURE_2D);
    }
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    for (auto _ : state)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, frameWidth, frameHeight);
        gl.Disable(GL_BLEND);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Enable(GL_BLEND);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.UseProgram(program);
        gl.Uniform1f(gl.GetUniformLocation(program, "brightness"), 0.1f);
        gl.Uniform1f(gl.GetUniformLocation(program, "contrast"), 0.2f);
        gl.Uniform1f(gl.GetUniformLocation(program, "gamma"), -0.1f);
        gl.Uniform1f(gl.GetUniformLocation(program, "bcgIntensity"), 0.75f);
        gl.Uniform1f(gl.GetUniformLocation(program, "invertIntensity"), 0.5f);
        gl.Uniform1f(gl.GetUniformLocation(program, "greyIntensity"), 1.0f);
        gl.Uniform3f(gl.GetUniformLocation(program, "greyPowers"), 0.2989f, 0.587f, 0.114f);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["modifiers"] = static_cast<double>(std::size(chained));
}

BENCHMARK(BM_ImageLayerThroughThreeColourModifiers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageLayerWithoutModifiers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughThreeColourFormulasStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
