// What the Bezier transform's evaluation on the processor costs: its
// transformPosition over 10,000 points of a warped grid of 16 x 16 control
// points (precision 15), against a Bernstein sum written out by hand over
// the same control points with the binomial coefficients computed beforehand
// (the baseline), in the same run; the goal is within 1.5 x of the baseline.
// Beside them, one frame of a 1920 x 1080 layer warped by that grid, drawn
// on the renderer's tessellated grid through Layer::render3d (run under
// xvfb-run; each frame ends with glFinish).
//
//   xvfb-run -a taskset -c 7 build/bench/bench/PluginsLayerPlacement_bench --benchmark_filter=Bezier
#include "PluginsLayerPlacement/PlacementBenchHost.h"

#include <Plugins/Layer/Placement/BezierPlacements.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int pointCount = 10000;
constexpr int gridSide = kavel::maxPatchGridCells + 1;

// A grid of precision 15 whose inner points are pushed about.
void warpLargestGrid(kavel::Bezier2dPlacement& placement)
{
    placement.precision.setPrecision(kavel::maxPatchGridCells, kavel::maxPatchGridCells, true);
    juce::ignoreUnused(placement.getMatrix());
    for (int k = 0; k < placement.controlPoints.size(); ++k)
    {
        kavel::Canvas2dPosition* point = placement.controlPoints.getElement(k);
        const glm::vec2 p = point->getPoint();
        point->setPoint(p + 0.03f * glm::vec2(std::sin(7.0f * p.y + 1.0f), std::cos(5.0f * p.x)), true);
    }
}

std::vector<glm::vec2> evaluationPoints()
{
    std::vector<glm::vec2> points;
    points.reserve(pointCount);
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 100; ++i)
            points.emplace_back((static_cast<float>(i) + 0.5f) / 100.0f, (static_cast<float>(j) + 0.5f) / 100.0f);
    return points;
}

struct WarpedGrid
{
    WarpedGrid()
    {
        graphicsbench::getHost<placementbench::PlacementFrameBenchContext>();
        placement = qix::Ref<kavel::Bezier2dPlacement>(new kavel::Bezier2dPlacement());
        warpLargestGrid(*placement);
        transform = placement->getTransform2d();
    }
    qix::Ref<kavel::Bezier2dPlacement> placement;
    qix::Ref<kavel::Transform2d> transform;
};

WarpedGrid& warpedGrid()
{
    static WarpedGrid grid;
    return grid;
}

void BM_BezierTransformPositionPrecision15(benchmark::State& state)
{
    const kavel::Transform2d& transform = *warpedGrid().transform;
    const std::vector<glm::vec2> points = evaluationPoints();
    glm::vec2 sum(0.0f);
    for (auto _ : state)
    {
        for (const glm::vec2& p : points)
        {
            glm::vec2 q(0.0f);
            transform.transformPosition(p, q);
            sum += q;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}

void BM_BezierBernsteinSumByHand(benchmark::State& state)
{
    const auto* transform = qix::Object::castTo<kavel::Bezier2dTransform>(warpedGrid().transform.get());
    if (transform == nullptr)
    {
        state.SkipWithError("no Bezier transform");
        return;
    }
    std::array<glm::vec2, gridSide * gridSide> control{};
    for (size_t k = 0; k < control.size(); ++k)
        control[k] = {transform->controlPoints[2 * k], transform->controlPoints[2 * k + 1]};
    std::array<float, gridSide> binomial{};
    for (int k = 0; k < gridSide; ++k)
        binomial[static_cast<size_t>(k)] = static_cast<float>(kavel::binomialCoefficient(gridSide - 1, k));
    const auto basis = [&binomial](float t, std::array<float, gridSide>& out) {
        std::array<float, gridSide> up{}, down{};
        up[0] = down[0] = 1.0f;
        for (size_t i = 1; i < gridSide; ++i)
        {
            up[i] = up[i - 1] * t;
            down[i] = down[i - 1] * (1.0f - t);
        }
        for (size_t i = 0; i < gridSide; ++i)
            out[i] = binomial[i] * up[i] * down[gridSide - 1 - i];
    };
    const std::vector<glm::vec2> points = evaluationPoints();
    glm::vec2 sum(0.0f);
    for (auto _ : state)
    {
        for (const glm::vec2& p : points)
        {
            std::array<float, gridSide> bu{}, bv{};
            basis(p.x, bu);
            basis(p.y, bv);
            glm::vec2 q(0.0f);
            for (size_t y = 0; y < gridSide; ++y)
            {
                glm::vec2 row(0.0f);
                for (size_t x = 0; x < gridSide; ++x)
                    row += control[y * gridSide + x] * bu[x];
                q += row * bv[y];
            }
            sum += q;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}

void BM_BezierWarpedLayerFrame(benchmark::State& state)
{
    placementbench::PlacementFrameBenchContext& d =
        graphicsbench::getHost<placementbench::PlacementFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const qix::Ref<kavel::Compo> compo(new kavel::Compo());
    compo->processor.resolution.width.setValue(layerbench::layerFrameWidth);
    compo->processor.resolution.height.setValue(layerbench::layerFrameHeight);
    std::vector<kavel::Layer*> layers;
    kavel::SingleLayerRenderer* single =
        layerbench::addUniformLayer(*compo, glm::vec4(0.5f, 0.25f, 0.125f, 1.0f), layers);
    auto* placement = new kavel::Bezier2dPlacement();
    single->placement.set(placement, false);
    warpLargestGrid(*placement);
    kavel::FrameBufferRenderer target;
    layerbench::initializeLayerFrameTarget(target, d.context.get(), "Bezier frame bench");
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
        layers[0]->render3d(*target.renderer, interpreter);
        target.endRender(frame++);
        d.gl->finish();
    }
}

BENCHMARK(BM_BezierTransformPositionPrecision15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierBernsteinSumByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierWarpedLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
