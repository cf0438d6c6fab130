// One mirroring tick as the rendering service meets it every frame: a number
// of fields changed in a large space since the last tick, flushed on the
// source side into one diff message and applied to the mirror space. The
// tick must cost in proportion to the changed fields, whatever the size of
// the space, and stay well inside a 60 Hz frame. Flush and apply are timed
// apart (counters flushMs and applyMs); the reported time is their sum.
// Its peer, mirroringByHand, carries the same changes over directly.
#include <qix/values/Color.h>
#include <qix/values/GammaCorrection.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <platform/Process.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A program whose data service's space "data" is mirrored into the space of
// the same name of its rendering service. A world built on it lets go of the
// spaces, each on its service's thread, before this takes the rest down.
class MirroringServices
{
protected:
    MirroringServices()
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
    }

    ~MirroringServices()
    {
        sourceSpace.reset();
        mirrorSpace.reset();
        program->removeService(source.get());
        program->removeService(mirror.get());
        mirror.reset();
        source.reset();
        program.reset();
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::shutdownCoreLibraries();
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> source;
    std::unique_ptr<MirrorService> mirror;
    std::unique_ptr<qix::ObjectSpace> sourceSpace;
    std::unique_ptr<qix::ObjectSpace> mirrorSpace;
};

class MirroredWorld : public MirroringServices
{
public:
    explicit MirroredWorld(int objects)
    {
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
    qix::ObjectOwnedVector* colors = nullptr;
    int round = 0;

    void runAs(qix::Service& service)
    {
        source->setThreadId(qix::invalidThreadId);
        mirror->setThreadId(qix::invalidThreadId);
        service.setThreadId(platform::getCurrentThreadId());
    }
};

struct TickSeconds
{
    double flush;
    double apply;
};

// The timed part of one tick: the flush and the apply. Not inlined, so that
// a profiler can collect the ticks alone, without the world's first flush of
// every object (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect=*mirrorOneTick*); its count per field is the total over
// the calls divided by their number and the fields changed.
[[gnu::noinline]] TickSeconds mirrorOneTick(MirroredWorld& world)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    world.flush();
    const auto flushed = Clock::now();
    world.apply();
    const auto applied = Clock::now();
    return {std::chrono::duration<double>(flushed - start).count(),
            std::chrono::duration<double>(applied - flushed).count()};
}

void mirroringTick(benchmark::State& state)
{
    const int changed = static_cast<int>(state.range(0));
    MirroredWorld world(static_cast<int>(state.range(1)));
    double flushSeconds = 0.0, applySeconds = 0.0;
    for (auto _ : state)
    {
        world.change(changed);
        const TickSeconds tick = mirrorOneTick(world);
        flushSeconds += tick.flush;
        applySeconds += tick.apply;
        state.SetIterationTime(tick.flush + tick.apply);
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
// thousand objects, and every object of the larger space changed.
void tickSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"changed", "objects"})
        ->ArgsProduct({{100, 1000, 10000}, {10000, 100000}})
        ->Args({100000, 100000})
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

//==============================================================================
// A tick as the two services meet it: the data thread edits fields of
// objects of three classes (colours with and without alpha, gamma
// corrections) in one space and flushes; the rendering thread applies the
// diff to its mirror. The time is that of all three steps (counters editMs,
// flushMs, applyMs); the per-field time must stay flat from a thousand to a
// hundred thousand changed fields.
class TwoThreadWorld : public MirroringServices
{
public:
    // Without `mirrored` the space has no mirror: its edits are those of
    // the mirrored space, and nothing else happens.
    explicit TwoThreadWorld(int objects, bool mirrored = true)
    {
        source->setThreadId(platform::getCurrentThreadId());
        applier = std::thread([this] { applyLoop(); });
        {
            std::unique_lock<std::mutex> guard(lock);
            ready.wait(guard, [this] { return applierStarted; });
        }
        if (mirrored)
            sourceSpace->enableMirroring(mirror.get(), true, 60.0);
        auto* vectorClass = qix::findClass("OwnedVector(Object)");
        items = vectorClass != nullptr ? dynamic_cast<qix::ObjectOwnedVector*>(vectorClass->createObject()) : nullptr;
        if (items == nullptr)
            return;
        sourceSpace->setRootObject(items, true);
        for (int i = 0; i < objects; ++i)
        {
            qix::Object* object = nullptr;
            switch (i % 3)
            {
                case 0: object = new qix::ColorWithAlpha(0.5, 0.5, 0.5, 1.0); break;
                case 1: object = new qix::Color(0.5, 0.5, 0.5); break;
                default: object = new qix::GammaCorrection(); break;
            }
            items->append(object, true);
            fields.push_back(fieldsOf(*object));
        }
        if (!mirrored)
            return;
        sourceSpace->getMirrorer()->flush();
        applyOnTheOtherThread();
    }

