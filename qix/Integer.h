#pragma once

#include <qix/BoundedValue.h>

#include <qix/Number.h>

namespace qix
{
// A signed 32-bit integer. Range attributes are applied by constrain and the
// conversions, never by setValue.
class Integer : public Number
{
    QIX_OBJECT(Integer)

public:
    Integer() = default;
    explicit Integer(int v) : value(v) {}

    int getValue() const noexcept { return value; }
    virtual void setValue(int newValue, bool notify = true);

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

    double getNumericValue() const override { return value; }
    void setNumericValue(double x) override;
    double getMinimum() const override;
    double getMaximum() const override;
    double getResolution() const override { return 1.0; }
    double getIncrement() const override { return 1.0; }
    double getGraduation(double value, double& factor) const override;
    double constrain(double x) const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

    // "-oo", "+oo" or the decimal text.
    static juce::String integerText(int value);

protected:
    // Stores without notification, as parsing does.
    void storeSilently(int newValue) noexcept { value = newValue; }
    bool loadNumber(ObjectImporter& importer);

private:
    int value = 0;
};

// An integer shown one-based when "oneBased" is set.
class PositiveInteger : public Integer
{
    QIX_OBJECT(PositiveInteger)

public:
    PositiveInteger() = default;
    explicit PositiveInteger(int v) : Integer(v) {}

    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

protected:
    bool isOneBased() const { return getBooleanAttribute("oneBased", false); }
};

class PositiveInteger7Bits : public PositiveInteger
{
    QIX_OBJECT(PositiveInteger7Bits)

public:
    PositiveInteger7Bits() = default;
    explicit PositiveInteger7Bits(int v) : PositiveInteger(v) {}
};

class PositiveInteger8Bits : public PositiveInteger
{
    QIX_OBJECT(PositiveInteger8Bits)

public:
    PositiveInteger8Bits() = default;
    explicit PositiveInteger8Bits(uint8_t v) : PositiveInteger(v) {}
    using PositiveInteger::setValue;
    void setByte(uint8_t v, bool notify = true) { setValue(static_cast<int>(v), notify); }
};

class PositiveInteger9Bits : public PositiveInteger
{
    QIX_OBJECT(PositiveInteger9Bits)

public:
    PositiveInteger9Bits() = default;
    explicit PositiveInteger9Bits(int v) : PositiveInteger(v) {}
    bool load(ObjectImporter& importer) override;
};

class PositiveInteger14Bits : public PositiveInteger
{
    QIX_OBJECT(PositiveInteger14Bits)

public:
    PositiveInteger14Bits() = default;
    explicit PositiveInteger14Bits(int v) : PositiveInteger(v) {}
};

class StrictlyPositiveInteger : public PositiveInteger
{
    QIX_OBJECT(StrictlyPositiveInteger)

public:
    StrictlyPositiveInteger() : PositiveInteger(1) {}
    explicit StrictlyPositiveInteger(int v) : PositiveInteger(v) {}
};

// An index into a list of `bound` entries: value < bound when bound > 0,
// value 0 when bound is 0.
class BoundedPositiveInteger : public BoundedValue<PositiveInteger, int>
{
    QIX_OBJECT(BoundedPositiveInteger)

public:
    BoundedPositiveInteger() = default;
    BoundedPositiveInteger(int value, uint64_t bound);

    bool load(ObjectImporter& importer) override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

protected:
    int keepInBound(int candidate) const override;
};
} // namespace qix
