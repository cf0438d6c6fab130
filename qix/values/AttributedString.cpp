#include <qix/values/AttributedString.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <juce_graphics/juce_graphics.h>

namespace qix
{
AttributedString::AttributedString() : value(std::make_unique<juce::AttributedString>())
{
    setDefaultAttributes();
}

AttributedString::AttributedString(const juce::String& text) : value(std::make_unique<juce::AttributedString>())
{
    value->setText(text);
    setDefaultAttributes();
}

AttributedString::AttributedString(const juce::AttributedString& source)
    : value(std::make_unique<juce::AttributedString>(source))
{
    setDefaultAttributes();
}

AttributedString::~AttributedString() = default;

const juce::String& AttributedString::getText() const noexcept
{
    return value->getText();
}

juce::String AttributedString::toString() const
{
    return value->getText();
}

void AttributedString::setDefaultAttributes()
{
    value->setColour(juce::Colour(0xffffffff));
    value->setJustification(juce::Justification::centred);
}

void AttributedString::setValue(const juce::AttributedString& newValue, bool notify)
{
    if (newValue.getText() == value->getText())
        return;
    *value = newValue;
    if (notify)
        changed();
}

void AttributedString::setText(const juce::String& text, bool notify)
{
    if (text == value->getText())
        return;
    value->setText(text);
    if (notify)
        changed();
}

void AttributedString::copyTo(Object& target) const
{
    propagateClassTo(target);
    if (auto* s = dynamic_cast<AttributedString*>(&target); s != nullptr && s != this)
        s->setValue(*value, true);
}

bool AttributedString::equals(const Object& other) const
{
    const auto* s = dynamic_cast<const AttributedString*>(&other);
    return s != nullptr && s->getText() == getText();
}

void AttributedString::save(ObjectExporter& exporter) const
{
    exporter.exportString(value->getText());
}

bool AttributedString::load(ObjectImporter& importer)
{
    juce::String text;
    if (!importer.readString(text))
        return false;
    setText(text, true);
    return true;
}
} // namespace qix
