// A selection holding every object of a tree that goes away at once, as a
// document closes: the selected objects leave the space one after the other
// and the selection must let go of them all. The time per object is what
// counts: it must not grow with the number of objects selected.
#include <qix/containers/ObjectSelection.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/Integer.h>

#include <platform/Process.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct SelectionHost
{
    SelectionHost()
    {
        qix::initializeCoreLibraries();
        program = std::make_unique<qix::Program>("selection bench");
        service = std::make_unique<qix::Service>("data");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
        space = std::make_unique<qix::ObjectSpace>("data");
        service->addObjectSpace(space.get());
    }
    ~SelectionHost()
    {
        service->removeObjectSpace(space.get());
        space.reset();
        program->removeService(service.get());
        service.reset();
        program.reset();
        qix::shutdownCoreLibraries();
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<qix::ObjectSpace> space;
};

void selectedObjectsGoAtOnce(benchmark::State& state)
{
    SelectionHost host;
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        qix::ObjectSelection selection;
        std::vector<qix::Ref<qix::Integer>> objects(count);
        for (auto& object : objects)
        {
            object = qix::Ref<qix::Integer>(new qix::Integer());
            object->attach(host.space.get(), nullptr, nullptr);
            selection.add(object.get(), false, false);
        }
        state.ResumeTiming();
        for (auto& object : objects)
        {
            object->detach();
            object = {};
        }
        benchmark::DoNotOptimize(selection.getNumElements());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(selectedObjectsGoAtOnce)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace
