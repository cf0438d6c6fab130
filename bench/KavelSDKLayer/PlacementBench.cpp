// What every renderer pays each frame for its placement's matrix when nothing
// changed: 1,000 layers of one composition, each drawn by a single renderer
// whose placement answers getMatrix (the owner walk to both canvases, the
// four reads compared with the canvas key, the held matrix). Against it in
// the same run, the peer: a hand-written loop over the same placements that
// reads the same four pairs from canvases it holds directly, compares them
// with a key of its own and answers a held matrix. The ratio is what finding
// the canvases through the providers costs; there is no goal of its own.
//
//   taskset -c 3 build/bench-rel/bench/KavelSDKLayer_bench --benchmark_filter=Placement
#include "common/SharedLibraries.h"

#include "LayerBenchLibraries.h"

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/Placement2d.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <glm/mat4x4.hpp>

#include <vector>

namespace
{
constexpr int layers = 1000;

class BenchPlacement : public kavel::Placement2d
{
public:
    void setFromMatrix(const glm::mat4& /*matrix*/) override {}
    void updateTransform(kavel::Transform2d& /*transform*/) override {}
    qix::Class* getTransformClass() const override { return kavel::Homogeneous2dTransform::getStaticClass(); }

    QIX_CLASS(BenchPlacement, Placement2d)
};

class BenchGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override { return nullptr; }
    glm::vec2 getResolution() const override { return {640.0f, 480.0f}; }
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }

    QIX_CLASS(BenchGenerator, LayerGenerator)
};

class BenchClasses : public qix::Library
{
public:
    BenchClasses()
    {
        declare<BenchPlacement>();
        declare<BenchGenerator>();
    }
    juce::String getName() const override { return "PlacementBench"; }
};

struct Libraries
{
    Libraries()
    {
        layerbench::ensureSdkLibraries();
        benchlibraries::declareTopLibraryOnce("PlacementBench", [] { return new BenchClasses(); });
    }
};

// A 1920 × 1080 composition of 1,000 layers, each placement built once.
struct Composition
{
    Composition()
    {
        static Libraries libraries;
        compo->processor.resolution.width.setValue(1920);
        compo->processor.resolution.height.setValue(1080);
        for (int i = 0; i < layers; ++i)
        {
            auto* layer = new kavel::Layer();
            compo->renderables.append(layer, false);
            layer->generator.set(new BenchGenerator(), false);
            auto* renderer = new kavel::SingleLayerRenderer();
            layer->renderer.set(renderer, false);
            auto* placement = new BenchPlacement();
            renderer->placement.set(placement, false);
            placements.push_back(placement);
            generators.push_back(layer->generator.get());
            benchmark::DoNotOptimize(placement->getMatrix());
        }
    }

    qix::Ref<kavel::Compo> compo{new kavel::Compo()};
    std::vector<kavel::Placement2d*> placements;
    std::vector<const kavel::Canvas*> generators;
};

void BM_PlacementMatrixThroughTheProviders(benchmark::State& state)
{
    const Composition composition;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (kavel::Placement2d* placement : composition.placements)
            sum += placement->getMatrix()[3][0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * layers);
}
BENCHMARK(BM_PlacementMatrixThroughTheProviders);

// The same reads and comparisons on canvases held directly.
void BM_PlacementMatrixHandWritten(benchmark::State& state)
{
    const Composition composition;
    struct Held
    {
        const kavel::Canvas* canvas;
        const kavel::Canvas* placementCanvas;
        glm::vec2 key[4];
        glm::mat4 matrix{1.0f};
    };
    std::vector<Held> held;
    for (size_t i = 0; i < composition.placements.size(); ++i)
    {
        Held h{&composition.compo->processor, composition.generators[i], {}};
        h.key[0] = h.canvas->getResolution();
        h.key[1] = h.canvas->getSize();
        h.key[2] = h.placementCanvas->getResolution();
        h.key[3] = h.placementCanvas->getSize();
        held.push_back(h);
    }
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (Held& h : held)
        {
            const bool same = h.canvas->getResolution() == h.key[0] && h.canvas->getSize() == h.key[1]
                              && h.placementCanvas->getResolution() == h.key[2]
                              && h.placementCanvas->getSize() == h.key[3];
            if (!same)
                h.matrix = glm::mat4(2.0f);
            sum += h.matrix[3][0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * layers);
}
BENCHMARK(BM_PlacementMatrixHandWritten);
} // namespace
