// One sweep of the keyboard device's thread while no key changes: one read
// of the whole keyboard and 79 comparisons. The baseline is the one round
// trip to the X server that the sweep cannot avoid, a bare XQueryKeymap on a
// connection of its own, in the same run. Both need a display (xvfb-run).
// The sweep also counts the C++ allocations it makes (operator new): none
// while no key changes.

#include "common/AllocationCounting.h"
#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/Control/ControlLibrary.h>
#include <Plugins/Control/Keyboard/KeyboardControlDevice.h>

#include <platform/KeyboardState.h>

#include <qix/runtime/CoreLibrary.h>

#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

namespace
{
class KeyboardBenchWorld
{
public:
    KeyboardBenchWorld()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        kavel::PluginLibrary* control = kavel::createControlLibrary();
        control->initialize();
        top.addSubLibrary(control);
    }

    ~KeyboardBenchWorld()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Control");
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }
};

void BM_KeyboardSweepWithoutChange(benchmark::State& state)
{
    const KeyboardBenchWorld world;
    const platform::KeyboardState keyboard;
    if (!keyboard.isAvailable())
    {
        state.SkipWithError("no display");
        return;
    }
    const qix::Ref<kavel::JuceKeyboardControlDevice> device(new kavel::JuceKeyboardControlDevice());
    std::bitset<kavel::keyboardKeyCount> states;
    // Whatever is held now is taken in before the timed sweeps.
    kavel::sweepKeyboard(keyboard.read(), states, *device);
    int64_t changes = 0;
    const int64_t allocationsBefore = benchalloc::allocationsSoFar();
    for (auto _ : state)
        changes += kavel::sweepKeyboard(keyboard.read(), states, *device);
    const int64_t made = benchalloc::allocationsSoFar() - allocationsBefore;
    state.counters["allocationsPerSweep"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_KeyboardSweepWithoutChange)->Unit(benchmark::kMicrosecond);

void BM_BareXQueryKeymap(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    char keys[32] = {};
    for (auto _ : state)
    {
        XQueryKeymap(display, keys);
        benchmark::DoNotOptimize(keys);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_BareXQueryKeymap)->Unit(benchmark::kMicrosecond);
} // namespace
