// A control device's frame: a device thread has queued 10,000 messages since
// the last frame, spread over 16 controllers (a few faders) or over 1,000 (a
// lighting desk), and the rendering thread takes them and posts one event
// per controller that moved. The raw baseline runs the same messages
// through what the queue does at its simplest: a mutex, per-controller
// coalescing in a hash map and a vector swap. Both are timed from the first
// queued message to the last delivered event.

#include "KavelSDK/Device/DeviceTestSupport.h"

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int messagesPerFrame = 10000;

// Counts the events it is told, as a link bank would take them.
class CountingControlView : public kavel::ControlDeviceView
{
public:
    ~CountingControlView() override { stopObservingAll(); }
    void controllerChanged(const qix::State& /*event*/) override { ++events; }
    int64_t events = 0;
};

class ControlBenchWorld
{
public:
    ControlBenchWorld()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        top.addSubLibrary(new devicetest::DeviceTestLibrary());
    }

    ~ControlBenchWorld()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("DeviceTest");
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }
};

void BM_ControlDeviceFrame(benchmark::State& state)
{
    const ControlBenchWorld world;
    const int controllers = static_cast<int>(state.range(0));
    {
        const qix::Ref<devicetest::TestControlDevice> device(new devicetest::TestControlDevice());
        device->callInitialize();
        CountingControlView view;
        view.observe(device.get());
        kavel::FrameInformation frame;

        std::vector<std::unique_ptr<kavel::MidiControllerIdentifier>> ids;
        for (int c = 0; c < controllers; ++c)
            ids.push_back(std::make_unique<kavel::MidiControllerIdentifier>(kavel::MidiMessageKind::controlChange,
                                                                            c / 128 + 1, c % 128));
        qix::Integer value;
        for (auto _ : state)
        {
            for (int m = 0; m < messagesPerFrame; ++m)
            {
                value.setValue(m, false);
                device->receiveControllerValue(*ids[static_cast<size_t>(m % controllers)], value);
            }
            device->update(frame);
        }
        benchmark::DoNotOptimize(view.events);
        state.counters["events/frame"] =
            benchmark::Counter(static_cast<double>(view.events) / static_cast<double>(state.iterations()));
    }
    state.SetItemsProcessed(state.iterations() * messagesPerFrame);
}
BENCHMARK(BM_ControlDeviceFrame)->Arg(16)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same messages with nothing but the queue's own work.
struct RawControlMessage
{
    int controller;
    int value;
    double time;
    int mergedCount;
};

class RawControlQueue
{
public:
    void receive(int controller, int value, double time)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = index.find(controller);
        if (found != index.end())
        {
            RawControlMessage& m = pending[found->second];
            m.value = value;
            m.time = time;
            ++m.mergedCount;
            return;
        }
        index.emplace(controller, pending.size());
        pending.push_back({controller, value, time, 0});
    }

    template <class Deliver>
    void frame(Deliver&& deliver)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            taken.swap(pending);
            index.clear();
        }
        for (const RawControlMessage& m : taken)
            deliver(m);
        taken.clear();
    }

private:
    std::mutex mutex;
    std::vector<RawControlMessage> pending;
    std::vector<RawControlMessage> taken;
    std::unordered_map<int, size_t> index;
};

void BM_RawControlQueueFrame(benchmark::State& state)
{
    const int controllers = static_cast<int>(state.range(0));
    RawControlQueue queue;
    int64_t events = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (int m = 0; m < messagesPerFrame; ++m)
            queue.receive(m % controllers, m, static_cast<double>(m));
        queue.frame([&](const RawControlMessage& message) {
            ++events;
            sum += message.value;
        });
    }
    benchmark::DoNotOptimize(sum);
    state.counters["events/frame"] =
        benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * messagesPerFrame);
}
BENCHMARK(BM_RawControlQueueFrame)->Arg(16)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
