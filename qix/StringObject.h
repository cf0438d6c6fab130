#pragma once

#include <qix/Object.h>

namespace qix
{
// A text value (the class "String").
class StringObject : public Object
{
    QIX_OBJECT(StringObject)

public:
    StringObject() = default;
    explicit StringObject(const juce::String& text) : value(text) {}

    const juce::String& getValue() const noexcept { return value; }
    // Stores when the text differs (case-sensitive).
    void setValue(const juce::String& text, bool notify = true);

    juce::String getClassName() const override;
    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override { return value; }
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;
    bool canConvertFrom(const Object& source) const override;
    void convertFrom(const Object& source) override;

protected:
    void storeSilently(const juce::String& text) { value = text; }

private:
    juce::String value;
};

class MultiLineString : public StringObject
{
    QIX_OBJECT(MultiLineString)

public:
    MultiLineString() = default;
    explicit MultiLineString(const juce::String& text) : StringObject(text) {}
};

class SourceCode : public MultiLineString
{
    QIX_OBJECT(SourceCode)

public:
    SourceCode() = default;
    explicit SourceCode(const juce::String& text) : MultiLineString(text) {}
};

// A text whose allowed values come from elsewhere.
class ConfigurableString : public StringObject
{
    QIX_OBJECT(ConfigurableString)

public:
    ConfigurableString() = default;
    explicit ConfigurableString(const juce::String& text) : StringObject(text) {}

    virtual void getChoices(juce::StringArray& choices) const = 0;
    virtual juce::String getChoiceLabel(const juce::String& /*choice*/) const { return {}; }
};

// A text with its own list of choices.
class StringWithChoices : public ConfigurableString
{
    QIX_OBJECT(StringWithChoices)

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
};

// An object with a "name".
class NameableObject : public Object
{
    QIX_OBJECT(NameableObject)

public:
    NameableObject();
    explicit NameableObject(const juce::String& initialName);

    StringObject name;

    const juce::String& getName() const noexcept { return name.getValue(); }
    void setName(const juce::String& newName, bool notify = true) { name.setValue(newName, notify); }
    juce::String toString() const override { return name.getValue(); }
};

// The empty value: what members of unknown classes become.
class Void : public Object
{
    QIX_OBJECT(Void)
};
} // namespace qix
