#pragma once

#include <KavelSDK/Element/Element.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <cstdint>

namespace kavel
{
class ControlEvent;
class FrameInformation;

// Marks the objects that hold link sources or targets. A source that has a
// new value sets `pending` of the nearest such owner; the host carries the
// value to its targets at its next update and clears it.
class LinkHost
{
public:
    bool pending = false;
};

// Sets `pending` of the nearest owner of the object, above it, that is a
// link host; nothing when there is none.
void requestLinkHostUpdate(const qix::Object& from);

// One step a linked value goes through: converts, scales, filters or stops it.
class LinkModifier : public Element
{
public:
    // Whether the modifier takes values of the class: by default, whether
    // they convert to its default input class (any class when it has none).
    virtual bool acceptsInputClass(const qix::Class* inputClass);
    // The class of what leaves the modifier for an input class: by default
    // its default input class, else the input class itself.
    virtual qix::Class* getOutputClass(qix::Class* inputClass);
    // Writes the result into the object `output` holds (or replaces it);
    // false stops the value.
    virtual bool process(const qix::Object& input, const qix::Object* previousInput,
                         qix::ObjectOwnedPointer& output) = 0;

    // The class named by the class attribute "defaultInputClass" of the
    // modifier's class, looked up once; none when it declares none.
    qix::Class* getDefaultInputClass();
    // One step: the input converted to the default input class, processed
    // into `outputValue`, then converted into the destination (keeping the
    // class of what the destination holds). The input is remembered in
    // `previousInput` also when the value stops.
    bool processStep(const qix::Object& input, qix::ObjectOwnedPointer& destination);

    // What the pipeline keeps between evaluations: the input converted to
    // the default input class, the input of the last step, the output.
    qix::ObjectOwnedPointer convertedInput;
    qix::ObjectOwnedPointer previousInput;
    qix::ObjectOwnedPointer outputValue;

private:
    qix::Class* defaultInputClass = nullptr;
    const qix::Class* defaultInputClassOf = nullptr;

    QIX_CLASS(LinkModifier, Element, .abstract = true)
};

// Where a linked value comes from, with the modifiers every target of the
// link sees.
class LinkSource : public Element
{
public:
    qix::OwnedVector<LinkModifier> modifiers;

    // The class of the values the source produces.
    virtual qix::Class* getValueClass() const = 0;
    // The current value, kept by the source; none while it has none.
    virtual qix::Object* getValue(const FrameInformation& frame) = 0;
    // Writes a value back into what the source reads.
    virtual void setValue(const qix::Object& value) = 0;
    virtual bool isSourceOfEvent(const ControlEvent& /*event*/) const { return false; }
    virtual void onControlEvent(const ControlEvent& /*event*/) {}

    // The class that leaves the source's own modifiers; their messages are dropped.
    qix::Class* computeOutputClass();

    bool checkValidity(qix::SuccessStatus& result) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(LinkSource, Element, .abstract = true, .members = {{QIX_MEMBER(modifiers)}})
};

// A source that talks to a device.
class DeviceLinkSource : public LinkSource
{
public:
    // Finds the device again after the device list changed.
    virtual void refreshDevice() = 0;

    QIX_CLASS(DeviceLinkSource, LinkSource, .abstract = true)
};

// Where a linked value goes, with the modifiers of this target alone.
class LinkTarget : public Element
{
public:
    qix::OwnedVector<LinkModifier> modifiers;
    // The last value converted to the target's value class.
    qix::ObjectOwnedPointer convertedValue;

    // The class of the values the target accepts.
    virtual qix::Class* getValueClass() const = 0;
    virtual bool isTargetOfEvent(const ControlEvent& /*event*/) const { return false; }
    virtual void onControlEvent(const ControlEvent& /*event*/) {}
    // The object the target drives; none when it is not connected.
    virtual qix::Object* getTarget() const = 0;
    // Applies a value of the class getValueClass to what the target drives.
    virtual void setValue(const qix::Object& value) = 0;

    // Runs the target's modifiers over the value and writes the result.
    void apply(const qix::Object& value);

    uint32_t getTypeColour() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(LinkTarget, Element, .abstract = true, .members = {{QIX_MEMBER(modifiers)}})
};

// A target that talks to a device.
class DeviceLinkTarget : public LinkTarget
{
public:
    virtual void refreshDevice() = 0;

    QIX_CLASS(DeviceLinkTarget, LinkTarget, .abstract = true)
};

// Carries the value of one source through its modifiers to its targets.
class Link : public Element, public LinkHost
{
public:
    qix::OwnedPointer<LinkSource> source;
    qix::OwnedVector<LinkTarget> targets;

    // Evaluates the link once; without a source or a value the link stays pending.
    void propagate(const FrameInformation& frame);

    uint32_t getTypeColour() const override;
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(Link, Element, .members = {{QIX_MEMBER(source)}, {QIX_MEMBER(targets)}})
};

// --- the evaluation, shared by every link host ---------------------------------------

// For each active target with a value class: the target applies the value
// through its own modifiers. With an active source modifier, the source's
// modifiers run once, from a copy of the first such target's current value,
// and every such target applies their result; nothing when they stop it.
void applyToTargets(const qix::Object& value, const qix::OwnedVector<LinkModifier>& sourceModifiers,
                    const qix::OwnedVector<LinkTarget>& targets);
// The active modifiers in order, the last writing into `result`; false when
// one stops the value.
bool runModifiers(const qix::Object& input, const qix::OwnedVector<LinkModifier>& modifiers,
                  qix::ObjectOwnedPointer& result);
// Puts the value, converted to the class, into the holder, reusing the
// object it holds when that is of the class; false when the value does not
// convert to the class.
bool convertInto(qix::ObjectOwnedPointer& holder, const qix::Object& value, qix::Class* valueClass);
// Keeps a copy of the value in the holder; none empties it.
void rememberValue(qix::ObjectOwnedPointer& holder, const qix::Object* value);

// --- the checks ------------------------------------------------------------------------

// The class that leaves the active modifiers for an input class, or none
// with an error in the status.
qix::Class* computeOutputClass(const qix::OwnedVector<LinkModifier>& modifiers, qix::Class* inputClass,
                               qix::SuccessStatus& status);
// Whether every active target can take the value class through its own
// modifiers; the first failure writes its error. The host is named in the
// message of an empty list ("Link has no targets").
bool checkTargets(const qix::OwnedVector<LinkTarget>& targets, const juce::String& hostName, qix::SuccessStatus& status,
                  qix::Class* valueClass);
} // namespace kavel
