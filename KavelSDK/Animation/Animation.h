#pragma once

#include <KavelSDK/Tool/Bank.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// What drives an animation in time.
class AnimationTransport : public qix::Object
{
public:
    QIX_CLASS(AnimationTransport, Object, .abstract = true, .attributes = {{"animatable", "False"}})
};

// Something that plays on an element: cues, timelines.
class Animation : public Element
{
public:
    QIX_CLASS(Animation, Element, .abstract = true, .version = 1)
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

// The transport of a cue: its position and play state.
class CueTransport : public AnimationTransport
{
public:
    QIX_CLASS(CueTransport, AnimationTransport, .attributes = {{"friendlyName", "\"Cue Transport\""}})
};

// An animation with a transport of its own.
class Cue : public Animation
{
public:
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
