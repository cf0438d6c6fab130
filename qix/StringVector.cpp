#include <qix/StringVector.h>

#include <qix/StringObject.h>

namespace qix
{
void StringVector::setStrings(const std::vector<juce::String>& texts, bool notify)
{
    const int count = static_cast<int>(texts.size());
    const bool resized = count != size();
    if (resized)
        resize(count, false);
    for (int i = 0; i < count; ++i)
        if (auto* s = dynamic_cast<StringObject*>(getElement(i)))
            s->setValue(texts[static_cast<size_t>(i)], notify);
    if (resized && notify)
        changed();
}

void StringVector::setStrings(const juce::StringArray& texts, bool notify)
{
    setStrings(std::vector<juce::String>(texts.begin(), texts.end()), notify);
}

std::vector<juce::String> StringVector::getStrings() const
{
    std::vector<juce::String> texts;
    texts.reserve(static_cast<size_t>(size()));
    for (auto* e : getElements())
        texts.push_back(e != nullptr ? e->toString() : juce::String());
    return texts;
}

juce::StringArray StringVector::getStringArray() const
{
    juce::StringArray texts;
    for (const auto& t : getStrings())
        texts.add(t);
    return texts;
}

int StringVector::indexOf(const juce::String& text) const
{
    const auto texts = getStrings();
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it != texts.end() ? static_cast<int>(it - texts.begin()) : -1;
}
} // namespace qix
