// The rendering context's per-frame pass over its registered elements: it runs
// every frame, so its cost per element bounds how large a shown tree can be;
// and the activation of a long list when a document is shown.

#include "KavelSDK/CurrentContextTestSupport.h"
#include "KavelSDK/Engine/EngineTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>

#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
class BenchElement : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> children;

    QIX_CLASS(BenchElement, Element, .members = {{QIX_MEMBER(children)}})
};

class BenchLibrary : public qix::Library
{
public:
    BenchLibrary() { declare<BenchElement>(); }
    juce::String getName() const override { return "ElementBench"; }
};

// A rendering service on this thread and a task with its own local space.
// `show` places a root of `groups` groups of `leaves` leaves each and
// registers every leaf for per-frame updates.
class World
{
public:
    World()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        top.addSubLibrary(new enginetest::EngineTestLibrary());
        top.addSubLibrary(new BenchLibrary());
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
    }

    void show(int groups, int leaves)
    {
        auto* root = new BenchElement();
        for (int g = 0; g < groups; ++g)
        {
            auto* group = new BenchElement();
            for (int i = 0; i < leaves; ++i)
                group->children.append(new BenchElement(), false);
            root->children.append(group, false);
        }
        task->space.setRootElement(root, nullptr, true);
        for (int g = 0; g < groups; ++g)
        {
            auto* group = static_cast<BenchElement*>(root->children.getElement(g));
            for (int i = 0; i < leaves; ++i)
                static_cast<kavel::Element*>(group->children.getElement(i))->preloadAndActivate(nullptr, true);
        }
    }

    ~World()
    {
        task.reset();
        program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        program.reset();
        current.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("ElementBench");
        top.removeSubLibrary("EngineTest");
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    kavel::RenderingContext& context() { return task->context; }
    kavel::LocalElementObjectSpace& space() { return task->space; }

private:
    runtime_test::TemporaryDataHome home;
    std::unique_ptr<sdktest::CurrentWindowContext> current;
    std::unique_ptr<sdktest::SdkTestProgram> program;
    std::unique_ptr<enginetest::TestTask> task;
};

// Seconds per element and pass.
void countPerElement(benchmark::State& state, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["perElement"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void updateRegisteredElements(benchmark::State& state)
{
    const auto groups = static_cast<int>(state.range(0));
    const auto leaves = static_cast<int>(state.range(1));
    const int count = groups * leaves;
    World world;
    world.show(groups, leaves);
    // The first pass builds every element's child list and looks its class
    // up once; the figures are of the passes after it, as in a running show.
    world.context().updateElements();
    for (auto _ : state)
    {
        world.context().updateElements();
        world.context().frameInformation.number.setValue(world.context().frameInformation.number.getValue() + 1, false);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Seconds per element and pass.
    state.counters["perElement"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(updateRegisteredElements)->Args({10, 100})->Args({100, 100})->Args({316, 316})->Unit(benchmark::kMillisecond);

// The baseline: as many objects of an element's size, each allocated on its
// own in the order the tree makes them, visited through a list of pointers
// with one virtual call and one field written each: what a pass over that
// many separate objects costs at least on this machine.
struct PlainUpdated
{
    virtual ~PlainUpdated() = default;
    virtual void update(int64_t frame) { lastFrame = frame; }
    int64_t lastFrame = 0;
    char payload[sizeof(BenchElement) - sizeof(int64_t) - sizeof(void*)]{};
};

// `count` objects of type `Visited`, each allocated on its own, one pass
// over them a frame in the order they were made.
template <class Visited, class... Arguments>
void passOverSeparateObjects(benchmark::State& state, const Arguments&... arguments)
{
    const auto count = static_cast<int>(state.range(0) * state.range(1));
    std::vector<std::unique_ptr<Visited>> objects;
    objects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        objects.push_back(std::make_unique<Visited>());
    int64_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (const auto& object : objects)
            object->update(frame, arguments...);
        benchmark::ClobberMemory();
    }
    countPerElement(state, count);
}

void plainLoopOverObjects(benchmark::State& state)
{
    passOverSeparateObjects<PlainUpdated>(state);
}
BENCHMARK(plainLoopOverObjects)->Args({10, 100})->Args({100, 100})->Args({316, 316})->Unit(benchmark::kMillisecond);

// The second baseline: as many objects of an element's size and alignment,
// each read where the per-frame pass reads an element (its header, its
// runtime fields, the values of its status and its child list's holder)
// and written once: what that many lines cost at least on this machine, in
// the order the tree makes them and with nothing else to do.
struct alignas(64) ElementLines
{
    virtual ~ElementLines() = default;
    virtual void update(int64_t frame, const std::array<size_t, 4>& lines)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(this);
        unsigned sum = 0;
        for (const size_t line : lines)
            sum += bytes[line];
        lastFrame = frame + (sum & 1U);
    }
    int64_t lastFrame = 0;
    unsigned char payload[sizeof(BenchElement) - sizeof(int64_t) - sizeof(void*)]{};
};
static_assert(sizeof(ElementLines) == sizeof(BenchElement));

// A value lies right after its variable's object header, as a vector's list does.
[[gnu::noinline]] std::array<size_t, 4> linesReadOf(const BenchElement& leaf)
{
    const auto at = [&leaf](const qix::Object& variable) {
        return static_cast<size_t>(reinterpret_cast<const char*>(&variable) - reinterpret_cast<const char*>(&leaf))
               + sizeof(qix::Object);
    };
    return {sizeof(qix::Object), at(leaf.status.state), at(leaf.status.message), at(leaf.children)};
}

void plainLoopOverElementLines(benchmark::State& state)
{
    // Where the pass reads a leaf, taken from a leaf.
    std::array<size_t, 4> lines{};
    {
        World world;
        auto* leaf = new BenchElement();
        lines = linesReadOf(*leaf);
        delete leaf;
    }
    passOverSeparateObjects<ElementLines>(state, lines);
}
BENCHMARK(plainLoopOverElementLines)
    ->Args({10, 100})
    ->Args({100, 100})
    ->Args({316, 316})
    ->Unit(benchmark::kMillisecond);

// Taking a shown tree down: every registered leaf is deactivated, unloaded
// and unregistered from the per-frame update, one by one. Its cost per
// element should not grow with the number of registered elements.
void clearRegisteredElements(benchmark::State& state)
{
    const auto groups = static_cast<int>(state.range(0));
    const auto leaves = static_cast<int>(state.range(1));
    const int count = groups * leaves;
    World world;
    for (auto _ : state)
    {
        state.PauseTiming();
        world.show(groups, leaves);
        state.ResumeTiming();
        world.space().clearRootElement();
    }
    countPerElement(state, count);
}
BENCHMARK(clearRegisteredElements)->Args({10, 100})->Args({100, 100})->Args({316, 316})->Unit(benchmark::kMillisecond);

// Activating a root whose one list holds many elements: each of them, as it
// decides whether to be active, asks whether one of its siblings is solo.
void activateFlatList(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    World world;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* root = new BenchElement();
        for (int i = 0; i < count; ++i)
            root->children.append(new BenchElement(), false);
        state.ResumeTiming();
        world.space().setRootElement(root, nullptr, true);
        state.PauseTiming();
        world.space().clearRootElement();
        state.ResumeTiming();
    }
    countPerElement(state, count);
}
BENCHMARK(activateFlatList)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
} // namespace
