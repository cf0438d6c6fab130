// Loads arbitrary state text into an animation that holds a transport and cue
// play parameters, older entries included ("resetAtDeactivation", "stop",
// "animationUpdated" ...), with a cue, a composite cue and two transports that
// play by themselves (one stored with its player, one in the older layout
// that keeps "pause", "speed" and "looping"), then fires every trigger of the
// transport once and advances the play position for ten steps, the cues and
// the players for ten frames. A timeline with markers of every action kind
// plays too, steps between its markers and replays their actions as a
// timeline driven from outside does. A footage cue plays its footage on a
// lamp for ten frames (on the target the text names, else on the lamp), its
// look-ahead predicts, and its footage computes its key times and splits.
// A timeline with tracks in its maps plays for ten frames too, following
// the clock its time code names when one resolves: the element track the
// text gives (a track of blocks, or an older one with one span) drives a
// second lamp, the parameter tracks it gives write a number and drive that
// lamp's transport; the tracks' look-ups, key times, look-aheads, splits and
// key selections run over them, then the timeline's editing operations
// (new tracks, collections, exports, conversion and cuts). Whatever the text
// says, loading reports and returns, each transport ends in
// one of its states with `playing` in step, intensities stay in [0, 1], and
// nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_AnimationStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_AnimationStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/FootageCue.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineAction.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/Function/PositionedKey.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <utility>

namespace
{
class FuzzTransport : public kavel::AnimationTransport
{
public:
    bool hasMarkers() const override { return true; }

    QIX_CLASS(FuzzTransport, AnimationTransport)
};

class FuzzCue : public kavel::Cue
{
public:
    void applyTransport(int64_t /*state*/, double /*position*/, int /*frameNumber*/) override {}

    QIX_CLASS(FuzzCue, Cue)
};

class FuzzComposite : public kavel::CompositeCue
{
public:
    void applyTransport(int64_t state, double /*position*/, int /*frameNumber*/) override
    {
        if (state == kavel::AnimationState::playing)
            playCues();
        else
            resetCues();
    }

    QIX_CLASS(FuzzComposite, CompositeCue)
};

// What a footage cue plays on: an intensity and a transport of its own.
class FuzzLamp : public kavel::Element
{
public:
    qix::Percentage opacity;
    kavel::StandalonePlayableCueTransport transport;

    QIX_CLASS(FuzzLamp, Element, .members = {{QIX_MEMBER(opacity)}, {QIX_MEMBER(transport)}})
};

class FuzzShow : public kavel::Animation
{
public:
    FuzzTransport transport;
    kavel::CuePlayParameters parameters;
    qix::Real position;
    FuzzCue cue;
    FuzzComposite composite;
    kavel::StandalonePlayableCueTransport played;
    kavel::StandalonePlayableCueTransport older;
    kavel::TimelineCue timeline;
    FuzzLamp lamp;
    kavel::FootageCue footageCue;
    kavel::TimelineCue tracked;
    FuzzLamp trackedLamp;
    qix::Real level;
    qix::OwnedPointer<kavel::ElementTrack> lampTrack;
    qix::OwnedPointer<kavel::ParameterTrack> levelTrack;
    qix::OwnedPointer<kavel::ParameterTrack> seekTrack;

    void getAnimatedElements(qix::ObjectSelection& /*selection*/) const override {}
    kavel::AnimationTransport* getTransport() const override { return const_cast<FuzzTransport*>(&transport); }
    kavel::AnimationPlayParameters* getPlayParameters() const override
    {
        return const_cast<kavel::CuePlayParameters*>(&parameters);
    }

