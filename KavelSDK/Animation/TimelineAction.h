#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectOption.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Real.h>

namespace kavel
{
class TimeMarker;
class TimeMarkerVector;

// What a timeline action does to a transport.
class TransportAction : public qix::Enumeration
{
public:
    enum : int32_t
    {
        rewind = 0,
        rewindAndPlay = 1,
        play = 2,
        pause = 3,
        finalize = 4,
        previous = 5,
        next = 6
    };

    QIX_ENUMERATION(TransportAction, .elements = {{"rewind", rewind},
                                                  {"rewindAndPlay", rewindAndPlay},
                                                  {"play", play},
                                                  {"pause", pause},
                                                  {"finalize", finalize},
                                                  {"previous", previous},
                                                  {"next", next}})
};

// What a timeline action does to an element's loading or activation.
class ActivationAction : public qix::Enumeration
{
public:
    enum : int32_t
    {
        preload = 0,
        activate = 1,
        deactivate = 2,
        unload = 3
    };

    QIX_ENUMERATION(ActivationAction,
                    .elements = {
                        {"preload", preload}, {"activate", activate}, {"deactivate", deactivate}, {"unload", unload}})
};

// The preset of a content action, which sets its two options.
class ContentAction : public qix::Enumeration
{
public:
    enum : int32_t
    {
        preload = 0,
        launch = 1,
        pause = 2,
        play = 3,
        stop = 4,
        unload = 5,
        custom = 6
    };

    QIX_ENUMERATION(ContentAction, .elements = {{"preload", preload},
                                                {"launch", launch},
                                                {"pause", pause, "Break"},
                                                {"play", play, "Continue"},
                                                {"stop", stop},
                                                {"unload", unload},
                                                {"custom", custom}})
};

// The shared step of cue and content actions: moves the transport by the
// action (through setState with its trigger, or by firing previous or next).
void applyTransportAction(int64_t action, AnimationTransport& transport);

// A time of a timeline, named directly or through a marker.
class TimelinePosition : public qix::Object
{
public:
    // The time named, given the transport that is to move.
    virtual double getTime(const CueTransport& transport) const = 0;

    QIX_CLASS(TimelinePosition, Object, .abstract = true)
};

class TimeTimelinePosition : public TimelinePosition
{
public:
    qix::Seconds time;

    double getTime(const CueTransport& /*transport*/) const override { return time.getValue(); }

    QIX_CLASS(TimeTimelinePosition, TimelinePosition, .members = {{QIX_MEMBER(time)}})
};

// What runs when playback reaches a time marker. The transport is the one
// whose playback reached it, or a scratch one while the timeline is driven
// from outside.
class TimelineAction : public qix::Object
{
public:
    virtual void execute(TimeMarkerVector& markers, TimeMarker& marker, CueTransport& transport) = 0;

    QIX_CLASS(TimelineAction, Object, .abstract = true)
};

// Jumps to a time of this timeline or of another cue.
class GotoTimelineAction : public TimelineAction
{
public:
    GotoTimelineAction();

    qix::WeakPointer<Cue> cue;
    qix::OwnedPointer<TimelinePosition> position;

    void execute(TimeMarkerVector& markers, TimeMarker& marker, CueTransport& transport) override;

    QIX_CLASS(GotoTimelineAction, TimelineAction,
              .members = {{QIX_MEMBER(cue), .attributes = {{"textWhenEmpty", "\"< This Timeline >\""}}},
                          {QIX_MEMBER(position), .attributes = {{"default", "=> 'TimeTimelinePosition void"}}}})
};

// Finishes the timeline and switches off the element that holds it.
class FinalizeTimelineAction : public TimelineAction
{
public:
    qix::Boolean unload{true};

    void execute(TimeMarkerVector& markers, TimeMarker& marker, CueTransport& transport) override;

    QIX_CLASS(FinalizeTimelineAction, TimelineAction,
              .members = {{QIX_MEMBER(unload), .attributes = {{"default", "True"}}}})
};

// Plays, pauses, rewinds or steps another cue.
class CueTimelineAction : public TimelineAction
{
public:
    qix::WeakPointer<Cue> cue;
    TransportAction transport{TransportAction::rewindAndPlay};

    void execute(TimeMarkerVector& markers, TimeMarker& marker, CueTransport& given) override;

    QIX_CLASS(CueTimelineAction, TimelineAction,
              .members = {{QIX_MEMBER(cue)}, {QIX_MEMBER(transport), .attributes = {{"default", "\"rewindAndPlay\""}}}})
};

// Loads, starts, pauses or stops a piece of content. Its two options follow
// its `action`, and the user sets them while it is custom.
class ContentTimelineAction : public TimelineAction
{
public:
    ContentTimelineAction();

    qix::WeakPointer<Renderable> content;
    ContentAction action{ContentAction::launch};
    qix::Option<ActivationAction> activation;
    qix::Option<TransportAction> transport;

    void execute(TimeMarkerVector& markers, TimeMarker& marker, CueTransport& given) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(ContentTimelineAction, TimelineAction,
              .members = {
                  {QIX_MEMBER(content)},
                  {QIX_MEMBER(action), .attributes = {{"default", "\"launch\""}}},
                  {QIX_MEMBER(activation), .attributes = {{"default", "{enabled=True, value=\"activate\"}"}}},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{enabled=True, value=\"rewindAndPlay\"}"}}}})

private:
    void applyPreset(int64_t preset);
};
} // namespace kavel
