// One frame of an interactive shader file at 1920 x 1080 through IsfRenderer:
// a one-pass file whose float input "speed" changes every frame, into the
// renderer's 8-bit output target; against, in the same run (under
// xvfb-run), raw OpenGL running the program the renderer generated on the
// same full-target geometry (its vertex array), with the uniform blocks and
// target the renderer's draw had, taken from its first frame, and the
// uniforms the renderer uploads every frame (speed, RENDERSIZE, DATE)
// uploaded by hand (the baseline; the goal is within 1.1 times). Before
// anything is timed, both draw one frame with the same values and every
// pixel is compared: the run fails unless they agree. Beside them, a frame of
// a three-pass file with a persistent float buffer. Every frame ends with
// glFinish; the ratio within one run is what counts.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/rel/bench/PluginsLayerIsf_bench
#include "KavelSDKLayer/LayerFrameBenchSupport.h"
#include "KavelSDKLayer/TakenDrawCalls.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/Isf/IsfRendering.h>
#include <Plugins/Layer/Isf/LayerIsfLibrary.h>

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
constexpr int isfFrameWidth = layerbench::layerFrameWidth;
constexpr int isfFrameHeight = layerbench::layerFrameHeight;

const char* const onePassText = "/*{ \"ISFVSN\": \"2.0\",\n"
                                "  \"INPUTS\": [ { \"NAME\": \"speed\", \"TYPE\": \"float\", \"DEFAULT\": 1.0 } ] }*/\n"
                                "void main()\n"
                                "{\n"
                                "    float d = length(isf_FragNormCoord - vec2(0.5, 0.5));\n"
                                "    gl_FragColor = vec4(0.5 + 0.5 * sin(40.0 * speed * d), isf_FragNormCoord.x,\n"
                                "                        0.5 + 0.5 * cos(speed), 1.0);\n"
                                "}\n";

const char* const threePassText =
    "/*{ \"ISFVSN\": \"2.0\",\n"
    "  \"INPUTS\": [ { \"NAME\": \"speed\", \"TYPE\": \"float\", \"DEFAULT\": 1.0 } ],\n"
    "  \"PASSES\": [ { \"TARGET\": \"acc\", \"PERSISTENT\": true, \"FLOAT\": true },\n"
    "              { \"TARGET\": \"halfSize\", \"WIDTH\": \"$WIDTH/2\", \"HEIGHT\": \"$HEIGHT/2\" }, {} ] }*/\n"
    "void main()\n"
    "{\n"
    "    if (PASSINDEX == 0)\n"
    "        gl_FragColor = 0.9 * IMG_THIS_PIXEL(acc) + 0.1 * vec4(isf_FragNormCoord, speed, 1.0);\n"
    "    else if (PASSINDEX == 1)\n"
    "        gl_FragColor = IMG_NORM_PIXEL(acc, isf_FragNormCoord);\n"
    "    else\n"
    "        gl_FragColor = IMG_NORM_PIXEL(halfSize, isf_FragNormCoord);\n"
    "}\n";

// The variables of a content, as the generator declares them.
class IsfBenchVariables : public qix::DynamicVariableVector
{
public:
    qix::Ref<kavel::IsfFileContent> content;

    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        if (content.get() != nullptr)
            content->declareDynamicVariables(declarator, false);
    }

    QIX_CLASS(IsfBenchVariables, DynamicVariableVector)
};

class IsfBenchLibrary : public layerbench::LayerFrameBenchLibrary
{
public:
    IsfBenchLibrary() : LayerFrameBenchLibrary("IsfBench", kavel::createLayerIsfLibrary())
    {
        declare<IsfBenchVariables>();
    }
};

struct IsfBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    IsfBenchContext() : RenderingBenchHost(new IsfBenchLibrary(), "isf bench") {}
};

double speedAt(int64_t frame)
{
    return 1.0 + 0.5 * static_cast<double>(frame % 1000) / 1000.0;
}

// A parsed file, its variables and its renderer.
struct IsfScene
{
    IsfScene(graphics::GraphicsContext* context, const char* text)
    {
        juce::String error;
        if (!content->parse("bench.fs", text, {}, error))
            return;
        variables->content = content;
        variables->updateVariables();
        const int index = variables->findVariableIndex("Speed");
        const qix::DynamicVariable* variable = index >= 0 ? variables->getElement(index) : nullptr;
        speed = variable != nullptr ? qix::Object::castTo<qix::Number>(variable->getValue()) : nullptr;
        renderer->quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        renderer->quality.samplingParameters.anisotropy.setValue(1, false);
        renderer->buildPasses(context, content.get(), variables.get());
    }

    bool isMade() const { return speed != nullptr && !renderer->renderPasses.empty(); }

    // Frame k through the renderer; false when nothing was drawn.
    bool draw(IsfBenchContext& d, int64_t frame)
    {
        speed->setNumericValue(speedAt(frame));
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        d.context->resetRenderState();
        return renderer->render({static_cast<float>(isfFrameWidth), static_cast<float>(isfFrameHeight)}, frame, nullptr)
               != nullptr;
    }

    qix::Ref<kavel::IsfFileContent> content{new kavel::IsfFileContent()};
    qix::Ref<IsfBenchVariables> variables{new IsfBenchVariables()};
    qix::Ref<kavel::IsfRenderer> renderer{new kavel::IsfRenderer()};
    qix::Number* speed = nullptr;
};