    QIX_CLASS(FuzzShow, Animation,
              .members = {{QIX_MEMBER(transport)},
                          {QIX_MEMBER(parameters)},
                          {QIX_MEMBER(position)},
                          {QIX_MEMBER(cue)},
                          {QIX_MEMBER(composite)},
                          {QIX_MEMBER(played)},
                          {QIX_MEMBER(older)},
                          {QIX_MEMBER(timeline)},
                          {QIX_MEMBER(lamp)},
                          {QIX_MEMBER(footageCue)},
                          {QIX_MEMBER(tracked)},
                          {QIX_MEMBER(trackedLamp)},
                          {QIX_MEMBER(level)},
                          {QIX_MEMBER(lampTrack)},
                          {QIX_MEMBER(levelTrack)},
                          {QIX_MEMBER(seekTrack)}})
};

class FuzzAnimationLibrary : public qix::Library
{
public:
    FuzzAnimationLibrary()
    {
        declare<FuzzTransport>();
        declare<FuzzCue>();
        declare<FuzzComposite>();
        declare<FuzzLamp>();
        declare<FuzzShow>();
    }
    juce::String getName() const override { return "FuzzAnimation"; }
};

// Moves the track the text gave into the timeline's map, on the element.
void trackElement(kavel::TimelineCue& timeline, qix::OwnedPointer<kavel::ElementTrack>& given, kavel::Element& element)
{
    auto* track = static_cast<kavel::ElementTrack*>(given.take());
    if (track == nullptr)
        return;
    track->target.target.set(&element, true);
    track->target.resolve();
    timeline.elementTracks.set(&element, track, true);
}

// Moves the parameter track the text gave into the timeline's map, on the parameter.
void trackParameter(kavel::TimelineCue& timeline, qix::OwnedPointer<kavel::ParameterTrack>& given,
                    qix::Object& parameter)
{
    auto* track = static_cast<kavel::ParameterTrack*>(given.take());
    if (track == nullptr)
        return;
    timeline.parameterTracks.set(&parameter, track, true);
}

// The editing operations over the timeline's tracks: look-ups, collections,
// new tracks, an export into another timeline and into itself, a cut, and a
// conversion of the footage cue.
void editTimeline(kavel::TimelineCue& timeline, kavel::TimelineCue& other, kavel::Element& element,
                  qix::Object& parameter, const kavel::FootageCue& footageCue)
{
    qix::ObjectSelection found;
    qix::ObjectSelection more;
    timeline.getAnimatedElements(found);
    qix::IgnoreVariableDependenciesDeclarator ignore;
    for (const bool deep : {false, true})
    {
        timeline.animates(&element, deep, ignore);
        timeline.animates(&parameter, deep, ignore);
    }
    timeline.getAnimationFunction(&parameter);
    timeline.findElementTrack(&parameter);
    for (const auto& [from, to] : {std::pair{-1.0, 1e9}, std::pair{1.0, 3.0}, std::pair{5.0, 5.0}})
        timeline.collectKeysInRange(&element, from, to, found);
    timeline.collectTrackFunctions(found);
    timeline.collectTracksInside(&element, found, more);
    timeline.getOrCreateElementTrack(&element, true, &footageCue.footage);
    if (const kavel::ParameterTrack* track = timeline.parameterTracks.find(&parameter))
        if (const qix::Object* function = track->function.get())
            timeline.getOrCreateParameterTrack(&parameter, qix::Object::castTo<kavel::Function>(function->clone()));
    timeline.exportToTimeline(other);
    timeline.exportToTimeline(timeline);
    timeline.convertFrom(timeline);
    qix::SuccessStatus status;
    timeline.checkValidity(status);
    const double length = timeline.transport.length.getValue();
    for (const double t : {-1.0, 0.0, length, 0.5 * length})
    {
        const qix::Ref<kavel::TimelineCue> rest(timeline.split(t));
        if (rest.get() != nullptr && !(t > 0.0 && t < length))
            std::abort();
    }
    const qix::Ref<kavel::TimelineCue> converted(
        static_cast<kavel::TimelineCue*>(kavel::TimelineCue::getStaticClass()->createObject()));
    if (converted->canConvertFrom(footageCue))
        converted->convertFrom(footageCue);
}

// Everything an element track answers, at times across its blocks and beyond.
void exerciseElementTrack(kavel::ElementTrack& track)
{
    std::set<double> times;
    track.collectKeyTimes(times);
    for (const double t : {-1.0, 0.0, 0.5, 2.0, 4.5, 9.5, 1e9})
    {
        for (const int64_t state : {kavel::AnimationState::ready, kavel::AnimationState::playing,
                                    kavel::AnimationState::finalized, kavel::AnimationState::paused})
        {
            const kavel::FoundBlock found = track.findBlock(t, state);
            if (found.block != nullptr && track.blocks.indexOf(found.block) < 0)
                std::abort();
        }
        int64_t activation = 0;
        double value = 0.0;
        track.computeActivationAt(t, activation);
        track.computeIntensityAt(t, value);
        track.computeTransportPositionAt(t, value);
    }
    double start = 0.0;
    double end = 0.0;
    track.getTimeRange(start, end);
    track.getLookAhead().predictPosition(1.0);
    track.getLookAhead().getSpeed();
    track.refreshCustomTracks();
    track.findParentTrack();
    track.getDefaultFriendlyName();
    for (int i = 0; i < track.blocks.size(); ++i)
        if (kavel::ElementTrackBlock* block = track.blocks.getElement(i))
        {
            block->getDefaultFriendlyName();
            block->getUnloadEnd();
        }
}

struct AnimationFuzzSetup
{
    AnimationFuzzSetup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(new FuzzAnimationLibrary());
        if (FuzzShow::getStaticClass() == nullptr || kavel::CuePlayParameters::getStaticClass() == nullptr
            || kavel::StandalonePlayer::getStaticClass() == nullptr)
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AnimationFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    const qix::Ref<FuzzShow> show(static_cast<FuzzShow*>(FuzzShow::getStaticClass()->createObject()));
    show->loadFromState(context, *state);

