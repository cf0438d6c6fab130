#pragma once

#include <qix/BoundedValue.h>

#include <qix/Number.h>

namespace qix
{
// A byte count.
class MemorySize : public Number
{
public:
    MemorySize() = default;
    explicit MemorySize(uint64_t size) : value(size) {}

    uint64_t getValue() const noexcept { return value; }
    virtual void setValue(uint64_t size, bool notify = true);

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

    double getNumericValue() const override { return static_cast<double>(value); }
    void setNumericValue(double x) override;
    double getMinimum() const override;
    double getMaximum() const override;
    double constrain(double x) const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

    // "empty", "<n> bytes" or the size in Kb, Mb or Gb with at most one decimal.
    static juce::String sizeText(uint64_t size);

protected:
    void storeSilently(uint64_t size) noexcept { value = size; }

private:
    uint64_t value = 0;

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
