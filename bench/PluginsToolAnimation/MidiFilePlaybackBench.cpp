// One frame's step (20 ms) in the middle of a MIDI file of 1,000 and of
// 100,000 events, as a referenced MIDI file plays it: without device (the
// held notes tracked, the messages copied and mapped to their track's
// channel, nothing sent), and into a MIDI-files device. The baseline, in
// the same run, is a bare binary search for the window's first event in
// each track and a loop over the window's events of the same
// juce::MidiMessageSequence tracks. Both files hold 500 events a second over
// four tracks, so every window holds the same ten events: only the window
// is scanned, and the file's size shows only in the search.

#include "common/SharedLibraries.h"

#include <Plugins/Tool/Animation/MidiFiles.h>
#include <Plugins/Tool/Animation/ToolAnimationLibrary.h>

#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
constexpr int numTracks = 4;
constexpr double eventsPerSecond = 500.0;
constexpr double frame = 0.02;

void setUpLibraries()
{
    static const bool done = [] {
        benchlibraries::declareTopLibraryOnce("KavelSDK", kavel::createKavelSDKLibrary);
        benchlibraries::declareTopLibraryOnce("Animation", kavel::createToolAnimationLibrary);
        return true;
    }();
    (void)done;
}

// A file of the given number of events, notes on and off in turn on each
// track, and the element that plays it.
struct PlaybackWorld
{
    explicit PlaybackWorld(int numEvents)
    {
        setUpLibraries();
        content = new kavel::MidiFileContent();
        const int perTrack = numEvents / numTracks;
        for (int t = 0; t < numTracks; ++t)
        {
            juce::MidiMessageSequence track;
            for (int k = 0; k < perTrack; ++k)
            {
                const double time = (k * numTracks + t) / eventsPerSecond;
                const int note = 36 + (k / 2) % 48;
                track.addEvent(k % 2 == 0 ? juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100))
                                          : juce::MidiMessage::noteOff(1, note),
                               time);
            }
            track.updateMatchedPairs();
            content->midiFile.addTrack(track);
        }
        element = new kavel::ReferencedMidiFile();
        element->loadedContent.set(content.get(), true);
        element->contentDirty = false;
        middle = content->getLastEventTime() / 2.0;
    }

    qix::Ref<kavel::MidiFileContent> content;
    qix::Ref<kavel::ReferencedMidiFile> element;
    double middle = 0.0;
};

PlaybackWorld& worldOf(int numEvents)
{
    static std::map<int, std::unique_ptr<PlaybackWorld>> worlds;
    auto& world = worlds[numEvents];
    if (world == nullptr)
        world = std::make_unique<PlaybackWorld>(numEvents);
    return *world;
}

void BM_ElementStep(benchmark::State& state)
{
    PlaybackWorld& world = worldOf(static_cast<int>(state.range(0)));
    world.element->midiFilesControlDevice.set(nullptr, false);
    for (auto _ : state)
    {
        world.element->playEvents(world.middle, world.middle + frame);
        benchmark::DoNotOptimize(world.element->heldNotes.size());
    }
    world.element->heldNotes.clear();
}
BENCHMARK(BM_ElementStep)->Arg(1000)->Arg(100000);

void BM_ElementStepIntoDevice(benchmark::State& state)
{
    PlaybackWorld& world = worldOf(static_cast<int>(state.range(0)));
    const qix::Ref<kavel::MidiFilesControlDevice> device(new kavel::MidiFilesControlDevice());
    world.element->midiFilesControlDevice.set(device.get(), false);
    for (auto _ : state)
    {
        world.element->playEvents(world.middle, world.middle + frame);
        benchmark::DoNotOptimize(world.element->heldNotes.size());
    }
    world.element->midiFilesControlDevice.set(nullptr, false);
    world.element->heldNotes.clear();
}
BENCHMARK(BM_ElementStepIntoDevice)->Arg(1000)->Arg(100000);

// The same window of the same tracks: a binary search and a loop.
void BM_BareWindow(benchmark::State& state)
{
    PlaybackWorld& world = worldOf(static_cast<int>(state.range(0)));
    const juce::MidiFile& file = world.content->midiFile;
    const double from = world.middle;
    const double to = world.middle + frame;
    for (auto _ : state)
    {
        int bytes = 0;
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            const juce::MidiMessageSequence& track = *file.getTrack(t);
            const auto* first = std::lower_bound(track.begin(), track.end(), from, [](const auto* event, double time) {
                return event->message.getTimeStamp() < time;
            });
            for (const auto* e = first; e != track.end() && (*e)->message.getTimeStamp() < to; ++e)
                bytes += (*e)->message.getRawDataSize();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareWindow)->Arg(1000)->Arg(100000);
} // namespace
