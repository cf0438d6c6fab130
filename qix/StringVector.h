#pragma once

#include <qix/ObjectOwnedVector.h>

namespace qix
{
// The vector of strings.
class StringVector : public ObjectOwnedVector
{
public:
    static Class*& staticClassSlot()
    {
        static Class* slot = nullptr;
        return slot;
    }
    static Class* getStaticClass() { return staticClassSlot(); }

    juce::String getClassName() const override;
    Class* computeClass() const override;

    void setStrings(const std::vector<juce::String>& texts, bool notify);
    void setStrings(const juce::StringArray& texts, bool notify);
    std::vector<juce::String> getStrings() const;
    juce::StringArray getStringArray() const;
    int indexOf(const juce::String& text) const;
    bool contains(const juce::String& text) const { return indexOf(text) >= 0; }
    using ObjectOwnedVector::contains;
    using ObjectOwnedVector::indexOf;
};
} // namespace qix
