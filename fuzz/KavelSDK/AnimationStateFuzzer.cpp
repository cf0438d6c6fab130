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
// Whatever the text says, loading reports and returns, each transport ends in
// one of its states with `playing` in step, intensities stay in [0, 1], and
// nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_AnimationStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_AnimationStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/FootageCue.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineAction.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ObjectExporter.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>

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

class FuzzTimeline : public kavel::TimelineCue
{
public:
    kavel::TimeMarkerVector timeMarkers;

    QIX_CLASS(FuzzTimeline, TimelineCue, .members = {{QIX_MEMBER(timeMarkers)}})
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
    FuzzTimeline timeline;
    FuzzLamp lamp;
    kavel::FootageCue footageCue;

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
                          {QIX_MEMBER(footageCue)}})
};

class FuzzAnimationLibrary : public qix::Library
{
public:
    FuzzAnimationLibrary()
    {
        declare<FuzzTransport>();
        declare<FuzzCue>();
        declare<FuzzComposite>();
        declare<FuzzTimeline>();
        declare<FuzzLamp>();
        declare<FuzzShow>();
    }
    juce::String getName() const override { return "FuzzAnimation"; }
};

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

    double p = show->position.getValue();
    for (int step = 0; step < 10; ++step)
    {
        bool ended = false;
        p = show->parameters.advance(p, 0.25, ended);
    }
    if (qix::exportObjectToState(*show, qix::ExportSkipDefaults) == nullptr)
        std::abort();
    return 0;
}
