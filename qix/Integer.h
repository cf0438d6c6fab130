#pragma once

#include <qix/BoundedValue.h>

#include <qix/Number.h>

namespace qix
{
// A signed 32-bit integer. Range attributes are applied by constrain and the
// conversions, never by setValue.
class Integer : public ScalarValue<Integer, Number, int>
{
public:
    Integer() = default;
    explicit Integer(int v) : ScalarValue(v) {}

    juce::String toString() const override;
    bool load(ObjectImporter& importer) override;

    double getNumericValue() const override { return getValue(); }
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
    bool loadNumber(ObjectImporter& importer);

    QIX_CLASS(Integer, Number,
              .attributes = {{"keepNameInFriendlyNames", "True"}, {"allowedCharacters", "\"()+-*/0123456789o\""}})
};

// An integer shown one-based when "oneBased" is set.
class PositiveInteger : public Integer
{
public:
    PositiveInteger() = default;
    explicit PositiveInteger(int v) : Integer(v) {}

    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

protected:
    bool isOneBased() const { return getBooleanAttribute("oneBased", false); }

    QIX_CLASS(PositiveInteger, Integer,
              .attributes = {{"minimum", "0"}, {"allowedCharacters", "\"()+-*/0123456789o\""}})
};

class PositiveInteger7Bits : public PositiveInteger
{
public:
    PositiveInteger7Bits() = default;
    explicit PositiveInteger7Bits(int v) : PositiveInteger(v) {}

    QIX_CLASS(PositiveInteger7Bits, PositiveInteger, .attributes = {{"maximum", "127"}})
};

class PositiveInteger8Bits : public PositiveInteger
{
public:
    PositiveInteger8Bits() = default;
    explicit PositiveInteger8Bits(uint8_t v) : PositiveInteger(v) {}
    using PositiveInteger::setValue;
    void setByte(uint8_t v, bool notify = true) { setValue(static_cast<int>(v), notify); }

    QIX_CLASS(PositiveInteger8Bits, PositiveInteger, .attributes = {{"maximum", "255"}})
};

class PositiveInteger9Bits : public PositiveInteger
{
public:
    PositiveInteger9Bits() = default;
    explicit PositiveInteger9Bits(int v) : PositiveInteger(v) {}
    bool load(ObjectImporter& importer) override;

    QIX_CLASS(PositiveInteger9Bits, PositiveInteger, .attributes = {{"maximum", "511"}})
};

class PositiveInteger14Bits : public PositiveInteger
{
public:
    PositiveInteger14Bits() = default;
    explicit PositiveInteger14Bits(int v) : PositiveInteger(v) {}

    QIX_CLASS(PositiveInteger14Bits, PositiveInteger, .attributes = {{"maximum", "16383"}})
};

class StrictlyPositiveInteger : public PositiveInteger
{
public:
    StrictlyPositiveInteger() : PositiveInteger(1) {}
    explicit StrictlyPositiveInteger(int v) : PositiveInteger(v) {}

    QIX_CLASS(StrictlyPositiveInteger, PositiveInteger, .attributes = {{"minimum", "1"}})
};

// An index into a list of `bound` entries: value < bound when bound > 0,
// value 0 when bound is 0.
class BoundedPositiveInteger : public BoundedValue<PositiveInteger, int>
{
public:
    BoundedPositiveInteger() = default;
    BoundedPositiveInteger(int value, uint64_t bound);

    bool load(ObjectImporter& importer) override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

protected:
    int keepInBound(int candidate) const override;

    QIX_CLASS(BoundedPositiveInteger, PositiveInteger, .attributes = {{"interpolationKey", "PositiveInteger"}})
};
} // namespace qix
