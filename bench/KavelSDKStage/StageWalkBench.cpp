// The per-frame walk of a stage's world matrices over stages that did not
// move since the last frame (every product recomputed, no matrix written),
// against the bare placement-aware walk over the same tree (the baseline;
// goal: within 2x) and a hand-written recursion computing and setting the
// same matrices (the peer), in the same run.

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageVisitors.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace
{
// A stage element of the plain category.
class StageWalkLeaf : public kavel::StageElement
{
public:
    QIX_CLASS(StageWalkLeaf, StageElement)
};

class StageWalkLibrary : public qix::Library
{
public:
    StageWalkLibrary() { declare<StageWalkLeaf>(); }
    juce::String getName() const override { return "StageWalkBench"; }
};

void place(kavel::StageElement& element, float offset)
{
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setValues(offset, 0.0, -offset);
    placement->orientation.y.setValue(0.01 * offset, false);
    element.placement.set(placement, false);
}

// A root of `nodes` nodes of `leaves` elements each, walked once so that
// the matrices and world matrices are those of a stage that stands still.
class StageWalkWorld
{
public:
    StageWalkWorld(int nodes, int leaves)
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(new StageWalkLibrary());
        root = qix::Ref<kavel::RootStageNode>(new kavel::RootStageNode());
        for (int n = 0; n < nodes; ++n)
        {
            auto* node = new kavel::StageNode();
            place(*node, static_cast<float>(n % 7));
            for (int l = 0; l < leaves; ++l)
            {
                auto* leaf = new StageWalkLeaf();
                place(*leaf, static_cast<float>(l % 5));
                node->elements.append(leaf, false);
            }
            root->elements.append(node, false);
        }
        kavel::updateStageWorldMatrices(*root);
        // A stage that stands still: the walks of the run write nothing.
        const kavel::StageElement* last =
            static_cast<kavel::StageNode*>(root->elements[nodes - 1])->elements[leaves - 1];
        const uint64_t changes = last->worldMatrix.getNumChanges();
        kavel::updateStageWorldMatrices(*root);
        if (last->worldMatrix.getNumChanges() != changes)
            throw std::runtime_error("A second walk wrote a matrix");
    }

    ~StageWalkWorld()
    {
        root = {};
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("StageWalkBench");
        top.removeSubLibrary("KavelSDK");
        top.removeSubLibrary("Graphics");
        qix::shutdownCoreLibraries();
    }

    StageWalkWorld(const StageWalkWorld&) = delete;
    StageWalkWorld& operator=(const StageWalkWorld&) = delete;

    qix::Ref<kavel::RootStageNode> root;
};

// The placement-aware walk alone: the same pushes, pops and products, the
// leaves' matrices summed instead of set.
class BareStageWalkVisitor : public kavel::PlacementAwareElementVisitor
{
public:
    glm::mat4 sum{0.0f};

    void visitStageElement(kavel::Element& element) override
    {
        pushPlacement(findPlacementOf(element));
        sum += getCurrentMatrix();
        popPlacement();
    }
};

// The same matrices set by a recursion written for the stage.
void walkByHand(kavel::StageElement& element, const glm::mat4& parent)
{
    const kavel::Placement3d* placement = element.getPlacement();
    const glm::mat4 world = placement != nullptr ? parent * placement->getMatrix() : parent;
    element.worldMatrix.setMatrix(world);
    if (auto* node = qix::Object::castTo<kavel::StageNode>(&element))
        for (int i = 0; i < node->elements.size(); ++i)
            if (kavel::StageElement* child = node->elements[i];
                child != nullptr && child->activation.getValue() == qix::ActivationState::active)
                walkByHand(*child, world);
}

void setPerElement(benchmark::State& state, int elements)
{
    state.SetItemsProcessed(state.iterations() * elements);
    state.counters["perElement"] = benchmark::Counter(static_cast<double>(state.iterations()) * elements,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int countElements(const benchmark::State& state)
{
    return 1 + static_cast<int>(state.range(0) * (1 + state.range(1)));
}

void updateStageWorldMatrices(benchmark::State& state)
{
    StageWalkWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        kavel::updateStageWorldMatrices(*world.root);
    setPerElement(state, countElements(state));
}
BENCHMARK(updateStageWorldMatrices)->Args({10, 100})->Args({100, 100})->Unit(benchmark::kMicrosecond);

void barePlacementAwareWalkBaseline(benchmark::State& state)
{
    StageWalkWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        BareStageWalkVisitor visitor;
        world.root->accept(visitor);
        benchmark::DoNotOptimize(visitor.sum);
    }
    setPerElement(state, countElements(state));
}
BENCHMARK(barePlacementAwareWalkBaseline)->Args({10, 100})->Args({100, 100})->Unit(benchmark::kMicrosecond);

void handWrittenStageWalkPeer(benchmark::State& state)
{
    StageWalkWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        walkByHand(*world.root, glm::mat4(1.0f));
    setPerElement(state, countElements(state));
}
BENCHMARK(handWrittenStageWalkPeer)->Args({10, 100})->Args({100, 100})->Unit(benchmark::kMicrosecond);
} // namespace
