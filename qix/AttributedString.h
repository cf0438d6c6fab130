#pragma once

#include <qix/Object.h>

#include <juce_graphics/juce_graphics.h>

namespace qix
{
// A rich text of the framework (ranges of font and colour, justification,
// word wrap, direction, line spacing) as an object. Only the text persists;
// the attributes live in memory.
class AttributedString : public Object
{
public:
    // Every constructor ends with the whole text opaque white and centred.
    AttributedString();
    explicit AttributedString(const juce::String& text);
    explicit AttributedString(const juce::AttributedString& value);

    const juce::AttributedString& getValue() const noexcept { return value; }
    const juce::String& getText() const noexcept { return value.getText(); }

    // Takes the whole value when its text differs; an equal text keeps the
    // current attributes.
    void setValue(const juce::AttributedString& newValue, bool notify);
    // Replaces the text; the attribute ranges follow the new length.
    void setText(const juce::String& text, bool notify);

    void copyTo(Object& target) const override;
    // Texts are compared, as only they persist.
    bool equals(const Object& other) const override;
    juce::String toString() const override { return value.getText(); }
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

private:
    juce::AttributedString value;

    void setDefaultAttributes();

    QIX_CLASS(AttributedString, Object)
};
} // namespace qix
