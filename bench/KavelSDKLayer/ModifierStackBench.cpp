// What running a modifier stack costs besides the modifiers' own work: 100
// stacks of 8 modifiers that pass their input through, each stack run
// through applyLayerModifiers (activation test, timing, the published
// current input, the last input and output, the depth after each step).
// Against it in the same run, the peer: the same modifiers' modify called
// directly in the same loop. This bookkeeping runs every frame for every
// stack; the ratio is what it costs.
//
//   taskset -c 3 build/bench-rel/bench/KavelSDKLayer_bench --benchmark_filter=ModifierStack
#include "common/SharedLibraries.h"

#include "LayerBenchLibraries.h"

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Library.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int stacks = 100;
constexpr int modifiersPerStack = 8;

class BenchPassModifier : public kavel::LayerModifier
{
public:
    kavel::Texture* modify(const kavel::LayerTexture& input) override { return input.texture; }

    QIX_CLASS(BenchPassModifier, LayerModifier)
};

class ModifierStackBenchClasses : public qix::Library
{
public:
    ModifierStackBenchClasses() { declare<BenchPassModifier>(); }
    juce::String getName() const override { return "ModifierStackBench"; }
};

struct Stacks
{
    Stacks()
    {
        static const bool declared = [] {
            layerbench::ensureSdkLibraries();
            benchlibraries::declareTopLibraryOnce("ModifierStackBench", [] { return new ModifierStackBenchClasses(); });
            return true;
        }();
        juce::ignoreUnused(declared);
        canvas.resolution = {1920.0f, 1080.0f};
        for (auto& stack : vectors)
        {
            stack = std::make_unique<qix::OwnedVector<kavel::LayerModifier>>();
            for (int i = 0; i < modifiersPerStack; ++i)
                stack->append(new BenchPassModifier(), false);
        }
    }

    kavel::UniformTexture picture;
    kavel::SimpleCanvas canvas;
    std::unique_ptr<qix::OwnedVector<kavel::LayerModifier>> vectors[stacks];
};

void BM_ModifierStackThroughApplyLayerModifiers(benchmark::State& state)
{
    Stacks all;
    const kavel::LayerTexture input{&all.picture, nullptr, &all.canvas};
    for (auto _ : state)
        for (const auto& stack : all.vectors)
            benchmark::DoNotOptimize(kavel::applyLayerModifiers(*stack, input));
    state.SetItemsProcessed(state.iterations() * stacks * modifiersPerStack);
}
BENCHMARK(BM_ModifierStackThroughApplyLayerModifiers);

void BM_ModifierStackCalledDirectly(benchmark::State& state)
{
    Stacks all;
    for (auto _ : state)
        for (const auto& stack : all.vectors)
        {
            kavel::LayerTexture current{&all.picture, nullptr, &all.canvas};
            for (int i = 0; i < stack->size(); ++i)
            {
                kavel::LayerModifier* modifier = (*stack)[i];
                if (!modifier->isActivationOn())
                    continue;
                current.texture = modifier->modify(current);
            }
            benchmark::DoNotOptimize(current.texture);
        }
    state.SetItemsProcessed(state.iterations() * stacks * modifiersPerStack);
}
BENCHMARK(BM_ModifierStackCalledDirectly);
} // namespace
