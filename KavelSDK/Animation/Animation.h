#pragma once

#include <KavelSDK/Animation/AnimationPlayParameters.h>
#include <KavelSDK/Animation/AnimationTransport.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Tool/Bank.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/core/VariableDependencies.h>

#include <functional>

namespace kavel
{
class TimelineCue;

// Something that plays on an element: cues, timelines. Its transport's state
// changes reach the concrete animation through the four hooks; its play
// parameters start, pause and rewind the transport as its element is
// activated and as that element's intensity rises and falls.
class Animation : public ExposableElement<Element>
{
public:
    Animation() { expose.setValue(false, false); }

    qix::Object* getExposedObject() const override;
    // Adds every element this animation drives.
    virtual void getAnimatedElements(qix::ObjectSelection& selection) const = 0;
    // Whether this animation drives the object (deep: or something inside it).
    virtual bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const;
    virtual AnimationTransport* getTransport() const = 0;
    virtual AnimationPlayParameters* getPlayParameters() const = 0;
    virtual void onReady() {}
    virtual void onPlaying() {}
    virtual void onPaused() {}
    virtual void onFinalized() {}

    // Adds every animation whose transport this one drives; deep: also those
    // that these drive, and so on.
    void collectDrivenAnimations(bool deep, qix::ObjectSelection& selection) const;
    // The animation an element holds in its "mainAnimation", or none.
    static Animation* getMainAnimation(const qix::Object* object);

    // Whether something the concrete animation must apply again has changed.
    bool isTransportChangePending() const noexcept { return transportChangePending; }
    void setTransportChangePending(bool pending) noexcept { transportChangePending = pending; }

    uint32_t getTypeColour() const override { return typeColour; }
    void accept(ElementVisitor& visitor) override;
    uint64_t getChangeCount() const override { return 0; }
    bool onPreload() override;
    bool onActivate() override;
    void onDeactivate() override;
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // Shared by animations, cues, animation banks and standalone players.
    static constexpr uint32_t typeColour = 0xFFFF9A7Cu;

    QIX_CLASS(Animation, Element, .abstract = true, .version = 1,
              .members = {{.name = "expose",
                           .member = static_cast<qix::Boolean Animation::*>(&Animation::expose),
                           .attributes = {{"default", "False"}}}})

private:
    bool transportChangePending = false;
    mutable bool collectingDriven = false;

    void callStateHook(int64_t newState);
    bool marksTransportChange(const qix::Object* variable, const qix::Object* origin) const;
};

// The animations that play on an element.
class AnimationBank : public Bank
{
public:
    qix::OwnedVector<Animation> animations;

    qix::ObjectOwnedVector& getBankElements() override { return animations; }
    // A new animation bank goes to the nearest composition, group, scene or
    // document top element, not to the content root.
    bool isCreatedAtContentRoot() const override { return false; }
    uint32_t getTypeColour() const override;
    // The intensity of the element the bank belongs to.
    qix::Percentage* getIntensityVariable() const override;
    // Older documents stored standalone players among the animations: they
    // move into the element's transport.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(AnimationBank, Bank, .attributes = {{"friendlyName", "\"Animations\""}},
              .members = {{QIX_MEMBER(animations)}})
};

// An animation with a time of its own: it embeds its transport and its play
// parameters, advances the transport once per engine frame while it plays,
// and applies the transport's state and position to what it drives.
class Cue : public Animation
{
public:
    CueTransport transport;
    CuePlayParameters parameters;

    // The function of time that reproduces what this cue does to one of the
    // objects it animates (an element or a parameter), or none.
    virtual qix::Object* getAnimationFunction(const qix::Object* /*animated*/) const { return nullptr; }
    // Whether the user may set the transport's length.
    virtual bool hasEditableLength(qix::VariableDependenciesDeclarator& /*declarator*/) const { return false; }
    // Whether the length is known and not 0.
    virtual bool hasFiniteLength(qix::VariableDependenciesDeclarator& declarator) const;
    // Makes what the cue drives match the given state and position.
    virtual void applyTransport(int64_t state, double position, int frameNumber) = 0;
    // Gives the timeline tracks that play what this cue plays: a parameter
    // track with a copy of the cue's function for each element it animates.
    virtual void exportToTimeline(TimelineCue& timeline) const;

    // The step of each frame: applies what is pending, then moves a playing
    // transport that no driver has placed in this frame.
    void advanceTransport();
    // Applies the transport again when something it depends on changed; a
    // nested call does nothing.
    void applyPendingTransport();
    const MasterCueTransportLookAhead& getMasterLookAhead() const noexcept { return masterLookAhead; }

    void getAnimatedElements(qix::ObjectSelection& /*selection*/) const override {}
    AnimationTransport* getTransport() const override { return const_cast<CueTransport*>(&transport); }
    AnimationPlayParameters* getPlayParameters() const override { return const_cast<CuePlayParameters*>(&parameters); }
    qix::Object* getExposedObject() const override { return const_cast<CueTransport*>(&transport); }
    void accept(ElementVisitor& visitor) override;
    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    qix::Object* getVariableByName(const juce::String& name) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(Cue, Animation, .abstract = true,
              .attributes = {{"mainValue", "\"transport\""}, {"keepNameInFriendlyNames", "True"}},
              .members = {{QIX_MEMBER(transport)}, {QIX_MEMBER(parameters)}})

private:
    MasterCueTransportLookAhead masterLookAhead;
    qix::ObjectWeakPointer setup;
    bool applyingPending = false;

    void followSetupTimeBase();
};

// A cue made of child cues, with the operations with which sequences and
// simultaneous groups start, pause, rewind and finalize them. Children that
// are inactive are skipped.
class CompositeCue : public Cue
{
public:
    qix::OwnedVector<Cue> cues;

    void getAnimatedElements(qix::ObjectSelection& selection) const override;
    bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const override;

    // Rewinds the children, from the last to the first.
    void resetCues();
    void playCues();
    void pauseCues();
    void finalizeCues();
    bool hasActiveCue() const;
    bool hasPlayingCue() const;
    bool hasUnfinishedCue() const;

    QIX_CLASS(CompositeCue, Cue, .abstract = true, .members = {{QIX_MEMBER(cues)}})

private:
    template <typename Visit>
    void forEachRunningChild(bool lastFirst, Visit visit) const;
    void setChildrenState(int64_t newState, bool lastFirst);
    bool hasRunningChild(const std::function<bool(const Cue&)>& matches) const;
};

// The object itself when it is an element, else its nearest element owner.
Element* selfOrEnclosingElement(qix::Object* object);

// The main animation of a composition or a scene, shown in the element tree
// without a type selector.
class MainAnimationOwnedPointer : public qix::OwnedPointer<Animation>
{
public:
    QIX_CLASS(MainAnimationOwnedPointer, qix::OwnedPointer<Animation>,
              .attributes = {{"displayInElementTree", "True"}, {"displayTypeSelector", "False"}})
};
} // namespace kavel
