// A timeline's frame over 100 element tracks and 100 parameter tracks (its
// update, then its application at the position reached: the map walks with
// their purge checks around the tracks' own work), against the same 200
// tracks applied directly at the same positions in the same run.

#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Real.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int trackCount = 100;
constexpr double frameTime = 0.02;

// What an element track plays on: an intensity.
class BenchLamp : public kavel::Element
{
public:
    qix::Percentage opacity;

    QIX_CLASS(BenchLamp, Element, .members = {{QIX_MEMBER(opacity)}})
};

// The lamps, the numbers the parameter tracks write, and their timeline.
class BenchRig : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> lamps;
    qix::OwnedVector<qix::Real> levels;
    kavel::TimelineCue timeline;

    QIX_CLASS(BenchRig, Element, .members = {{QIX_MEMBER(lamps)}, {QIX_MEMBER(levels)}, {QIX_MEMBER(timeline)}})
};

// Runs the rig apart from the engine, in a space with the frames of its own
// rendering context.
class BenchTask : public qix::Object
{
public:
    BenchTask()
    {
        space.setOwner(this);
        space.setRenderingContext(&context);
    }

    kavel::LocalElementRenderingContext context;
    kavel::LocalElementObjectSpace space;

    QIX_CLASS(BenchTask, Object)
};

class BenchLibrary : public qix::Library
{
public:
    BenchLibrary()
    {
        declare<BenchLamp>();
        declare<BenchRig>();
        declare<BenchTask>();
    }
    juce::String getName() const override { return "AnimationBench"; }
};

// The rendering service on this thread (without windows) and a rig of
// `trackCount` lamps and numbers, each with its track in the timeline: a
// block over the whole minute on each lamp, a two-key curve on each number.
// The timeline loops, so that every frame plays.
class World
{
public:
    World()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new sdktest::SdkModules(new BenchLibrary()));
        program = std::make_unique<sdktest::SdkTestProgram>();
        program->createServices(false, false);
        if (!program->startDataService({}, {}) || !program->startRenderingService(true))
            throw std::runtime_error("The services did not start");
        task = static_cast<BenchTask*>(BenchTask::getStaticClass()->createObject());
        rig = static_cast<BenchRig*>(BenchRig::getStaticClass()->createObject());
        for (int i = 0; i < trackCount; ++i)
        {
            rig->lamps.append(static_cast<BenchLamp*>(BenchLamp::getStaticClass()->createObject()), false);
            rig->levels.append(new qix::Real(), false);
        }
        if (!task->space.setRootElement(rig, nullptr, true))
            throw std::runtime_error("The rig did not run");
        kavel::TimelineCue& timeline = rig->timeline;
        timeline.parameters.looping.setValue(true, true);
        qix::Class* curveClass = qix::findClass("KeyframeFunction({input=Seconds, output=Real})");
        for (int i = 0; i < trackCount; ++i)
        {
            auto* lamp = static_cast<kavel::Element*>(rig->lamps.getElement(i));
            kavel::ElementTrack* track = timeline.getOrCreateElementTrack(lamp, false, nullptr);
            auto* block = new kavel::ElementTrackBlock();
            block->autoLength.setValue(false, false);
            block->position.setValue(0.0, false);
            block->length.setValue(60.0, false);
            block->footage.activation.preload.setEnabled(false, false);
            block->footage.activation.unload.setEnabled(false, false);
            track->blocks.append(block, true);
            elementTracks.push_back(track);

            auto* curve = static_cast<kavel::KeyframeFunction*>(curveClass->createObject());
            curve->addKeyframe(0.0, qix::Real(1.0 + i), false, false);
            curve->addKeyframe(60.0, qix::Real(2.0 + i), false, false);
            parameterTracks.push_back(timeline.getOrCreateParameterTrack(rig->levels.getElement(i), curve));
        }
        for (const kavel::ParameterTrack* track : parameterTracks)
            if (track == nullptr)
                throw std::runtime_error("A number has no track class");
        const qix::ScopedAssignment quiet(timeline.transport);
        timeline.transport.setState(kavel::AnimationState::playing, false);
    }

    ~World()
    {
        task->space.clearRootElement();
        task = nullptr;
        program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    kavel::FrameInformation& nextFrame()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        frame.deltaTime.setValue(frameTime, false);
        return frame;
    }

    kavel::TimelineCue& timeline() { return rig->timeline; }
    double lastLevel() const { return static_cast<qix::Real*>(rig->levels.getElement(trackCount - 1))->getValue(); }

    std::vector<kavel::ElementTrack*> elementTracks;
    std::vector<kavel::ParameterTrack*> parameterTracks;

private:
    runtime_test::TemporaryDataHome home;
    std::unique_ptr<sdktest::SdkTestProgram> program;
    qix::Ref<BenchTask> task;
    BenchRig* rig = nullptr;
};

void countPerTrack(benchmark::State& state)
{
    state.counters["perTrack"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2 * trackCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The timeline's own frame: its update (the transport's advance), then its
// `applyTransport` at the position reached.
void timelineFrame(benchmark::State& state)
{
    World world;
    kavel::TimelineCue& timeline = world.timeline();
    for (auto _ : state)
    {
        const kavel::FrameInformation& frame = world.nextFrame();
        timeline.update(frame);
        // The application of the change the advance made, once per frame:
        // the next update finds nothing pending.
        timeline.applyPendingTransport();
    }
    if (!timeline.transport.isPlaying() || world.lastLevel() <= 0.0)
        state.SkipWithError("the timeline did not play its tracks");
    countPerTrack(state);
}
BENCHMARK(timelineFrame)->Unit(benchmark::kMicrosecond);

// The peer: the same 200 tracks applied one after the other at positions
// that move as the timeline's do.
void tracksDirectly(benchmark::State& state)
{
    World world;
    double position = 0.0;
    for (auto _ : state)
    {
        world.nextFrame();
        position += frameTime;
        if (position >= 60.0)
            position -= 60.0;
        for (kavel::ElementTrack* track : world.elementTracks)
            track->applyTransport(position, kavel::AnimationState::playing);
        for (kavel::ParameterTrack* track : world.parameterTracks)
            track->applyTransport(position, kavel::AnimationState::playing);
    }
    if (world.lastLevel() <= 0.0)
        state.SkipWithError("the tracks did not play");
    countPerTrack(state);
}
BENCHMARK(tracksDirectly)->Unit(benchmark::kMicrosecond);
} // namespace
