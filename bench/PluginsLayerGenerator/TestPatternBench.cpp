// One frame of a 1920 x 1080 test-pattern layer whose vertical bar moves:
// the drawn image stays cached, the pattern's texture is refilled and drawn
// through Layer::render3d by a single renderer without placement in the
// "normal" mode into an 8-bit target; against, in the same run (under
// xvfb-run), raw OpenGL running the program the pipeline generated on the
// same quad, with the same uniform blocks and the same uploaded image bound
// with its sampler, taken from the pipeline's frame (the baseline; the goal
// is within 1.1 times). Before anything is timed both draw one frame and
// every pixel is compared: the run fails unless they agree. Beside them, the
// processor's redraw of the pattern with its upload, as a change of a member
// asks for it. Every frame ends with glFinish.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/rel/bench/PluginsLayerGenerator_bench \
//       --benchmark_filter=TestPattern
#include "KavelSDKLayer/TakenDrawCalls.h"
#include "PluginsLayerGenerator/GeneratorBenchHost.h"

#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <qix/core/ClassRegistry.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int patternFrameWidth = layerbench::layerFrameWidth;
constexpr int patternFrameHeight = layerbench::layerFrameHeight;

using PatternBenchContext = generatorbench::GeneratorBenchContext;

// A default test pattern that uploads with the bench's context: the bench
// runs no rendering service that would give it its own.
class BenchTestPattern : public kavel::TestPatternLayerGenerator
{
public:
    explicit BenchTestPattern(graphics::GraphicsContext* context) : uploadContext(context) {}

protected:
    graphics::GraphicsContext* getUploadContext() const override { return uploadContext; }

private:
    graphics::GraphicsContext* uploadContext;
};

// The layer showing a default test pattern with its vertical bar on.
struct PatternScene
{
    explicit PatternScene(graphics::GraphicsContext* context)
    {
        layerbench::initializeLayerFrameTarget(target, context, "test pattern bench");
        auto* layer = new kavel::Layer();
        compo->renderables.append(layer, false);
        if (qix::findClass("TestPatternLayerGenerator") == nullptr)
            return;
        pattern = new BenchTestPattern(context);
        pattern->resolution.width.setValue(patternFrameWidth, false);
        pattern->resolution.height.setValue(patternFrameHeight, false);
        pattern->verticalBar.enable.setValue(true, false);
        layer->generator.set(pattern, false);
        auto* single = new kavel::SingleLayerRenderer();
        single->placement.set(nullptr, false);
        layer->renderer.set(single, false);
        this->layer = layer;
    }

    bool draw(PatternBenchContext& d, int64_t frame)
    {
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
    kavel::TestPatternLayerGenerator* pattern = nullptr;
};

// The taken draw by hand: the target cleared as the pipeline clears it, then
// the draw with the state it had.
struct RawPatternFrame
{
    void draw(const graphics::GLEntryPoints& gl) const
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(taken.framebuffer));
        gl.Viewport(taken.viewport[0], taken.viewport[1], taken.viewport[2], taken.viewport[3]);
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_BLEND);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        layerbench::issueTakenDraw(gl, taken);
        gl.BindVertexArray(0);
        gl.Disable(GL_SCISSOR_TEST);
        for (const layerbench::TakenBlit& blit : blits)
            layerbench::issueTakenBlit(gl, blit);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Takes the pipeline's frame and checks that the same frame by hand
    // gives every pixel alike; false, with the benchmark skipped, otherwise.
    bool take(benchmark::State& state, PatternBenchContext& d, PatternScene& scene, int64_t frame)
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
        read = blits.empty() ? taken.framebuffer : blits.back().drawFramebuffer;
        const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
        const std::vector<uint8_t> byThePipeline =
            layerbench::readTakenTarget(gl, read, patternFrameWidth, patternFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(read));
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        draw(gl);
        const std::vector<uint8_t> byHand =
            layerbench::readTakenTarget(gl, read, patternFrameWidth, patternFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        size_t differing = 0;
        size_t lit = 0;
        int largest = 0;
        for (size_t i = 0; i < byHand.size(); ++i)
        {
            const int difference = std::abs(static_cast<int>(byHand[i]) - static_cast<int>(byThePipeline[i]));
            largest = std::max(largest, difference);
            differing += difference != 0 ? 1 : 0;
            lit += byThePipeline[i] != 0 ? 1 : 0;
        }
        if (differing != 0 || lit == 0)
        {
            state.SkipWithError(("the hand-issued frame differs from the pipeline's by up to " + std::to_string(largest)
                                 + " in " + std::to_string(differing) + " values, " + std::to_string(lit)
                                 + " values not 0")
                                    .c_str());
            return false;
        }
        return true;
    }

    layerbench::TakenDraw taken;
    std::vector<layerbench::TakenBlit> blits;
    GLint read = 0;
};

enum class PatternSide
{
    throughTheLayer,
    byHand,
    redrawnOnTheProcessor
};

void drawPatternFrames(benchmark::State& state, PatternSide side)
{
    PatternBenchContext& d = graphicsbench::getHost<PatternBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    PatternScene scene(d.context.get());
    if (scene.pattern == nullptr || !scene.draw(d, 1) || scene.pattern->getColorBuffer() == nullptr)
    {
        state.SkipWithError("the test pattern's layer could not be drawn");
        return;
    }
    RawPatternFrame raw;
    if (!raw.take(state, d, scene, 2))
        return;
    const graphics::Color2dBuffer* cached = scene.pattern->getColorBuffer();
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    int64_t frame = 3;
    for (auto _ : state)
    {
        if (side == PatternSide::byHand)
            raw.draw(gl);
        else
        {
            if (side == PatternSide::redrawnOnTheProcessor)
                scene.pattern->grid.thickness.setValue(frame % 2 == 0 ? 1.0 : 1.0001, true);
            if (!scene.draw(d, frame++))
            {
                state.SkipWithError("no frame buffer");
                break;
            }
        }
        d.gl->finish();
    }
    if (side == PatternSide::throughTheLayer && scene.pattern->getColorBuffer() != cached)
        state.SkipWithError("the pattern was drawn again on the processor");
    if (side == PatternSide::byHand)
    {
        gl.UseProgram(0);
        d.gl->resetStateCache();
    }
    state.counters["pixels/frame"] = static_cast<double>(patternFrameWidth) * patternFrameHeight;
}

void BM_TestPatternMovingBarLayerFrame(benchmark::State& state)
{
    drawPatternFrames(state, PatternSide::throughTheLayer);
}

void BM_TestPatternMovingBarSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawPatternFrames(state, PatternSide::byHand);
}

void BM_TestPatternRedrawnOnTheProcessorLayerFrame(benchmark::State& state)
{
    drawPatternFrames(state, PatternSide::redrawnOnTheProcessor);
}
} // namespace

BENCHMARK(BM_TestPatternMovingBarLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TestPatternMovingBarSameProgramStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_TestPatternRedrawnOnTheProcessorLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
