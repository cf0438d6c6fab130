#pragma once

#include <KavelSDK/Tool/Function/BufferisableFunction.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/PositionedKey.h>

#include <qix/containers/ObjectOwnedVector.h>

#include <atomic>
#include <cstddef>

namespace kavel
{
// The function a user draws with keys: between two neighbouring keys the
// value is interpolated by the first key's output interpolator, told the
// second key's input interpolator; before the first key and after the last
// the value is held. Keys are kept in storage (insertion) order in
// `keyframes`; the index i of the look-ups is a key's rank in key order
// (position, then priority, then storage index), and n, the number of keys,
// answers "none". The plain class is the untyped base;
// KeyframeFunction({input=I, output=O}) makes the functions.
class KeyframeFunction : public BufferisableFunction, public PositionedKeyContainer
{
public:
    // The trigger counter of an output that has passed no key.
    static constexpr uint64_t triggerBase = 375658084;

    // Made by class: the classes come with setClass.
    KeyframeFunction();
    // Typed with the class KeyframeFunction({input=I, output=O}).
    KeyframeFunction(qix::Class* input, qix::Class* output);

    qix::ObjectOwnedVector keyframes;

    size_t getNumKeyframes() const noexcept { return static_cast<size_t>(keyframes.size()); }
    Keyframe* getKeyframe(size_t i) const;
    // Adds a key, which the function owns from then on; a key at the position
    // and priority of another one gets the next priority, so that keys at one
    // position keep the order of insertion.
    void insertKeyframe(Keyframe* keyframe, bool notify);
    // A new key of the function's classes, owned by the caller; with default
    // interpolators or, without, two step interpolators.
    Keyframe* newKeyframe(bool withDefaultInterpolators) const;
    // A new key at x holding value (converted), inserted.
    Keyframe* addKeyframe(double x, const qix::Object& value, bool notify, bool withDefaultInterpolators);
    size_t indexOf(const Keyframe* keyframe) const;
    size_t findKeyAt(double x) const;
    size_t findFirstKeyAfter(double x, bool inclusive) const;
    size_t findLastKeyBefore(double x, bool inclusive) const;
    size_t findNearestKey(double x) const;

    struct Segment
    {
        size_t before;
        size_t atOrBefore;
        size_t atOrAfter;
        size_t after;
    };
    // The last index before x, the last at or before, the first at or after
    // and the first after; n where there is none.
    Segment findSegment(double x) const;
    // The lowest double without keys.
    double getLastKeyPosition() const;
    // Keyframe({input=I, output=O}), or the plain Keyframe class while a class
    // is missing.
    qix::Class* getKeyframeClass() const;
    // The function of numeric component c of the output, owned by the caller.
    KeyframeFunction* extractComponentFunction(int c) const;

    bool compute(double x, qix::Object& output) const override;
    // From the first key to the last, within the input class's bounds.
    bool getInputRange(double& begin, double& end) const override;
    bool getOutputRange(double& minimum, double& maximum) const override;
    void collectKeyInputs(std::set<double>& inputs) const override;
    // Moves the part from position on into target (a keyframe function),
    // shifted to start at 0.
    void copyFunction(double position, Function& target) const override;
    // Any function of the same input and output classes, through its keys.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    void setClass(qix::Class* classObject) override;
    bool load(qix::ObjectImporter& importer) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    uint32_t getTypeColour() const override;

    const qix::ObjectOwnedVector& getKeys() const override { return keyframes; }

    // The typed classes' own member: keyframes.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    mutable std::atomic<qix::Class*> keyframeClass{nullptr};

    void adoptKeyframes();
    void applyClass(qix::Class* classObject);
    bool computeTrigger(double x, qix::Object& output) const;
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(KeyframeFunction, BufferisableFunction, .abstract = true,
              .attributes = {{"friendlyName", "\"Keyframes\""}},
              .templates = {{.name = "KeyframeFunction", .create = &createGenerator}})
};

class KeyframeFunctionClass : public qix::DeclaredClass<KeyframeFunction>
{
};

// Makes KeyframeFunction({input=I, output=O}), the concrete ones, on the
// bufferisable function of the same classes.
class KeyframeFunctionClassGenerator : public FamilyClassGenerator
{
public:
    using KeyframeFunctionClass = TypedFunctionClass;
    KeyframeFunctionClassGenerator() : FamilyClassGenerator("BufferisableFunction({input=input,output=output})") {}
    qix::TemplateGeneratedClass* createClass() override;
};
} // namespace kavel
