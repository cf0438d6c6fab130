// Change notification on one thread, the path every edit takes: views may
// observe objects from other threads, and what that costs an object and its
// observers on a single thread must stay within one uncontended atomic
// operation per step of the walk.
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Integer.h>
#include <qix/core/View.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct QuietView : qix::View
{
    ~QuietView() override { unobserveAll(); }
    void objectChanged(qix::Object*, qix::Object*) override { benchmark::ClobberMemory(); }
};

struct Libraries
{
    Libraries() { qix::initializeCoreLibraries(); }
    ~Libraries() { qix::shutdownCoreLibraries(); }
};

void changeWithObservers(benchmark::State& state)
{
    const Libraries libraries;
    qix::Integer value;
    std::vector<std::unique_ptr<QuietView>> views;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        views.push_back(std::make_unique<QuietView>());
        views.back()->observe(&value);
    }
    int next = 0;
    for (auto _ : state)
        value.setValue(++next, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(changeWithObservers)->Arg(0)->Arg(1)->Arg(4);

void observeAndLeave(benchmark::State& state)
{
    const Libraries libraries;
    qix::Integer value;
    QuietView view;
    for (auto _ : state)
    {
        view.observe(&value);
        view.unobserve(&value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(observeAndLeave);
} // namespace
