#pragma once

#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Animation/ElementAutomationTarget.h>
#include <KavelSDK/Animation/Footage.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Tool/Function/PositionedKey.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>

#include <set>

namespace kavel
{
class Cue;
class ElementTrack;
class TimelineCue;

// A span [position, position + length) of a timeline during which a track's
// element is played by the block's footage. With `autoLength` the length is
// the footage's natural length and follows it.
class ElementTrackBlock : public PositionedKey
{
public:
    qix::Seconds position;
    qix::Boolean autoLength{true};
    qix::Seconds length;
    Footage footage;

    qix::Number* getPosition() const override { return const_cast<qix::Seconds*>(&position); }
    qix::Number* getLength() const override { return const_cast<qix::Seconds*>(&length); }
    // Scaling a block in time slows its content down by the same factor.
    void transformPosition(double offset, double scale) override;

    // Places the block; its length follows the footage when the footage's
    // transport holds at least that much content from the in-point on.
    void setPositionAndLength(double at, double span);
    // The time the footage takes to play its content once (twice for the
    // ping-pongs); 0 when it does not move.
    double getNaturalLength() const { return footage.position.getNaturalLength(); }
    // Lets the footage write its target for the local time and phase.
    void apply(double local, int64_t phase, CueTransportLookAhead* lookAhead, const ElementAutomationTarget& target,
               int frameNumber);
    // The windows before and after the block while they count, else 0.
    double getPreloadTime() const { return footage.activation.getPreloadWindow(); }
    double getUnloadTime() const { return footage.activation.getUnloadWindow(); }
    // The end of the block with its unload window.
    double getUnloadEnd() const { return position.getValue() + length.getValue() + getUnloadTime(); }
    // The block's edges, its loop points (at most `maxLoopPoints`) and where
    // its fades end and begin.
    void collectKeyTimes(std::set<double>& times) const;
    // Whether the block takes part in its track: its activation is not "inactive".
    bool counts() const { return activation.getValue() != qix::ActivationState::inactive; }

    static constexpr int maxLoopPoints = 1000;

    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool load(qix::ObjectImporter& importer) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(ElementTrackBlock, PositionedKey, .version = 1, .attributes = {{"canHavePresets", "False"}},
              .members = {{QIX_MEMBER(position)},
                          {QIX_MEMBER(autoLength), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(length)},
                          {QIX_MEMBER(footage)}})

private:
    // The footage's target length the last change of it showed.
    double lastTargetLength = 0.0;

    void followNaturalLength();
};

// The source's prediction of a timeline's time, seen as the position of the
// transport an element track drives. Reads fields only.
class ElementTrackCueTransportLookAhead : public DecoratorCueTransportLookAhead
{
public:
    void follow(const ElementTrack* followed) noexcept { track = followed; }

    double getSpeed() const override;
    double predictPosition(double dt) const override;

    QIX_CLASS(ElementTrackCueTransportLookAhead, DecoratorCueTransportLookAhead)

private:
    const ElementTrack* track = nullptr;
};

// What a block look-up found: the block, the time inside it and where that
// time lies relative to it, as a transport state.
struct FoundBlock
{
    ElementTrackBlock* block = nullptr;
    double local = 0.0;
    int64_t phase = 0;
};

// The blocks before, at and after a time.
struct ClassifiedBlocks
{
    ElementTrackBlock* previous = nullptr;
    ElementTrackBlock* current = nullptr;
    ElementTrackBlock* next = nullptr;
};

// The blocks of one element on a timeline. At each time the track finds the
// block that applies, the time inside it and a phase, and lets the block's
// footage write the element's loading, activation, intensity and transport.
// Blocks whose activation is "inactive" are skipped by every look-up.
class ElementTrack : public Element
{
public:
    ElementTrack();

    ElementAutomationTarget target;
    qix::OwnedVector<ElementTrackBlock> blocks;
    qix::WeakPointer<ParameterTrack> customIntensityTrack;
    qix::WeakPointer<ParameterTrack> customPositionTrack;

    // A new block at the time, as long as the element's content (5 seconds
    // without a known one), appended to the blocks; with play parameters,
    // its footage plays as they say.
    ElementTrackBlock* addBlock(double time, const CuePlayParameters* initial);
    // Applies the block of that time of the timeline to the target.
    void applyTransport(double time, int64_t state);
    // The block that applies at the time, the time inside it and the phase;
    // no block without any.
    FoundBlock findBlock(double time, int64_t state) const;
    ClassifiedBlocks classifyBlocks(double time) const;
    ElementTrackBlock* getBlockAt(double time) const;
    ElementTrackBlock* getNextBlockAfter(double time) const;
    ElementTrackBlock* getPreviousBlockBefore(double time) const;
    // What the block of that time would write, without writing it; false
    // when it would write nothing of that kind.
    bool computeActivationAt(double time, int64_t& state) const;
    bool computeIntensityAt(double time, double& value) const;
    bool computeTransportPositionAt(double time, double& value) const;
    // Which part of the driven transport the blocks play; false without transport.
    bool getTimeRange(double& start, double& end) const;
    void collectKeyTimes(std::set<double>& times) const;
    // The parameter track of the timeline holding this track for the
    // variable; none outside a timeline.
    ParameterTrack* findParameterTrackFor(const qix::Object* variable) const;
    // Finds the parameter tracks that drive the target's intensity and
    // position again, once they may have changed.
    void refreshCustomTracks();
    // The element track of the same timeline that drives the nearest element
    // above the target element.
    ElementTrack* findParentTrack() const;
    // Element tracks are never cut in two.
    ElementTrack* splitAt(double /*time*/, double /*length*/) const { return nullptr; }
    void markCustomTracksDirty() noexcept { customTracksDirty = true; }
    bool areCustomTracksDirty() const noexcept { return customTracksDirty; }
    const ElementTrackCueTransportLookAhead& getLookAhead() const noexcept { return lookAhead; }

    juce::String toString() const override;
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    void update(const FrameInformation& frame) override;
    bool load(qix::ObjectImporter& importer) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(ElementTrack, Element, .attributes = {{"displayInElementTree", "False"}},
              .members = {{QIX_MEMBER(target), .readOnly = true},
                          {QIX_MEMBER(blocks), .attributes = {{"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(customIntensityTrack), .readOnly = true, .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(customPositionTrack), .readOnly = true, .attributes = {{"advanced", "True"}}}})

private:
    ElementTrackCueTransportLookAhead lookAhead;
    bool customTracksDirty = true;

    // Reads the entries of a track stored with one span as its first block.
    void loadSingleSpan(qix::ObjectImporter& importer);
};

// The nearest cue, and the nearest timeline cue, at or above the object, or none.
Cue* findCueAbove(const qix::Object* object);
TimelineCue* findTimelineCueAbove(const qix::Object* object);
// The timeline whose map holds the track (the track's owner's owner), or none.
TimelineCue* findHoldingTimeline(const qix::Object* track);
// The timeline's element track of the nearest element above the object that
// has one; none without.
ElementTrack* findElementTrackAbove(const TimelineCue* timeline, const qix::Object* object);
// The track of a timeline's map ("elementTracks", "parameterTracks") whose key
// points at the object; none without one.
Element* findTimelineTrack(const qix::Object* timeline, const juce::String& mapName, const qix::Object* key);
} // namespace kavel
