#pragma once

#include <KavelSDK/Type/Canvas2d.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Number.h>
#include <qix/values/StringObject.h>
#include <qix/values/Trigger.h>

#include <cstdint>

namespace kavel
{
// The frame number of the rendering context that serves the object, on the
// rendering service's thread; 0 on any other thread.
int64_t getIsfCurrentFrame(const qix::Object* object);

// An event input: true to the shader during the frame in which it fired.
class IsfEvent : public qix::Trigger
{
public:
    // The frame at which it last fired; -1 when it has not fired since reset.
    int64_t firedFrame = -1;

    // Fired in the frame being rendered; never off the rendering thread.
    bool isFiredNow() const;

    void onChanged() override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(IsfEvent, Trigger)
};

// One choice of an enumeration input: the integer the shader receives and
// the label the user picks.
class IsfEnumerationElement : public qix::Object
{
public:
    qix::Integer value;
    qix::StringObject label;

    QIX_CLASS(IsfEnumerationElement, Object, .members = {{QIX_MEMBER(value)}, {QIX_MEMBER(label)}})
};

// An enumeration input: the text is the label of the chosen element.
class IsfEnumeration : public qix::ConfigurableString
{
public:
    qix::OwnedVector<IsfEnumerationElement> elements;

    void appendElement(int64_t elementValue, const juce::String& elementLabel);
    // Takes the label of the first element of that value; nothing changes
    // without such an element.
    void selectValue(int64_t wanted, bool notify);
    // The value of the first element labelled as the text; 0 when none is.
    int64_t getSelectedValue() const;

    void getChoices(juce::StringArray& choices) const override;
    juce::String getChoiceLabel(const juce::String& choice) const override;

    void copyTo(qix::Object& target) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The text alone, unless the enumeration has elements and the export is
    // complete or keeps uids: then "value" (the text) and "elements".
    void save(qix::ObjectExporter& exporter) const override;
    // A variables state by name ("value", "elements"); any other as the text.
    bool load(qix::ObjectImporter& importer) override;

    QIX_CLASS(IsfEnumeration, ConfigurableString,
              .members = {{QIX_MEMBER(elements), .readOnly = true, .attributes = {{"displayInParameters", "False"}}}})
};

// The variable of an enumeration input: a new prototype brings its choices
// to the current value, whose chosen label stays.
class IsfEnumerationDynamicVariable : public qix::DynamicVariable
{
public:
    void update(const qix::Object* value, const qix::Object* newDefault) override;

    QIX_CLASS(IsfEnumerationDynamicVariable, DynamicVariable)
};

// A free pair of reals, held within the "minimum" and "maximum" attributes
// of the variable that holds it.
class IsfVector2d : public graphics::Vector2d
{
public:
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    bool adjusting = false;

    QIX_CLASS(IsfVector2d, Vector2d)
};

// A point of the canvas given to the shader as fractions, y counted upwards.
class IsfCanvas2dPosition : public Canvas2dPosition
{
public:
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(IsfCanvas2dPosition, Canvas2dPosition)
};

// A point of the canvas given to the shader in pixels, y counted upwards.
class IsfPixelsCanvas2dPosition : public Canvas2dPosition
{
public:
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(IsfPixelsCanvas2dPosition, Canvas2dPosition)
};
} // namespace kavel
