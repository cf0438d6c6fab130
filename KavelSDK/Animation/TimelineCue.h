#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Device/DeviceChoices.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/containers/WeakPointerMap.h>
#include <qix/values/Real.h>

namespace kavel
{
class Footage;
class Function;

// Slaves a timeline's transport to a clock device: clock time `startTime` is
// the timeline's position 0, `endTime` its end. Its members other than
// `enabled` may be edited only while it is enabled.
class TimelineClockBinding : public qix::Object
{
public:
    qix::Boolean enabled;
    ClockInputChoice clock;
    qix::Seconds startTime;
    qix::Seconds endTime;

    // The chosen clock, when it resolves to a device.
    ClockDevice* findClockDevice() const { return clock.getClockDevice(); }
    // Points the binding's look-ahead at the clock's and at the binding's
    // window, and answers it.
    CueTransportLookAhead* updateLookAhead();
    const ShiftAndClampCueTransportLookAhead& getLookAhead() const noexcept { return lookAhead; }

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(TimelineClockBinding, Object,
              .members = {{QIX_MEMBER(enabled), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(clock)},
                          {QIX_MEMBER(startTime), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(endTime), .readOnly = true, .attributes = {{"default", "0"}}}})

private:
    ShiftAndClampCueTransportLookAhead lookAhead;
};

// A cue whose tracks drive elements and parameters along its time: at each
// position its element tracks play their blocks on their elements and its
// parameter tracks write their functions into their parameters; its markers
// run their actions as playback passes them. It can follow a clock device
// (`timeCode`). Tracks are keyed by what they drive; a track whose element
// or parameter goes is dropped at the next read of its map.
class TimelineCue : public Cue
{
public:
    using ElementTrackMap = qix::WeakPointerMap<Element, ElementTrack>;
    using ParameterTrackMap = qix::WeakPointerMap<qix::Object, ParameterTrack>;

    static constexpr double defaultLength = 60.0;

    TimelineCue();

    TimelineClockBinding timeCode;
    TimeMarkerVector timeMarkers;
    ElementTrackMap elementTracks;
    ParameterTrackMap parameterTracks;

    // Where the markers were last run from on a driven frame.
    double getLastMarkerPosition() const noexcept { return lastMarkerPosition; }

    // Points each element track's target at its key.
    void refreshTrackTargets();
    // Whether a map holds an entry, counting those waiting for a purge.
    bool hasTracks() const;

    // The element's track, made when missing; with addBlock, a block at the
    // transport's position when that lies in [0, length), playing as the
    // footage's position part says.
    ElementTrack* getOrCreateElementTrack(Element* element, bool addBlock, const Footage* footage);
    // The object's track, made when missing, playing the function, which it
    // takes over; none (and the function released) when no track class fits
    // the object's class.
    ParameterTrack* getOrCreateParameterTrack(qix::Object* object, Function* function);
    // The track of the nearest element above the object that has one.
    ElementTrack* findElementTrack(const qix::Object* object) const;
    // Blocks overlapping (from, to) and keyframes in [from, to] of the tracks
    // inside the element.
    void collectKeysInRange(const qix::Object* element, double from, double to, qix::ObjectSelection& selection) const;
    void collectTrackFunctions(qix::ObjectSelection& selection) const;
    // The tracks whose element or parameter lies strictly inside the element.
    void collectTracksInside(const qix::Object* element, qix::ObjectSelection& elementSelection,
                             qix::ObjectSelection& parameterSelection) const;
    // Cuts the timeline at the time: this one keeps what comes before, the
    // answer (owned by the caller) the parameter tracks' parts after it.
    // None, and nothing changed, unless 0 < time < length.
    TimelineCue* split(double time);

    // The cue operations.
    qix::Object* getAnimationFunction(const qix::Object* object) const override;
    bool hasEditableLength(qix::VariableDependenciesDeclarator& /*declarator*/) const override { return true; }
    void applyTransport(int64_t state, double position, int frameNumber) override;
    void exportToTimeline(TimelineCue& timeline) const override;
    void getAnimatedElements(qix::ObjectSelection& selection) const override;
    bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const override;

    juce::String getFriendlyName() const override;
    bool load(qix::ObjectImporter& importer) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    void update(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    bool onActivate() override;

    static constexpr const char* elementTracksClass = "Map({key=WeakPointer(Element),value=ElementTrack})";
    static constexpr const char* parameterTracksClass = "Map({key=ObjectWeakPointer,value=ParameterTrack})";

    QIX_CLASS(TimelineCue, Cue, .attributes = {{"friendlyName", "\"Timeline\""}},
              .members = {{QIX_MEMBER(timeCode)},
                          {QIX_MEMBER(timeMarkers)},
                          {QIX_MEMBER(elementTracks), .type = elementTracksClass,
                           .attributes = {{"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(parameterTracks), .type = parameterTracksClass,
                           .attributes = {{"propagateChildrenChanges", "True"}}}})

private:
    double lastMarkerPosition = 0.0;

    // Sets the binding's `endTime` to its start plus the transport's length;
    // quietly while loading.
    void keepTimeCodeEnd(bool notify);
    void driveFromTimeCode(int frameNumber);
    void runDrivenMarkers(int frameNumber);
    // Whether an annotated element around this timeline has a main timeline
    // other than this one whose time code is enabled.
    bool isUnderEnabledTimeCode(qix::VariableDependenciesDeclarator& declarator) const;
};

// The element's main animation when it is a timeline; none for any other
// object.
TimelineCue* findMainTimeline(const qix::Object* element);
// The parameter track for the key in the main timelines of the annotated
// elements around the object, nearest first; none without one.
ParameterTrack* findParameterTrackInMainTimelines(const qix::Object* object, const qix::Object* key);
} // namespace kavel
