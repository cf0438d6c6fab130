// One mirroring tick as the rendering service meets it every frame: a number
// of fields changed in a large space since the last tick, flushed on the
// source side into one diff message and applied to the mirror space. The
// tick must cost in proportion to the changed fields, whatever the size of
// the space, and stay well inside a 60 Hz frame. Flush and apply are timed
// apart (counters flushMs and applyMs); the reported time is their sum.
// Its peer, mirroringByHand, carries the same changes over directly.
#include <qix/values/Color.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <platform/Process.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
// The mirror service, counting what each applied diff held.
class MirrorService : public qix::Service
{
public:
    using Service::Service;
    void hook(qix::Message& message) override
    {
        const auto& diff = static_cast<qix::DiffObjectSpaceMessage&>(message);
        lastEntries = diff.getNumCreations() + diff.getNumChanges();
    }
    int lastEntries = 0;
};

class MirroredWorld
{
public:
    explicit MirroredWorld(int objects)
    {
        qix::initializeCoreLibraries();
        program = std::make_unique<qix::Program>("mirroring benchmark");
        source = std::make_unique<qix::Service>("data");
        mirror = std::make_unique<MirrorService>("rendering");
        program->addService(source.get());
        program->addService(mirror.get());
        sourceSpace = std::make_unique<qix::ObjectSpace>("data");
        mirrorSpace = std::make_unique<qix::ObjectSpace>("data");
        sourceSpace->setOwner(source.get());
        mirrorSpace->setOwner(mirror.get());
        source->addObjectSpace(sourceSpace.get());
        mirror->addObjectSpace(mirrorSpace.get());

        runAs(*source);
        sourceSpace->enableMirroring(mirror.get(), true, 60.0);
        colors = dynamic_cast<qix::ObjectOwnedVector*>(qix::findClass("OwnedVector(ColorWithAlpha)")->createObject());
        sourceSpace->setRootObject(colors, true);
        for (int i = 0; i < objects; ++i)
            colors->append(new qix::ColorWithAlpha(0.5, 0.5, 0.5, 1.0), true);
        flush();
        apply();
    }

    ~MirroredWorld()
    {
        runAs(*source);
        sourceSpace.reset();
        runAs(*mirror);
        mirrorSpace.reset();
        program->removeService(source.get());
        program->removeService(mirror.get());
        mirror.reset();
        source.reset();
        program.reset();
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::shutdownCoreLibraries();
    }

    // Changes one field in each of `count` objects spread over the space.
    void change(int count)
    {
        runAs(*source);
        ++round;
        const int size = colors->size();
        const int stride = size / count;
        for (int i = 0; i < count; ++i)
        {
            auto* color = static_cast<qix::ColorWithAlpha*>(colors->getElement(i * stride));
            // Never the value it had, nor the first value of all (0.5).
            color->red.setValue(0.25 + 0.5 * (round % 2) + 1e-6 * (i % 100), true);
        }
    }

    void flush()
    {
        runAs(*source);
        sourceSpace->getMirrorer()->flush();
    }

    void apply()
    {
        runAs(*mirror);
        mirror->processQueuedMessages(mirror->getExecutionContext());
    }

    // The least a tick must do, written by hand: for each changed object,
    // find its mirror by uid and set the field, as the apply does in the end.
    // Its cost is reading and writing objects spread over two spaces.
    void copyByHand(int count)
    {
        runAs(*mirror);
        const int size = colors->size();
        const int stride = size / count;
        for (int i = 0; i < count; ++i)
        {
            auto* sent = static_cast<qix::ColorWithAlpha*>(colors->getElement(i * stride));
            auto* mirrored = static_cast<qix::ColorWithAlpha*>(mirrorSpace->findObject(sent->getUid()));
            mirrored->red.setValue(sent->red.getValue(), true);
        }
    }

    int getLastEntries() const { return mirror->lastEntries; }

    // The mirror holds what the source holds for a changed object.
    bool agrees(int index) const
    {
        auto* sent = static_cast<qix::ColorWithAlpha*>(colors->getElement(index));
        auto* mirrored = dynamic_cast<qix::ColorWithAlpha*>(mirrorSpace->findObject(sent->getUid()));
        return mirrored != nullptr && mirrored->red.getValue() == sent->red.getValue();
    }

private:
    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> source;
    std::unique_ptr<MirrorService> mirror;
    std::unique_ptr<qix::ObjectSpace> sourceSpace;
    std::unique_ptr<qix::ObjectSpace> mirrorSpace;
    qix::ObjectOwnedVector* colors = nullptr;
    int round = 0;

    void runAs(qix::Service& service)
    {
        source->setThreadId(qix::invalidThreadId);
        mirror->setThreadId(qix::invalidThreadId);
        service.setThreadId(platform::getCurrentThreadId());
    }
};

void mirroringTick(benchmark::State& state)
{
    const int changed = static_cast<int>(state.range(0));
    MirroredWorld world(static_cast<int>(state.range(1)));
    using Clock = std::chrono::steady_clock;
    double flushSeconds = 0.0, applySeconds = 0.0;
    for (auto _ : state)
    {
        world.change(changed);
        const auto start = Clock::now();
        world.flush();
        const auto flushed = Clock::now();
        world.apply();
        const auto applied = Clock::now();
        const double f = std::chrono::duration<double>(flushed - start).count();
        const double a = std::chrono::duration<double>(applied - flushed).count();
        flushSeconds += f;
        applySeconds += a;
        state.SetIterationTime(f + a);
    }
    if (!world.agrees(0))
        state.SkipWithError("the mirror did not follow");
    if (world.getLastEntries() != changed)
        state.SkipWithError(("the diff held " + std::to_string(world.getLastEntries()) + " entries").c_str());
    const auto n = static_cast<double>(state.iterations());
    state.counters["flushMs"] = flushSeconds * 1e3 / n;
    state.counters["applyMs"] = applySeconds * 1e3 / n;
    state.SetItemsProcessed(state.iterations() * changed);
}
// A hundred to ten thousand changed fields in spaces of ten and a hundred
// thousand objects.
void tickSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"changed", "objects"})
        ->ArgsProduct({{100, 1000, 10000}, {10000, 100000}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(mirroringTick)->Apply(tickSizes);

// The peer of the tick: the same changes carried over by hand, with no
// message between the spaces. What the tick costs beyond it is the price of
// mirroring; what it costs itself grows with the space as the tick's does.
void mirroringByHand(benchmark::State& state)
{
    const int changed = static_cast<int>(state.range(0));
    MirroredWorld world(static_cast<int>(state.range(1)));
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        world.change(changed);
        const auto start = Clock::now();
        world.copyByHand(changed);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // The source's noted changes are let go of untimed, unsent.
        world.flush();
        world.apply();
    }
    if (!world.agrees(0))
        state.SkipWithError("the copy did not follow");
    state.SetItemsProcessed(state.iterations() * changed);
}
BENCHMARK(mirroringByHand)->Apply(tickSizes);
} // namespace