// The location of the program's uniform whose last name part is the name, -1
// for none.
GLint isfUniformEndingIn(const graphics::GLEntryPoints& gl, GLuint program, const std::string& name)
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
        if (uniform == name || (uniform.size() > name.size() && uniform.ends_with("." + name))
            || (uniform.size() > name.size() && uniform.ends_with("_" + name)))
            return gl.GetUniformLocation(program, uniform.c_str());
    }
    return -1;
}

// The taken draw by hand for frame k: the uniforms the renderer uploads
// every frame, then the draw with the state it had.
struct RawIsfFrame
{
    void draw(const graphics::GLEntryPoints& gl, int64_t frame) const
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(taken.framebuffer));
        gl.Viewport(taken.viewport[0], taken.viewport[1], taken.viewport[2], taken.viewport[3]);
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_BLEND);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.UseProgram(static_cast<GLuint>(taken.program));
        gl.Uniform1f(speed, static_cast<float>(speedAt(frame)));
        for (const GLint size : renderSize)
            if (size >= 0)
                gl.Uniform2f(size, static_cast<float>(isfFrameWidth), static_cast<float>(isfFrameHeight));
        const juce::Time now = juce::Time::getCurrentTime();
        for (const GLint location : date)
            if (location >= 0)
                gl.Uniform4f(location, static_cast<float>(now.getYear()), static_cast<float>(now.getMonth()),
                             static_cast<float>(now.getDayOfMonth()),
                             static_cast<float>((now.getHours() * 60.0 + now.getMinutes()) * 60.0 + now.getSeconds()
                                                + now.getMilliseconds() / 1000.0));
        layerbench::issueTakenDraw(gl, taken);
        gl.BindVertexArray(0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Takes the renderer's frame k, finds the uniforms and checks that the
    // same frame by hand gives every pixel alike; false, with the benchmark
    // skipped, otherwise.
    bool take(benchmark::State& state, IsfBenchContext& d, IsfScene& scene, int64_t frame)
    {
        {
            layerbench::DrawTaker taker(*d.gl);
            const bool drawn = scene.draw(d, frame);
            if (!drawn || taker.draws.size() != 1 || taker.others != 0)
            {
                state.SkipWithError(("the renderer's frame made " + std::to_string(taker.draws.size()) + " draws, "
                                     + std::to_string(taker.others) + " others, not one draw")
                                        .c_str());
                return false;
            }
            taken = taker.draws.front();
        }
        const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
        const std::vector<uint8_t> byTheRenderer =
            layerbench::readTakenTarget(gl, taken.framebuffer, isfFrameWidth, isfFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        const auto program = static_cast<GLuint>(taken.program);
        speed = isfUniformEndingIn(gl, program, "speed");
        renderSize = {isfUniformEndingIn(gl, program, "RENDERSIZE")};
        date = {isfUniformEndingIn(gl, program, "DATE")};
        if (speed < 0)
        {
            state.SkipWithError("the generated program has no uniform speed");
            return false;
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(taken.framebuffer));
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        draw(gl, frame);
        const std::vector<uint8_t> byHand =
            layerbench::readTakenTarget(gl, taken.framebuffer, isfFrameWidth, isfFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        size_t differing = 0;
        int largest = 0;
        for (size_t i = 0; i < byHand.size(); ++i)
        {
            const int difference = std::abs(static_cast<int>(byHand[i]) - static_cast<int>(byTheRenderer[i]));
            largest = std::max(largest, difference);
            differing += difference != 0 ? 1 : 0;
        }
        if (differing != 0)
        {
            state.SkipWithError(("the hand-issued frame differs from the renderer's by up to " + std::to_string(largest)
                                 + " in " + std::to_string(differing) + " values")
                                    .c_str());
            return false;
        }
        return true;
    }

    layerbench::TakenDraw taken;
    GLint speed = -1;
    std::array<GLint, 1> renderSize{-1};
    std::array<GLint, 1> date{-1};
};

enum class Side
{
    renderer,
    raw,
    threePasses
};

void drawIsfFrames(benchmark::State& state, Side side)
{
    IsfBenchContext& d = graphicsbench::getHost<IsfBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    IsfScene scene(d.context.get(), side == Side::threePasses ? threePassText : onePassText);
    if (!scene.isMade() || !scene.draw(d, 1))
    {
        state.SkipWithError("the shader file could not be rendered");
        return;
    }
    RawIsfFrame raw;
    if (side != Side::threePasses && !raw.take(state, d, scene, 2))
        return;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    int64_t frame = 3;
    for (auto _ : state)
    {
        if (side == Side::raw)
            raw.draw(gl, frame++);
        else if (!scene.draw(d, frame++))
        {
            state.SkipWithError("nothing rendered");
            break;
        }
        d.gl->finish();
    }
    if (side == Side::raw)
    {
        gl.UseProgram(0);
        d.gl->resetStateCache();
    }
    state.counters["pixels/frame"] = static_cast<double>(isfFrameWidth) * isfFrameHeight;
}

void BM_IsfRendererOnePassFrame(benchmark::State& state)
{
    drawIsfFrames(state, Side::renderer);
}

void BM_IsfSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawIsfFrames(state, Side::raw);
}

void BM_IsfRendererThreePassPersistentFrame(benchmark::State& state)
{
    drawIsfFrames(state, Side::threePasses);
}
} // namespace

BENCHMARK(BM_IsfRendererOnePassFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IsfSameProgramStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IsfRendererThreePassPersistentFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
