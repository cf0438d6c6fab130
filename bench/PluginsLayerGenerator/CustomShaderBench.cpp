// One frame of a shader layer at 1920 x 1080: a shader generator whose source
// declares three uniforms (speed, phase, centre), each fed by its dynamic
// variable and animated every frame as an animation would set it, shown by a
// layer through a single renderer without placement in the "normal" mode into
// an 8-bit target, through Layer::render3d with an interpreter that
// composites as a composition's does; against, in the same run (under
// xvfb-run), raw OpenGL running the program the pipeline generated for it on
// the same quad (its vertex array), with the uniform blocks, blending and
// target the pipeline's draw had, taken from its first frame, and the three
// uniforms uploaded by hand every frame (the baseline; the goal is within 1.1
// times). Before anything is timed, both draw one frame with the same values
// and every pixel is compared: the run fails unless they agree. Every frame
// ends with glFinish; the ratio within one run is what counts. Beside them,
// without a goal, the ShaderToy layer's frame with its four channel renders.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/rel/bench/PluginsLayerGenerator_bench
#include "KavelSDKLayer/TakenDrawCalls.h"
#include "PluginsLayerGenerator/GeneratorBenchHost.h"

#include <Plugins/Layer/Generator/CustomShaderGenerators.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <graphics/Vector.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Number.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int shaderFrameWidth = layerbench::layerFrameWidth;
constexpr int shaderFrameHeight = layerbench::layerFrameHeight;

const char* const benchSource = "uniform float speed;\n"
                                "uniform float phase;\n"
                                "uniform vec2 centre;\n"
                                "vec4 main(vec2 uv, vec2 dx, vec2 dy)\n"
                                "{\n"
                                "    float d = length(uv - centre);\n"
                                "    return vec4(0.5 + 0.5 * sin(40.0 * speed * d - phase), uv.x * speed * 0.5,\n"
                                "                0.5 + 0.5 * cos(phase), 1.0);\n"
                                "}\n";

// What frame k gives the three uniforms.
struct Animation
{
    double speed;
    double phase;
    double centreX;
    double centreY;
};

Animation animationAt(int64_t frame)
{
    const double t = static_cast<double>(frame % 1000) / 1000.0;
    return {1.0 + 0.5 * t, 6.2831853 * t, 0.3 + 0.4 * t, 0.5};
}

// The module's benchmarks share one host.
using CustomShaderBenchContext = generatorbench::GeneratorBenchContext;

// The layer showing the shader generator, its three variables' values, and
// the target it is drawn into.
struct CustomShaderScene
{
    explicit CustomShaderScene(graphics::GraphicsContext* context)
    {
        layerbench::initializeLayerFrameTarget(target, context, "custom shader bench");
        auto* layer = new kavel::Layer();
        compo->renderables.append(layer, false);
        shader = new kavel::ShaderLayerGenerator();
        shader->resolution.width.setValue(shaderFrameWidth, false);
        shader->resolution.height.setValue(shaderFrameHeight, false);
        shader->texture.sourceCode.setValue(benchSource, true);
        shader->dynamicVariables.updateVariables();
        layer->generator.set(shader, false);
        auto* single = new kavel::SingleLayerRenderer();
        single->placement.set(nullptr, false);
        layer->renderer.set(single, false);
        this->layer = layer;
        speed = qix::Object::castTo<qix::Number>(valueOf("Speed"));
        phase = qix::Object::castTo<qix::Number>(valueOf("Phase"));
        centre = qix::Object::castTo<graphics::Vector2d>(valueOf("Centre"));
    }

    bool isMade() const { return speed != nullptr && phase != nullptr && centre != nullptr; }

    qix::Object* valueOf(const juce::String& name) const
    {
        const int index = shader->dynamicVariables.findVariableIndex(name);
        const qix::DynamicVariable* variable = index >= 0 ? shader->dynamicVariables.getElement(index) : nullptr;
        return variable != nullptr ? variable->getValue() : nullptr;
    }

    // The values of frame k, with change notification.
    void animate(int64_t frame)
    {
        const Animation a = animationAt(frame);
        speed->setNumericValue(a.speed);
        phase->setNumericValue(a.phase);
        centre->x.setValue(a.centreX, true);
        centre->y.setValue(a.centreY, true);
    }

    // Frame k through the layer pipeline; false when nothing could be drawn.
    bool draw(CustomShaderBenchContext& d, int64_t frame)
    {
        animate(frame);
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
            return false;
        d.context->resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        layer->render3d(*target.renderer, interpreter);
        target.endRender(frame);
        return true;
    }

    kavel::FrameBufferRenderer target;
    layerbench::LayerFrameBenchInterpreter interpreter;
    qix::Ref<kavel::Compo> compo{new kavel::Compo()};
    kavel::Layer* layer = nullptr;
    kavel::ShaderLayerGenerator* shader = nullptr;
    qix::Number* speed = nullptr;
    qix::Number* phase = nullptr;
    graphics::Vector2d* centre = nullptr;
};

