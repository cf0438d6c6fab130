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
#include "PluginsLayerGenerator/TakenFrameBenchSupport.h"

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
    generatorbench::RawTakenFrame raw;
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
