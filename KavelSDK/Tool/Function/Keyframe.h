#pragma once

#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>
#include <KavelSDK/Tool/Function/PositionedKey.h>
#include <KavelSDK/Tool/Function/TypedFunctionClass.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/VariableHolder.h>
#include <qix/values/Integer.h>

namespace kavel
{
// A key of a keyframe function: a position on the function's input axis and
// a value of its output (`key`, of the output's interpolation-key class).
// Its input interpolator shapes the segment that arrives at the key, its
// output interpolator the one that leaves it; while `linkInterpolators` is
// on, a change of one is copied over the other. The plain class is the
// untyped base; Keyframe({input=I, output=O}) makes the keys.
class Keyframe : public PositionedKey
{
public:
    // Made by class: the classes come with setClass.
    Keyframe();
    // A key typed with the two classes; with keyClass that class, else the
    // class Keyframe({input=I, output=O}). Made so, its interpolators are empty.
    Keyframe(qix::Class* input, qix::Class* output, qix::Class* keyClass = nullptr);

    qix::PositiveInteger priority;
    qix::Boolean linkInterpolators{true};
    qix::OwnedPointer<KeyframeInterpolator> inputInterpolator;
    qix::OwnedPointer<KeyframeInterpolator> outputInterpolator;

    qix::Class* getInputClass() const noexcept { return inputClass; }
    qix::Class* getOutputClass() const noexcept { return outputClass; }
    // The object of the input class that holds the position; none until the
    // class is known.
    qix::Object* getPositionObject() const noexcept { return position.get(); }
    // The key's value; none until the class is known.
    qix::Object* getKeyValue() const noexcept { return key.get(); }
    // The position as a number, 0 when it is not one.
    double getPositionValue() const;
    void setPositionValue(double x);

    qix::Number* getPosition() const override;
    qix::Number* getLength() const override { return nullptr; }
    // The key's value when it is a number.
    qix::Number* getValue() const override;
    int64_t getPriority() const override { return priority.getValue(); }

    // Linear interpolators, or smooth ones for a list, when the output class
    // is interpolable; step interpolators otherwise.
    void setDefaultInterpolators();
    // A new key of numeric component c of this key's value, owned by the
    // caller, with the component interpolators of this key's.
    Keyframe* extractComponentKeyframe(int c) const;

    // Makes the position and the value of the class's input and output.
    void setClass(qix::Class* classObject) override;
    juce::String toString() const override;
    juce::String getFriendlyName() const override;
    uint64_t getChangeCount() const override;
    bool isTransactionUnit() const override { return true; }
    bool isVariableVisible(const qix::Object* variable) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Older keys stored their interpolators as texts with separate data.
    bool load(qix::ObjectImporter& importer) override;
    // An entry "interpolator" of older keys is both interpolators.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    uint32_t getTypeColour() const override;

    // The typed classes' own members: position, priority, key,
    // linkInterpolators, inputInterpolator, outputInterpolator.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    qix::Class* inputClass = nullptr;
    qix::Class* outputClass = nullptr;
    qix::VariableHolder position;
    qix::VariableHolder key;
    // The position as a number, found once: keys are searched by it at
    // every evaluation.
    qix::Number* positionNumber = nullptr;

    void adoptKeyMembers();
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(Keyframe, PositionedKey, .abstract = true, .attributes = {{"canHavePresets", "False"}},
              .templates = {{.name = "Keyframe", .create = &createGenerator}})
};

class KeyframeClass : public qix::DeclaredClass<Keyframe>
{
};

// Makes Keyframe({input=I, output=O}), the concrete keys.
class KeyframeClassGenerator : public FamilyClassGenerator
{
public:
    using KeyframeClass = TypedFunctionClass;
    KeyframeClassGenerator() : FamilyClassGenerator("Keyframe") {}
    qix::TemplateGeneratedClass* createClass() override;
};

// Whether values of the class can be interpolated: it has numeric
// components, or it is a list of values that have.
bool isInterpolable(const qix::Class* classObject);
// Whether the class is a position: a 2D canvas position, a 3D position, or a
// class with a member "position" of a position class.
bool isPositionClass(const qix::Class* classObject);
} // namespace kavel