    ~TwoThreadWorld()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        ready.notify_all();
        applier.join();
    }

    // Changes `count` fields spread over the space, the three fields of each
    // object in turn: the same fields every tick, or (`moving`) the next
    // `count` of the same walk through the space, so that a tick changes
    // objects the last few ticks left alone.
    void edit(int count, bool moving)
    {
        ++round;
        const auto size = static_cast<int64_t>(fields.size());
        const int64_t first = moving ? static_cast<int64_t>(round) * count : 0;
        for (int i = 0; i < count; ++i)
        {
            const int64_t step = first + i;
            const auto object = static_cast<size_t>((step % size) * 7919 % size);
            qix::Real* field = fields[object][static_cast<size_t>((step / size) % 3)];
            // Never the value the field had: the last tick's, or (moving)
            // that of the tick that last reached it.
            const double value =
                moving ? 0.25 + 1e-3 * (round % 1000) + 1e-7 * (i % 100) : 0.25 + 0.5 * (round % 2) + 1e-6 * (i % 100);
            field->setValue(value, true);
        }
    }

    void flush() { sourceSpace->getMirrorer()->flush(); }

    // Hands the queued diff to the rendering thread and waits for it to be
    // applied there; gives the time the apply took on that thread.
    double applyOnTheOtherThread()
    {
        std::unique_lock<std::mutex> guard(lock);
        ++requested;
        ready.notify_all();
        ready.wait(guard, [this] { return applied == requested; });
        return lastApplySeconds;
    }

    int getLastEntries() const { return mirror->lastEntries; }
    bool isReady() const { return items != nullptr; }

    bool agrees() const
    {
        auto* sent = items->getElement(0);
        auto* mirrored = mirrorSpace->findObject(sent->getUid());
        return mirrored != nullptr && mirrored->equals(*sent);
    }

private:
    qix::ObjectOwnedVector* items = nullptr;
    std::vector<std::array<qix::Real*, 3>> fields;
    int round = 0;

    std::thread applier;
    std::mutex lock;
    std::condition_variable ready;
    bool applierStarted = false;
    bool stopping = false;
    int64_t requested = 0;
    int64_t applied = 0;
    double lastApplySeconds = 0.0;

    static std::array<qix::Real*, 3> fieldsOf(qix::Object& object)
    {
        if (auto* color = dynamic_cast<qix::Color*>(&object))
            return {&color->red, &color->green, &color->blue};
        auto& gamma = static_cast<qix::GammaCorrection&>(object);
        return {&gamma.red, &gamma.green, &gamma.blue};
    }

    void applyLoop()
    {
        mirror->setThreadId(platform::getCurrentThreadId());
        std::unique_lock<std::mutex> guard(lock);
        applierStarted = true;
        ready.notify_all();
        for (;;)
        {
            ready.wait(guard, [this] { return stopping || requested > applied; });
            if (stopping)
                return;
            guard.unlock();
            const auto start = std::chrono::steady_clock::now();
            mirror->processQueuedMessages(mirror->getExecutionContext());
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            guard.lock();
            lastApplySeconds = seconds;
            applied = requested;
            ready.notify_all();
        }
    }
};

void runTwoThreads(benchmark::State& state, bool moving)
{
    const int changed = static_cast<int>(state.range(0));
    TwoThreadWorld world(static_cast<int>(state.range(1)));
    if (!world.isReady())
    {
        state.SkipWithError("no owned vector of objects");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double editSeconds = 0.0, flushSeconds = 0.0, applySeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        world.edit(changed, moving);
        const auto edited = Clock::now();
        world.flush();
        const auto flushed = Clock::now();
        const double a = world.applyOnTheOtherThread();
        const double e = std::chrono::duration<double>(edited - start).count();
        const double f = std::chrono::duration<double>(flushed - edited).count();
        editSeconds += e;
        flushSeconds += f;
        applySeconds += a;
        state.SetIterationTime(e + f + a);
    }
    if (!world.agrees())
        state.SkipWithError("the mirror did not follow");
    const auto n = static_cast<double>(state.iterations());
    state.counters["editMs"] = editSeconds * 1e3 / n;
    state.counters["flushMs"] = flushSeconds * 1e3 / n;
    state.counters["applyMs"] = applySeconds * 1e3 / n;
    state.counters["entries"] = world.getLastEntries();
    state.counters["usPerField"] = (editSeconds + flushSeconds + applySeconds) * 1e6 / n / changed;
    state.SetItemsProcessed(state.iterations() * changed);
}

void twoThreadSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"changed", "objects"})
        ->Args({1000, 10000})
        ->Args({10000, 10000})
        ->Args({30000, 10000})
        ->Args({1000, 100000})
        ->Args({10000, 100000})
        ->Args({100000, 100000})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// The same fields changed every tick: a tick of a thousand finds its
// objects, entries and States where the last tick left them, in the cache.
void mirroringTwoThreads(benchmark::State& state)
{
    runTwoThreads(state, false);
}
BENCHMARK(mirroringTwoThreads)->Apply(twoThreadSizes);

// Each tick changes fields the ticks before it left alone, as an animation
// sweeping through a space does: a tick of a thousand reaches its objects and
// builds its entries as a tick of a hundred thousand does, out of the cache.
// Set beside mirroringTwoThreads, it tells the cost per field of the
// mirroring itself from that of memory a small tick finds cached.
void mirroringTwoThreadsMoving(benchmark::State& state)
{
    runTwoThreads(state, true);
}
BENCHMARK(mirroringTwoThreadsMoving)->Apply(twoThreadSizes);

// The baseline of both: the same edits of the same space with no mirror, the
// time of the edit alone. What it costs per field grows with the space as
// the edit within a mirrored tick does; the rest of a tick is the mirroring.
void editsWithoutMirroring(benchmark::State& state, bool moving)
{
    const int changed = static_cast<int>(state.range(0));
    TwoThreadWorld world(static_cast<int>(state.range(1)), false);
    if (!world.isReady())
    {
        state.SkipWithError("no owned vector of objects");
        return;
    }
    double editSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        world.edit(changed, moving);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        editSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["usPerField"] = editSeconds * 1e6 / n / changed;
    state.SetItemsProcessed(state.iterations() * changed);
}
BENCHMARK_CAPTURE(editsWithoutMirroring, sameFields, false)->Apply(twoThreadSizes);
BENCHMARK_CAPTURE(editsWithoutMirroring, moving, true)->Apply(twoThreadSizes);
} // namespace