    const auto checkState = [](const kavel::AnimationTransport& transport) {
        const int64_t reached = transport.getState();
        if (reached < kavel::AnimationState::ready || reached > kavel::AnimationState::paused
            || transport.playing.getValue() != (reached == kavel::AnimationState::playing))
            std::abort();
    };
    kavel::AnimationTransport& transport = show->transport;
    kavel::FootageCue& footageCue = show->footageCue;
    if (footageCue.target.target.get() == nullptr)
        footageCue.target.target.set(&show->lamp, true);
    footageCue.onPreload();
    for (qix::Trigger* t : {&transport.reset, &transport.play, &transport.pause, &transport.finalize,
                            &transport.previous, &transport.next})
        t->trigger();
    checkState(transport);

    // The cues and the players over ten frames of a quarter second.
    kavel::FrameInformation frame;
    frame.deltaTime.setValue(0.25, false);
    for (kavel::StandalonePlayableCueTransport* played : {&show->played, &show->older})
        if (kavel::StandalonePlayer* player = played->getPlayer())
            player->onPreload();
    const std::initializer_list<kavel::CueTransport*> transports = {&show->played,
                                                                    &show->older,
                                                                    &show->cue.transport,
                                                                    &show->composite.transport,
                                                                    &show->timeline.transport,
                                                                    &footageCue.transport,
                                                                    &show->lamp.transport};
    for (kavel::CueTransport* played : transports)
        played->play.trigger();
    for (int step = 1; step <= 10; ++step)
    {
        frame.number.setValue(step, false);
        show->cue.update(frame);
        show->composite.update(frame);
        show->timeline.update(frame);
        footageCue.update(frame);
        if (const double level = show->lamp.opacity.getValue();
            footageCue.footage.intensity.automateIntensity.getValue() && !(level >= 0.0 && level <= 1.0))
            std::abort();
        show->timeline.transport.next.trigger();
        show->timeline.transport.previous.trigger();
        for (kavel::StandalonePlayableCueTransport* played : {&show->played, &show->older})
            if (kavel::StandalonePlayer* player = played->getPlayer())
                player->update(frame);
    }
    for (const kavel::CueTransport* played : transports)
        checkState(*played);
    kavel::TimeMarkerVector& markers = show->timeline.timeMarkers;
    for (int i = 0; i < markers.size(); ++i)
        if (markers.getSortedMarker(i) == nullptr)
            std::abort();
    markers.executeCrossedMarkerActions(0.0, 1e6, 1.0);
    markers.executeCrossedMarkerActions(1e6, 0.0, -1.0);
    double predicted = show->timeline.getMasterLookAhead().predictPosition(10.0);
    markers.adjustPrediction(show->timeline.transport, show->timeline.parameters, predicted);

