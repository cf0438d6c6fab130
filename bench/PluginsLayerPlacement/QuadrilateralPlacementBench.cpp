// What a perspective placement adds to the homography of its corners: 1,000
// perspective placements whose corners all move every frame, each refilled
// through getMatrix (four corner writes, the out-of-date marking, the canvas
// walk, the transform's refill and the cached matrix), against
// kavel::estimateHomography called on the same corners and embedded as the
// same 4 x 4 matrix (the baseline), in the same run; the goal is within
// 1.5 x of the baseline. Beside them, 1,000 remapping placements that do not
// change, asked for their matrix every frame: the held fit answers.
//
//   xvfb-run -a taskset -c 7 build/bench/bench/PluginsLayerPlacement_bench --benchmark_filter=Quadrilateral
#include "PluginsLayerPlacement/PlacementBenchHost.h"

#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>
#include <Plugins/Layer/Placement/RemappingPlacements.h>

#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/VectorMath.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int placementCount = 1000;

// The corners of placement i at a frame: a quadrilateral in perspective,
// each corner wobbling on a path of its own.
std::array<glm::vec2, 4> cornersAt(int i, int64_t frame)
{
    const float phase = 0.01f * static_cast<float>(frame) + 0.37f * static_cast<float>(i);
    const float wobble = 0.02f * std::sin(phase);
    return {glm::vec2(0.1f + wobble, 0.15f), glm::vec2(0.85f, 0.05f - wobble), glm::vec2(0.7f - wobble, 0.9f),
            glm::vec2(0.2f, 0.7f + wobble)};
}

void ensureClasses()
{
    graphicsbench::getHost<placementbench::PlacementFrameBenchContext>();
}

void BM_QuadrilateralPerspectivePlacementsRefilledEveryFrame(benchmark::State& state)
{
    ensureClasses();
    std::vector<qix::Ref<kavel::Perspective2dPlacement>> placements;
    for (int i = 0; i < placementCount; ++i)
        placements.emplace_back(new kavel::Perspective2dPlacement());
    int64_t frame = 1;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < placementCount; ++i)
        {
            const auto c = cornersAt(i, frame);
            kavel::Perspective2dPlacement& placement = *placements[static_cast<size_t>(i)];
            placement.position.setCorners(c[0], c[1], c[2], c[3]);
            sum += placement.getMatrix()[3][0];
        }
        ++frame;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["placements/frame"] = placementCount;
}

void BM_QuadrilateralHomographiesOfTheSameCorners(benchmark::State& state)
{
    ensureClasses();
    int64_t frame = 1;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < placementCount; ++i)
        {
            const auto c = cornersAt(i, frame);
            const glm::mat4 m = kavel::xyHomographyToMat4(kavel::estimateHomography(c[0], c[1], c[2], c[3]));
            sum += m[3][0];
        }
        ++frame;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["placements/frame"] = placementCount;
}

void BM_QuadrilateralUnchangedRemappingPlacements(benchmark::State& state)
{
    ensureClasses();
    std::vector<qix::Ref<kavel::PerspectiveRemapping2dPlacement>> placements;
    for (int i = 0; i < placementCount; ++i)
    {
        placements.emplace_back(new kavel::PerspectiveRemapping2dPlacement());
        const auto c = cornersAt(i, 0);
        placements.back()->output.setCorners(c[0], c[1], c[2], c[3]);
        // Fitted once, before the timing.
        placements.back()->getMatrix();
    }
    float sum = 0.0f;
    for (auto _ : state)
        for (const auto& placement : placements)
            sum += placement->getMatrix()[3][0];
    benchmark::DoNotOptimize(sum);
    state.counters["placements/frame"] = placementCount;
    state.counters["fits"] = placements.front()->getNumberOfFits();
}

BENCHMARK(BM_QuadrilateralPerspectivePlacementsRefilledEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadrilateralHomographiesOfTheSameCorners)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadrilateralUnchangedRemappingPlacements)->Unit(benchmark::kMicrosecond);
} // namespace