// The location of the program's uniform whose last name part is the name, -1
// for none.
GLint uniformEndingIn(const graphics::GLEntryPoints& gl, GLuint program, const std::string& name)
{
    GLint count = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    std::array<GLchar, 512> text{};
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(text.size()), &length, &size, &type,
                            text.data());
        const std::string uniform(text.data(), static_cast<size_t>(std::max(length, 0)));
        if (uniform == name || (uniform.size() > name.size() && uniform.ends_with("." + name)))
            return gl.GetUniformLocation(program, uniform.c_str());
    }
    return -1;
}

// The taken draw by hand for frame k: the target cleared as the pipeline
// clears it, the three uniforms uploaded, then the draw with the state it
// had (its uniform blocks filled again, its blending and its quad).
struct RawShaderFrame
{
    void draw(const graphics::GLEntryPoints& gl, int64_t frame) const
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(taken.framebuffer));
        gl.Viewport(taken.viewport[0], taken.viewport[1], taken.viewport[2], taken.viewport[3]);
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_BLEND);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(static_cast<GLuint>(taken.program));
        const Animation a = animationAt(frame);
        gl.Uniform1f(speed, static_cast<float>(a.speed));
        gl.Uniform1f(phase, static_cast<float>(a.phase));
        gl.Uniform2f(centre, static_cast<float>(a.centreX), static_cast<float>(a.centreY));
        layerbench::issueTakenDraw(gl, taken);
        gl.BindVertexArray(0);
        // What unbinding the target does: the resolve into the frame buffer
        // its texture is read from.
        gl.Disable(GL_SCISSOR_TEST);
        for (const layerbench::TakenBlit& blit : blits)
            layerbench::issueTakenBlit(gl, blit);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Takes the pipeline's frame k (its program and chain are made by then),
    // finds the three uniforms and checks that the same frame by hand gives
    // every pixel alike; false, with the benchmark skipped, otherwise.
    bool take(benchmark::State& state, CustomShaderBenchContext& d, CustomShaderScene& scene, int64_t frame)
    {
        {
            layerbench::DrawTaker taker(*d.gl);
            const bool drawn = scene.draw(d, frame);
            if (!drawn || taker.draws.size() != 1 || taker.others != 0)
            {
                state.SkipWithError(("the pipeline's frame made " + std::to_string(taker.draws.size()) + " draws, "
                                     + std::to_string(taker.others) + " others, not one draw")
                                        .c_str());
                return false;
            }
            taken = taker.draws.front();
            blits = taker.blits;
        }
        // What the layer reads: the resolved target when the frame resolves.
        read = blits.empty() ? taken.framebuffer : blits.back().drawFramebuffer;
        const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
        const std::vector<uint8_t> byThePipeline =
            layerbench::readTakenTarget(gl, read, shaderFrameWidth, shaderFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        const auto program = static_cast<GLuint>(taken.program);
        speed = uniformEndingIn(gl, program, "speed");
        phase = uniformEndingIn(gl, program, "phase");
        centre = uniformEndingIn(gl, program, "centre");
        if (speed < 0 || phase < 0 || centre < 0)
        {
            state.SkipWithError("the generated program has no uniforms speed, phase and centre");
            return false;
        }
        // Cleared first, so that the frame by hand has to draw it again.
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(read));
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        draw(gl, frame);
        const std::vector<uint8_t> byHand =
            layerbench::readTakenTarget(gl, read, shaderFrameWidth, shaderFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        size_t differing = 0;
        int largest = 0;
        for (size_t i = 0; i < byHand.size(); ++i)
        {
            const int difference = std::abs(static_cast<int>(byHand[i]) - static_cast<int>(byThePipeline[i]));
            largest = std::max(largest, difference);
            differing += difference != 0 ? 1 : 0;
        }
        if (differing != 0)
        {
            state.SkipWithError(("the hand-issued frame differs from the pipeline's by up to " + std::to_string(largest)
                                 + " in " + std::to_string(differing) + " values")
                                    .c_str());
            return false;
        }
        return true;
    }

    layerbench::TakenDraw taken;
    std::vector<layerbench::TakenBlit> blits;
    GLint read = 0;
    GLint speed = -1;
    GLint phase = -1;
    GLint centre = -1;
};

// The frames of one side: through the layer, its variables animated first, or
// the taken draw by hand with the same values.
void drawShaderFrames(benchmark::State& state, bool throughTheLayer)
{
    CustomShaderBenchContext& d = graphicsbench::getHost<CustomShaderBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    CustomShaderScene scene(d.context.get());
    if (!scene.isMade() || !scene.draw(d, 1))
    {
        state.SkipWithError("the shader layer could not be drawn");
        return;
    }
    RawShaderFrame raw;
    if (!raw.take(state, d, scene, 2))
        return;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    int64_t frame = 3;
    for (auto _ : state)
    {
        if (!throughTheLayer)
            raw.draw(gl, frame++);
        else if (!scene.draw(d, frame++))
        {
            state.SkipWithError("no frame buffer");
            break;
        }
        d.gl->finish();
    }
    if (!throughTheLayer)
    {
        gl.UseProgram(0);
        d.gl->resetStateCache();
    }
    state.counters["pixels/frame"] = static_cast<double>(shaderFrameWidth) * shaderFrameHeight;
}

