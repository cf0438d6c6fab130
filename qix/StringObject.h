#pragma once

#include <qix/Object.h>
#include <qix/ScalarValue.h>

namespace qix
{
// A text value (the class "String"); texts compare case-sensitively.
class StringObject : public ScalarValue<StringObject, Object, juce::String>
{
public:
    StringObject() = default;
    explicit StringObject(const juce::String& text) : ScalarValue(text) {}

    juce::String getClassName() const override;
    bool canConvertFrom(const Object& source) const override;
    void convertFrom(const Object& source) override;

    QIX_CLASS(StringObject, Object, .name = "String", .attributes = {{"learnable", "True"}})
};

class MultiLineString : public StringObject
{
public:
    MultiLineString() = default;
    explicit MultiLineString(const juce::String& text) : StringObject(text) {}

    QIX_CLASS(MultiLineString, StringObject,
              .attributes = {{"friendlyName", "\"Multi-line Text\""}, {"heightWhenUsedInParameterRow", "100"}})
};

class SourceCode : public MultiLineString
{
public:
    SourceCode() = default;
    explicit SourceCode(const juce::String& text) : MultiLineString(text) {}

    QIX_CLASS(SourceCode, MultiLineString, .attributes = {{"displayInParameters", "False"}})
};

// A text whose allowed values come from elsewhere.
class ConfigurableString : public StringObject
{
public:
    ConfigurableString() = default;
    explicit ConfigurableString(const juce::String& text) : StringObject(text) {}

    virtual void getChoices(juce::StringArray& choices) const = 0;
    virtual juce::String getChoiceLabel(const juce::String& /*choice*/) const { return {}; }

    QIX_CLASS(ConfigurableString, StringObject)
};

// A text with its own list of choices.
class StringWithChoices : public ConfigurableString
{
public:
    StringWithChoices() = default;
    explicit StringWithChoices(const juce::String& text) : ConfigurableString(text) {}

    void getChoices(juce::StringArray& choices) const override { choices = list; }
    const juce::StringArray& getChoiceList() const noexcept { return list; }
    void setChoices(const juce::StringArray& newChoices);
    int indexOfValue() const;

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

private:
    juce::StringArray list;

    QIX_CLASS(StringWithChoices, ConfigurableString)
};

// An object with a "name".
class NameableObject : public Object
{
public:
    NameableObject() = default;
    explicit NameableObject(const juce::String& initialName);

    StringObject name;

    const juce::String& getName() const noexcept { return name.getValue(); }
    void setName(const juce::String& newName, bool notify = true) { name.setValue(newName, notify); }
    juce::String toString() const override { return name.getValue(); }

    QIX_CLASS(NameableObject, Object, .members = {{QIX_MEMBER(name)}})
};

// The empty value: what members of unknown classes become.
class Void : public Object
{
    QIX_CLASS(Void, Object, .attributes = {{"animatable", "False"}})
};
} // namespace qix
