#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CueTransport.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/View.h>
#include <qix/values/Enumeration.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Number.h>
#include <qix/values/Trigger.h>

namespace kavel
{
// A cue that only takes time: its length is the user's.
class WaitingCue : public Cue
{
public:
    bool hasEditableLength(qix::VariableDependenciesDeclarator& /*declarator*/) const override { return true; }
    void applyTransport(int64_t /*state*/, double /*position*/, int /*frameNumber*/) override {}

    QIX_CLASS(WaitingCue, Cue)
};

// A cue that changes one value of the document, its target, when it ends
// (finalized) and takes the change back when it is rewound (ready); playing
// and pausing change nothing. It takes no time and never loops. The target
// and its class come with the classes "AtomicCue(X)", X the target's class.
class AtomicCue : public Cue
{
public:
    // The pointer to the target, held by the concrete cue.
    virtual qix::ObjectWeakPointer* getTargetPointer() const { return nullptr; }
    qix::Object* getTargetVariable() const;

    void getAnimatedElements(qix::ObjectSelection& selection) const override;
    bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const override;
    bool hasFiniteLength(qix::VariableDependenciesDeclarator& /*declarator*/) const override { return false; }
    void applyTransport(int64_t /*state*/, double /*position*/, int /*frameNumber*/) override {}
    // Play parameters mean nothing to a cue that takes no time.
    bool isVariableVisible(const qix::Object* variable) const override;
    // The target's name in its element, when there is a target.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(AtomicCue, Cue, .abstract = true, .templates = {{.name = "AtomicCue", .create = &createGenerator}})
};

// An atomic cue whose target is a T.
template <class T>
class TypedAtomicCue : public AtomicCue
{
public:
    // Declared by the class "AtomicCue(X)" only, after the cue's members.
    TypedAtomicCue() { target.setOwner(this); }

    qix::WeakPointer<T> target;

    qix::ObjectWeakPointer* getTargetPointer() const override { return const_cast<qix::WeakPointer<T>*>(&target); }
};

// Fires its target trigger each time it ends.
class TriggerCue : public TypedAtomicCue<qix::Trigger>
{
public:
    void onFinalized() override;

    QIX_CLASS(TriggerCue, AtomicCue)
};

// Sets its target Boolean to its value when it ends, to the other when rewound.
class BooleanCue : public TypedAtomicCue<qix::Boolean>
{
public:
    virtual bool getTargetValue() const = 0;

    void onReady() override;
    void onFinalized() override;

    QIX_CLASS(BooleanCue, AtomicCue, .abstract = true)
};

class EnableCue : public BooleanCue
{
public:
    bool getTargetValue() const override { return true; }

    QIX_CLASS(EnableCue, BooleanCue)
};

class DisableCue : public BooleanCue
{
public:
    bool getTargetValue() const override { return false; }

    QIX_CLASS(DisableCue, BooleanCue)
};

// Switches an element on or off when it ends, and back when rewound: the
// element's activation goes through the element's own rule (which leaves an
// element under an inactive parent waiting for it). A target that is no
// element's activation takes the state as it is.
class ActivationCue : public TypedAtomicCue<qix::ActivationState>
{
public:
    virtual int64_t getTargetState() const = 0;

    void onReady() override;
    void onFinalized() override;
    // "Activate " or "Deactivate " and the element's name.
    juce::String getDefaultFriendlyName() const override;

    QIX_CLASS(ActivationCue, AtomicCue, .abstract = true)

private:
    Element* getTargetElement() const;
    void apply(bool towardsTargetState);
};

class ActivateCue : public ActivationCue
{
public:
    int64_t getTargetState() const override { return qix::ActivationState::active; }

    QIX_CLASS(ActivateCue, ActivationCue)
};

class DeactivateCue : public ActivationCue
{
public:
    int64_t getTargetState() const override { return qix::ActivationState::inactive; }

    QIX_CLASS(DeactivateCue, ActivationCue)
};

// Plays another transport, its target, in step with its own: its position,
// length and time base mirror the target's, and whoever plays the reference
// cue plays the target through it. Mirroring never drives the target back.
class ReferenceCue : public Cue, public qix::View
{
public:
    ~ReferenceCue() override;

    qix::WeakPointer<CueTransport> target;

    // Follows a new target: copies its position, length and time base, and
    // observes it from then on.
    void bindTarget();
    CueTransport* getBoundTransport() const { return bound.get(); }

    void update(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    void getAnimatedElements(qix::ObjectSelection& selection) const override;
    bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const override;
    // What the cue that owns the target answers; none when asked again
    // through a cycle of references.
    qix::Object* getAnimationFunction(const qix::Object* element) const override;
    void applyTransport(int64_t state, double position, int frameNumber) override;
    // The name of what it plays; the base's default when asked again
    // through a cycle of references.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    // View
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

    QIX_CLASS(ReferenceCue, Cue, .attributes = {{"creatableInteractively", "False"}, {"cueWithCustomTimeBase", "True"}},
              .members = {{QIX_MEMBER(target), .attributes = {{"advanced", "True"}}}})

private:
    // Run-time only: the transport followed now.
    qix::WeakPointer<CueTransport> bound;
    bool copying = false;
    mutable bool askingTarget = false;
    mutable bool namingTarget = false;

    enum CopiedValue : unsigned
    {
        copyPosition = 1,
        copyLength = 2,
        copyTimeBase = 4
    };
    void copyFrom(const CueTransport& from, unsigned values);
};

// The class objects of the concrete atomic cues name the generated classes
// of their target's class as their bases.
class TriggerCueClass : public qix::DeclaredClass<TriggerCue>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("AtomicCue(Trigger)"); }
};

class BooleanCueClass : public qix::DeclaredClass<BooleanCue>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("AtomicCue(Boolean)"); }
};

class ActivationCueClass : public qix::DeclaredClass<ActivationCue>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("AtomicCue(ActivationState)"); }
};
} // namespace kavel