    // The footage's own arithmetic, over the cue's length and beyond.
    kavel::Footage& footage = footageCue.footage;
    const double length = footageCue.transport.length.getValue();
    std::set<double> times;
    footage.intensity.collectKeyTimes(length, times);
    footage.position.collectKeyTimes(length, times);
    for (const double t : {-1.0, 0.0, 0.5 * length, length, length + 1.0})
    {
        footage.position.compute(t, length);
        footage.position.getSpeedFactor(t, length);
        footage.intensity.compute(t, length);
    }
    const kavel::FootageCueTransportLookAhead& footageLookAhead = footageCue.getFootageLookAhead();
    footageLookAhead.predictPosition(1.0);
    footageLookAhead.getSpeed();
    footageCue.getDefaultFriendlyName();
    const qix::Ref<kavel::Footage> second(
        static_cast<kavel::Footage*>(kavel::Footage::getStaticClass()->createObject()));
    footage.split(0.5 * length, length, *second);

    // The tracked timeline over ten frames of a quarter second.
    kavel::TimelineCue& tracked = show->tracked;
    trackElement(tracked, show->lampTrack, show->trackedLamp);
    trackParameter(tracked, show->levelTrack, show->level);
    trackParameter(tracked, show->seekTrack, show->trackedLamp.transport.position);
    tracked.onPreload();
    tracked.onActivate();
    {
        // Active as a shown timeline is, without the activation's reactions.
        const qix::ScopedAssignment quiet(tracked.activation);
        tracked.activation.setValue(qix::ActivationState::active);
    }
    tracked.transport.play.trigger();
    for (int step = 11; step <= 20; ++step)
    {
        frame.number.setValue(step, false);
        tracked.setTransportChangePending(true);
        tracked.update(frame);
        for (int i = 0; i < static_cast<int>(tracked.elementTracks.getNumElements()); ++i)
            if (kavel::ElementTrack* track = tracked.elementTracks.getValue(i))
                track->update(frame);
        if (const double level = show->trackedLamp.opacity.getValue(); !(level >= 0.0 && level <= 1.0))
            std::abort();
    }
    checkState(tracked.transport);
    checkState(show->trackedLamp.transport);
    kavel::PositionedKeySelection keys;
    for (int i = 0; i < static_cast<int>(tracked.elementTracks.getNumElements()); ++i)
        if (kavel::ElementTrack* track = tracked.elementTracks.getValue(i))
        {
            exerciseElementTrack(*track);
            if (track->blocks.size() > 0)
                keys.add(track->blocks.getElement(0), false, true);
        }
    for (int i = 0; i < static_cast<int>(tracked.parameterTracks.getNumElements()); ++i)
        if (kavel::ParameterTrack* track = tracked.parameterTracks.getValue(i))
        {
            track->getLookAhead().predictPosition(1.0);
            track->getLookAhead().getSpeed();
            track->findParentTrack();
            track->getDefaultFriendlyName();
            bool remove = false;
            const qix::Ref<kavel::ParameterTrack> rest(
                track->splitAt(2.0, tracked.transport.length.getValue(), remove));
        }
    qix::ObjectSelection owners;
    keys.collectOwnersAndKeys(owners);
    keys.clear(false);
    editTimeline(tracked, show->timeline, show->trackedLamp, show->level, footageCue);

    double p = show->position.getValue();
    for (int step = 0; step < 10; ++step)
    {
        bool ended = false;
        p = show->parameters.advance(p, 0.25, ended);
    }
    {
        const qix::ScopedAssignment quiet(tracked.activation);
        tracked.activation.setValue(qix::ActivationState::inactive);
    }
    if (qix::exportObjectToState(*show, qix::ExportSkipDefaults) == nullptr)
        std::abort();
    return 0;
}