// One frame of a ShaderToy layer at 1920 x 1080, the generator made by its
// class: its four default channels (opaque black uniform generators at the
// layer's resolution) rendered into their frame buffers, then its picture,
// through the same layer path and target as the shader layer above, the
// transport moved every frame. The source is the generator's own (which
// reads no channel) or one that samples all four. No goal of its own: it is
// read beside the shader layer's frame of the same run.
const char* const channelsSource = "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                                   "{\n"
                                   "  vec2 uv = fragCoord / iResolution.xy;\n"
                                   "  vec4 c = texture(iChannel0, uv) + texture(iChannel1, uv.yx)\n"
                                   "         + texture(iChannel2, 1.0 - uv) + texture(iChannel3, uv * 2.0);\n"
                                   "  fragColor = vec4(uv, 0.5 + 0.5 * sin(iTime), 1.0) + 0.25 * c;\n"
                                   "}\n";

struct ShaderToyScene
{
    ShaderToyScene(graphics::GraphicsContext* context, const char* source)
    {
        layerbench::initializeLayerFrameTarget(target, context, "shadertoy bench");
        qix::Class* shaderClass = qix::findClass("ShaderToyLayerGenerator");
        shader = shaderClass != nullptr
                     ? qix::Object::castTo<kavel::ShaderToyLayerGenerator>(shaderClass->createObject())
                     : nullptr;
        if (shader == nullptr)
            return;
        auto* layer = new kavel::Layer();
        compo->renderables.append(layer, false);
        shader->resolution.width.setValue(shaderFrameWidth, false);
        shader->resolution.height.setValue(shaderFrameHeight, false);
        if (source != nullptr)
            shader->texture.sourceCode.setValue(source, true);
        // Outside a live document nothing hands the channels their parent's
        // resolution, and the bench's service has no graphics context for the
        // preload to find: the channels are given the one and their
        // renderers the other (the preload keeps the first context given).
        for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
        {
            if (auto* channel =
                    qix::Object::castTo<kavel::ConfigurableResolutionLayerGenerator>(shader->getChannel(i).get()))
            {
                channel->resolution.width.setValue(shaderFrameWidth, false);
                channel->resolution.height.setValue(shaderFrameHeight, false);
            }
            shader->getChannelRenderer(i).initialize(context, shader, "ShaderToy Channel " + juce::String(i), false);
        }
        layer->generator.set(shader, false);
        auto* single = new kavel::SingleLayerRenderer();
        single->placement.set(nullptr, false);
        layer->renderer.set(single, false);
        this->layer = layer;
    }

    // Frame k through the layer pipeline; false when nothing could be drawn.
    bool draw(CustomShaderBenchContext& d, int64_t frame)
    {
        shader->transport.position.setValue(static_cast<double>(frame % 1000) / 60.0, true);
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
            return false;
        d.context->resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        layer->render3d(*target.renderer, interpreter);
        target.endRender(frame);
        return true;
    }

    // Whether the frame drew the picture, each channel rendered at the
    // layer's resolution.
    bool drewEveryChannel() const
    {
        for (int i = 0; i < kavel::ShaderToyLayerGenerator::numChannels; ++i)
            if (shader->getChannelRenderer(i).frameBuffer == nullptr
                || shader->getChannelRenderer(i).getResolution() != glm::ivec2(shaderFrameWidth, shaderFrameHeight)
                || shader->texture.getChannel(i).getPixelBuffer() == nullptr)
                return false;
        return true;
    }

    kavel::FrameBufferRenderer target;
    layerbench::LayerFrameBenchInterpreter interpreter;
    qix::Ref<kavel::Compo> compo{new kavel::Compo()};
    kavel::Layer* layer = nullptr;
    kavel::ShaderToyLayerGenerator* shader = nullptr;
};

void drawShaderToyFrames(benchmark::State& state, const char* source)
{
    CustomShaderBenchContext& d = graphicsbench::getHost<CustomShaderBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    ShaderToyScene scene(d.context.get(), source);
    if (scene.shader == nullptr || !scene.draw(d, 1) || !scene.drewEveryChannel())
    {
        state.SkipWithError("the ShaderToy layer could not be drawn with its four channels");
        return;
    }
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (!scene.draw(d, frame++))
        {
            state.SkipWithError("no frame buffer");
            break;
        }
        d.gl->finish();
    }
    state.counters["pixels/frame"] = static_cast<double>(shaderFrameWidth) * shaderFrameHeight;
}

void BM_CustomShaderLayerFrame(benchmark::State& state)
{
    drawShaderFrames(state, true);
}

void BM_CustomShaderSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawShaderFrames(state, false);
}

void BM_ShaderToyLayerFrame(benchmark::State& state)
{
    drawShaderToyFrames(state, nullptr);
}

void BM_ShaderToyLayerFrameSamplingItsChannels(benchmark::State& state)
{
    drawShaderToyFrames(state, channelsSource);
}
} // namespace

BENCHMARK(BM_CustomShaderLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CustomShaderSameProgramStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ShaderToyLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ShaderToyLayerFrameSamplingItsChannels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
