#pragma once

#include <KavelSDK/Animation/AnimationPlayParameters.h>
#include <KavelSDK/Animation/AnimationTransport.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Tool/Bank.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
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

    QIX_CLASS(AnimationBank, Bank, .attributes = {{"friendlyName", "\"Animations\""}},
              .members = {{QIX_MEMBER(animations)}})
};

// The transport of a cue: its position and play state. Until cues have
// timelines of markers, it has none to jump to.
class CueTransport : public AnimationTransport
{
public:
    bool hasMarkers() const override { return false; }

    QIX_CLASS(CueTransport, AnimationTransport, .attributes = {{"friendlyName", "\"Cue Transport\""}})
};

// An animation with a transport of its own. Until cues play, a cue answers
// no transport, no play parameters and drives nothing.
class Cue : public Animation
{
public:
    void getAnimatedElements(qix::ObjectSelection& /*selection*/) const override {}
    AnimationTransport* getTransport() const override { return nullptr; }
    AnimationPlayParameters* getPlayParameters() const override { return nullptr; }

    QIX_CLASS(Cue, Animation, .abstract = true,
              .attributes = {{"mainValue", "\"transport\""}, {"keepNameInFriendlyNames", "True"}})
};

// A cue whose tracks drive elements and parameters along its time.
class TimelineCue : public Cue
{
public:
    QIX_CLASS(TimelineCue, Cue, .attributes = {{"friendlyName", "\"Timeline\""}})
};

// The main animation of a composition or a scene, shown in the element tree
// without a type selector.
class MainAnimationOwnedPointer : public qix::OwnedPointer<Animation>
{
public:
    QIX_CLASS(MainAnimationOwnedPointer, qix::OwnedPointer<Animation>,
              .attributes = {{"displayInElementTree", "True"}, {"displayTypeSelector", "False"}})
};
} // namespace kavel
