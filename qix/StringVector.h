#pragma once

#include <qix/ObjectOwnedVector.h>
#include <qix/StringObject.h>

namespace qix
{
// The vector of strings.
class StringVector : public OwnedVector<StringObject>
{
public:
    void setStrings(const std::vector<juce::String>& texts, bool notify);
    void setStrings(const juce::StringArray& texts, bool notify);
    std::vector<juce::String> getStrings() const;
    juce::StringArray getStringArray() const;
    int indexOf(const juce::String& text) const;
    bool contains(const juce::String& text) const { return indexOf(text) >= 0; }
    using ObjectOwnedVector::contains;
    using ObjectOwnedVector::indexOf;

    QIX_CLASS(StringVector, OwnedVector<StringObject>)
};
} // namespace qix
