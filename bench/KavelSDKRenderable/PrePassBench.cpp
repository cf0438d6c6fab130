// The pre-pass that runs every frame for every scene: its cost per element
// over a scene of 3D groups and nodes whose placements do not change between
// frames, against the bare placement-aware walk it is built on (the
// baseline) and a hand-written recursion that writes the same world
// matrices (the peer), at each size in the same run.

#include "KavelSDK/SdkTestSupport.h"
#include "common/SharedLibraries.h"

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

namespace
{
kavel::Placement3d* makePlacement(float offset)
{
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setValues(offset, 0.0, -offset);
    placement->orientation.y.setValue(0.01 * offset, false);
    return placement;
}

// A scene of `groups` groups of `nodes` nodes, each placed, with the SDK's
// classes registered for the time of the benchmark.
class PrePassWorld
{
public:
    PrePassWorld(int groups, int nodes)
    {
        // The frame benchmark's host, if it ran first, has declared the SDK
        // for the rest of the program.
        libraries.add("GraphicsStandardResources", [] { return new sdktest::SdkModules(); });
        scene = qix::Ref<kavel::Scene>(new kavel::Scene());
        for (int g = 0; g < groups; ++g)
        {
            auto* group = new kavel::Group3d();
            group->placement.set(makePlacement(static_cast<float>(g % 7)), false);
            for (int n = 0; n < nodes; ++n)
            {
                auto* node = new kavel::Node();
                node->placement.set(makePlacement(static_cast<float>(n % 5)), false);
                group->renderables.append(node, false);
            }
            scene->renderables.append(group, false);
        }
        // The matrices of the first frame are written: later frames find them unchanged.
        scene->executePrePass(glm::mat4(1.0f));
    }

    ~PrePassWorld() { scene = {}; }

    // First, so that it ends last.
    benchlibraries::ScopedLibraries libraries;
    qix::Ref<kavel::Scene> scene;
};

// What the pre-pass does to this tree, written out for it.
void prePassByHand(kavel::Scene& scene, const glm::mat4& initial)
{
    scene.worldMatrix.setMatrix(initial);
    for (int g = 0; g < scene.renderables.size(); ++g)
    {
        auto* group = static_cast<kavel::Group3d*>(scene.renderables.getElement(g));
        if (!group->isActivationOn())
            continue;
        const glm::mat4 groupMatrix = initial * group->placement.get()->getMatrix();
        group->worldMatrix.setMatrix(groupMatrix);
        for (int n = 0; n < group->renderables.size(); ++n)
        {
            auto* node = static_cast<kavel::Node*>(group->renderables.getElement(n));
            if (node->isActivationOn())
                node->worldMatrix.setMatrix(groupMatrix * node->placement.get()->getMatrix());
        }
    }
}

int countElements(int groups, int nodes)
{
    return 1 + groups * (1 + nodes);
}

void setPerElement(benchmark::State& state, int elements)
{
    state.SetItemsProcessed(state.iterations() * elements);
    state.counters["perElement"] = benchmark::Counter(static_cast<double>(state.iterations()) * elements,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Frame>
void runFrames(benchmark::State& state, Frame&& frame)
{
    const auto groups = static_cast<int>(state.range(0));
    const auto nodes = static_cast<int>(state.range(1));
    PrePassWorld world(groups, nodes);
    for (auto _ : state)
        frame(*world.scene);
    setPerElement(state, countElements(groups, nodes));
}

void prePass(benchmark::State& state)
{
    runFrames(state, [](kavel::Scene& scene) { scene.executePrePass(glm::mat4(1.0f)); });
}

void barePlacementAwareWalk(benchmark::State& state)
{
    runFrames(state, [](kavel::Scene& scene) {
        kavel::PlacementAwareElementVisitor visitor;
        scene.accept(visitor);
        benchmark::DoNotOptimize(visitor.getCurrentMatrix());
    });
}

void handWrittenPrePassPeer(benchmark::State& state)
{
    runFrames(state, [](kavel::Scene& scene) { prePassByHand(scene, glm::mat4(1.0f)); });
}

// About 2,000, 20,000 and 200,000 groups and nodes.
void sceneSizes(benchmark::internal::Benchmark* run)
{
    run->Args({20, 99})->Args({200, 99})->Args({2000, 99})->Unit(benchmark::kMillisecond);
}
BENCHMARK(prePass)->Apply(sceneSizes);
BENCHMARK(barePlacementAwareWalk)->Apply(sceneSizes);
BENCHMARK(handWrittenPrePassPeer)->Apply(sceneSizes);
} // namespace
