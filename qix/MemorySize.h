#pragma once

#include <qix/BoundedValue.h>

#include <qix/Number.h>

namespace qix
{
// A byte count.
class MemorySize : public ScalarValue<MemorySize, Number, uint64_t>
{
public:
    MemorySize() = default;
    explicit MemorySize(uint64_t size) : ScalarValue(size) {}

    juce::String toString() const override;

    double getNumericValue() const override { return static_cast<double>(getValue()); }
    void setNumericValue(double x) override;
    double getMinimum() const override;
    double getMaximum() const override;
    double constrain(double x) const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

    // "empty", "<n> bytes" or the size in Kb, Mb or Gb with at most one decimal.
    static juce::String sizeText(uint64_t size);

    QIX_CLASS(MemorySize, Number, .attributes = {{"minimum", "0"}, {"keepNameInFriendlyNames", "True"}})
};

// A used size and a capacity: value < bound when bound > 0, value 0 when bound is 0.
class BoundedMemorySize : public BoundedValue<MemorySize, uint64_t>
{
public:
    BoundedMemorySize() = default;
    BoundedMemorySize(uint64_t value, uint64_t bound);

    juce::String toString() const override;
    bool load(ObjectImporter& importer) override;
    bool fromString(const juce::String& text, juce::String& errorText) override;
    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;

protected:
    uint64_t keepInBound(uint64_t candidate) const override;

    QIX_CLASS(BoundedMemorySize, MemorySize, .attributes = {{"interpolationKey", "MemorySize"}, {"unit", "\"bytes\""}})
};
} // namespace qix
