// One frame of a procedural generator's layer at 1920 x 1080: a gradient
// between 16 points (its two buffer textures filled at preload) and a noise
// of 8 Perlin octaves, and beside them the brick, checkerboard, white-noise
// and 45-iteration Mandelbrot generators, each shown by a layer through a
// single renderer without placement in the "normal" mode into an 8-bit
// target, through Layer::render3d; against, in the same run (under
// xvfb-run), raw OpenGL running the program the pipeline generated on the
// same quad with the same uniform blocks, buffer textures, blending and
// target, taken from the pipeline's first frame (the baseline; the goal for
// the gradient between points and for the noise is within 1.1 times).
// Before anything is timed both draw one frame and every pixel is compared:
// the run fails unless they agree. Every frame ends with glFinish.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/rel/bench/PluginsLayerGenerator_bench \
//       --benchmark_filter=Procedural
#include "PluginsLayerGenerator/TakenFrameBenchSupport.h"

#include <Plugins/Layer/Generator/MultiPointGradient.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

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
constexpr int proceduralFrameWidth = layerbench::layerFrameWidth;
constexpr int proceduralFrameHeight = layerbench::layerFrameHeight;
constexpr int gradientPoints = 16;
constexpr int noiseOctaves = 8;

using ProceduralBenchContext = generatorbench::GeneratorBenchContext;

// The layer showing a generator of the class, and the target it is drawn into.
struct ProceduralScene
{
    ProceduralScene(graphics::GraphicsContext* context, const char* generatorClass)
    {
        layerbench::initializeLayerFrameTarget(target, context, "procedural generator bench");
        auto* layer = new kavel::Layer();
        compo->renderables.append(layer, false);
        qix::Class* c = qix::findClass(generatorClass);
        generator = c != nullptr ? qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(c->createObject()) : nullptr;
        if (generator == nullptr)
            return;
        generator->resolution.width.setValue(proceduralFrameWidth, false);
        generator->resolution.height.setValue(proceduralFrameHeight, false);
        if (auto* gradient = qix::Object::castTo<kavel::MultiPointGradientLayerGenerator>(generator))
        {
            gradient->points.clear(false);
            for (int i = 0; i < gradientPoints; ++i)
            {
                auto* point = new kavel::MultiPointGradientPoint();
                const float t = static_cast<float>(i) / gradientPoints;
                point->position.setPoint({0.05f + 0.9f * t, 0.5f + 0.4f * ((i % 2) != 0 ? t : -t)}, false);
                point->color.setValue(t, 1.0 - t, (i % 3) / 2.0, 1.0);
                gradient->points.append(point, false);
            }
        }
        if (auto* noise = qix::Object::castTo<kavel::NoiseTexture>(generator->getTexture()))
            noise->octaves.setValue(noiseOctaves, false);
        layer->generator.set(generator, false);
        auto* single = new kavel::SingleLayerRenderer();
        single->placement.set(nullptr, false);
        layer->renderer.set(single, false);
        this->layer = layer;
    }

    // Frame k through the layer pipeline; false when nothing could be drawn.
    bool draw(ProceduralBenchContext& d, int64_t frame)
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
    kavel::ShaderBasedLayerGenerator* generator = nullptr;
};

// The frames of one side, through the layer or the taken draw by hand.
void drawProceduralFrames(benchmark::State& state, const char* generatorClass, bool throughTheLayer)
{
    ProceduralBenchContext& d = graphicsbench::getHost<ProceduralBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    ProceduralScene scene(d.context.get(), generatorClass);
    if (scene.generator == nullptr || !scene.draw(d, 1))
    {
        state.SkipWithError("the generator's layer could not be drawn");
        return;
    }
    generatorbench::RawTakenFrame raw;
    if (!raw.take(state, d, scene, 2))
        return;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    int64_t frame = 3;
    for (auto _ : state)
    {
        if (!throughTheLayer)
            raw.draw(gl);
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
    state.counters["pixels/frame"] = static_cast<double>(proceduralFrameWidth) * proceduralFrameHeight;
}

void BM_ProceduralMultiPointGradientLayerFrame(benchmark::State& state)
{
    drawProceduralFrames(state, "MultiPointGradientLayerGenerator", true);
}

void BM_ProceduralMultiPointGradientSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawProceduralFrames(state, "MultiPointGradientLayerGenerator", false);
}

void BM_ProceduralNoiseLayerFrame(benchmark::State& state)
{
    drawProceduralFrames(state, "NoiseLayerGenerator", true);
}

void BM_ProceduralNoiseSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawProceduralFrames(state, "NoiseLayerGenerator", false);
}

void BM_ProceduralWhiteNoiseLayerFrame(benchmark::State& state)
{
    drawProceduralFrames(state, "WhiteNoiseLayerGenerator", true);
}

void BM_ProceduralWhiteNoiseSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawProceduralFrames(state, "WhiteNoiseLayerGenerator", false);
}

void BM_ProceduralMandelbrotLayerFrame(benchmark::State& state)
{
    drawProceduralFrames(state, "MandelbrotFractalsLayerGenerator", true);
}

void BM_ProceduralMandelbrotSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawProceduralFrames(state, "MandelbrotFractalsLayerGenerator", false);
}

void BM_ProceduralBrickLayerFrame(benchmark::State& state)
{
    drawProceduralFrames(state, "BrickLayerGenerator", true);
}

void BM_ProceduralBrickSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawProceduralFrames(state, "BrickLayerGenerator", false);
}

void BM_ProceduralCheckerBoardLayerFrame(benchmark::State& state)
{
    drawProceduralFrames(state, "CheckerBoardLayerGenerator", true);
}

void BM_ProceduralCheckerBoardSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawProceduralFrames(state, "CheckerBoardLayerGenerator", false);
}
} // namespace

BENCHMARK(BM_ProceduralMultiPointGradientLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralMultiPointGradientSameProgramStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ProceduralBrickLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralBrickSameProgramStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralCheckerBoardLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralCheckerBoardSameProgramStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ProceduralNoiseLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralNoiseSameProgramStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralWhiteNoiseLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralWhiteNoiseSameProgramStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ProceduralMandelbrotLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProceduralMandelbrotSameProgramStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
