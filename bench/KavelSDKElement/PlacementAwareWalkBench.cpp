// The placement-aware walk that every frame's renderable pre-pass is built
// on: its cost per element against a hand-written recursion that computes
// the same matrix products over the same tree (the peer).

#include "KavelSDK/CurrentContextTestSupport.h"
#include "KavelSDK/Engine/EngineTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Node/KavelSDKNodeLibrary.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace
{
// A group (its renderables), a node (its generator) or a leaf, by its operation.
class PlacementWalkElement : public kavel::AnnotatedElement
{
public:
    enum Kind
    {
        leaf,
        group,
        node
    };
    Kind kind = leaf;

    qix::OwnedPointer<kavel::Placement3d> placement;
    qix::OwnedVector<kavel::Element> renderables;
    qix::OwnedPointer<kavel::Element> generator;

    void accept(kavel::ElementVisitor& visitor) override
    {
        switch (kind)
        {
            case group: visitor.visitGroup3d(*this); break;
            case node: visitor.visitNode(*this); break;
            case leaf: visitor.visitNodeGenerator(*this); break;
        }
    }

    QIX_CLASS(PlacementWalkElement, AnnotatedElement,
              .members = {{QIX_MEMBER(placement)}, {QIX_MEMBER(renderables)}, {QIX_MEMBER(generator)}})
};

class PlacementWalkLibrary : public qix::Library
{
public:
    PlacementWalkLibrary() { declare<PlacementWalkElement>(); }
    juce::String getName() const override { return "PlacementWalkBench"; }
};

// Sums the world matrices the generators see.
class SummingPlacementVisitor : public kavel::PlacementAwareElementVisitor
{
public:
    glm::mat4 sum{0.0f};

    void visitNodeGenerator(kavel::Element& element) override
    {
        sum += getCurrentMatrix();
        PlacementAwareElementVisitor::visitNodeGenerator(element);
    }
};

// The same products written out by hand over the same members.
void walkByHand(const PlacementWalkElement& element, const glm::mat4& parent, glm::mat4& sum)
{
    switch (element.kind)
    {
        case PlacementWalkElement::group: {
            const glm::mat4 world = parent * element.placement.get()->getMatrix();
            for (int i = 0; i < element.renderables.size(); ++i)
                walkByHand(*static_cast<PlacementWalkElement*>(element.renderables.getElement(i)), world, sum);
            break;
        }
        case PlacementWalkElement::node: {
            const glm::mat4 world = parent * element.placement.get()->getMatrix();
            walkByHand(*static_cast<PlacementWalkElement*>(element.generator.get()), world, sum);
            break;
        }
        case PlacementWalkElement::leaf: sum += parent; break;
    }
}

PlacementWalkElement* makePlacedWalkElement(PlacementWalkElement::Kind kind, float offset)
{
    auto* element = new PlacementWalkElement();
    element->kind = kind;
    if (kind != PlacementWalkElement::leaf)
    {
        auto* placement = new kavel::PositionOrientation3dPlacement();
        placement->position.setValues(offset, 0.0, -offset);
        placement->orientation.y.setValue(0.01 * offset, false);
        element->placement.set(placement, false);
    }
    return element;
}

// `groups` groups of `nodes` nodes, each node with one generator, shown
// active in a task's space on a rendering service of this thread.
class PlacementWalkWorld
{
public:
    PlacementWalkWorld(int groups, int nodes)
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        top.addSubLibrary(new enginetest::EngineTestLibrary());
        top.addSubLibrary(new kavel::KavelSDKNodeLibrary());
        top.addSubLibrary(new PlacementWalkLibrary());
        // The rendering service's whole start, over a window context of
        // the benchmark's (run under xvfb-run).
        current = std::make_unique<sdktest::CurrentWindowContext>();
        if (!current->isCurrent())
            throw std::runtime_error("No X display: run the benchmark under xvfb-run");
        program = std::make_unique<sdktest::SdkTestProgram>();
        program->fullRenderingStart = true;
        program->createServices(false, false);
        // Figures of elements without their service would be figures of nothing.
        if (!program->startDataService({}, {}) || !program->startRenderingService(true)
            || program->rendering()->graphicsContext.get() == nullptr
            || program->rendering()->standardResources.get() == nullptr)
            throw std::runtime_error("The services did not make their whole start");
        task = std::make_unique<enginetest::TestTask>();

        root = makePlacedWalkElement(PlacementWalkElement::group, 1.0f);
        for (int g = 0; g < groups; ++g)
        {
            auto* group = makePlacedWalkElement(PlacementWalkElement::group, static_cast<float>(g % 7));
            for (int n = 0; n < nodes; ++n)
            {
                auto* node = makePlacedWalkElement(PlacementWalkElement::node, static_cast<float>(n % 5));
                node->generator.set(makePlacedWalkElement(PlacementWalkElement::leaf, 0.0f), false);
                group->renderables.append(node, false);
            }
            root->renderables.append(group, false);
        }
        task->space.setRootElement(root, nullptr, true);
        // The matrices are cached before the first pass, as they are after the first frame.
        glm::mat4 warm(0.0f);
        walkByHand(*root, glm::mat4(1.0f), warm);
    }

    ~PlacementWalkWorld()
    {
        task.reset();
        program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        program.reset();
        current.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("PlacementWalkBench");
        top.removeSubLibrary("Node");
        top.removeSubLibrary("EngineTest");
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    PlacementWalkElement* root = nullptr;

private:
    runtime_test::TemporaryDataHome home;
    std::unique_ptr<sdktest::CurrentWindowContext> current;
    std::unique_ptr<sdktest::SdkTestProgram> program;
    std::unique_ptr<enginetest::TestTask> task;
};

void setPerElement(benchmark::State& state, int elements)
{
    state.SetItemsProcessed(state.iterations() * elements);
    state.counters["perElement"] = benchmark::Counter(static_cast<double>(state.iterations()) * elements,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int countWalkElements(int groups, int nodes)
{
    return 1 + groups * (1 + 2 * nodes);
}

void placementAwareWalk(benchmark::State& state)
{
    const auto groups = static_cast<int>(state.range(0));
    const auto nodes = static_cast<int>(state.range(1));
    PlacementWalkWorld world(groups, nodes);
    for (auto _ : state)
    {
        SummingPlacementVisitor visitor;
        world.root->accept(visitor);
        benchmark::DoNotOptimize(visitor.sum);
    }
    setPerElement(state, countWalkElements(groups, nodes));
}
BENCHMARK(placementAwareWalk)->Args({10, 100})->Args({100, 100})->Args({100, 1000})->Unit(benchmark::kMillisecond);

void handWrittenWalkPeer(benchmark::State& state)
{
    const auto groups = static_cast<int>(state.range(0));
    const auto nodes = static_cast<int>(state.range(1));
    PlacementWalkWorld world(groups, nodes);
    for (auto _ : state)
    {
        glm::mat4 sum(0.0f);
        walkByHand(*world.root, glm::mat4(1.0f), sum);
        benchmark::DoNotOptimize(sum);
    }
    setPerElement(state, countWalkElements(groups, nodes));
}
BENCHMARK(handWrittenWalkPeer)->Args({10, 100})->Args({100, 100})->Args({100, 1000})->Unit(benchmark::kMillisecond);
} // namespace
