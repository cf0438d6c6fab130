#pragma once

#include <qix/core/Class.h>
#include <qix/values/ScalarValue.h>

#include <cstdint>
#include <limits>

namespace qix
{
// Abstract base of every number value: a value readable and writable as a
// double, a range and unit from attributes, steps, clamping, parsing and the
// conversions of a number into other values.
class Number : public Object
{
public:
    static constexpr double lowest = -std::numeric_limits<double>::max();
    static constexpr double largest = std::numeric_limits<double>::max();

    virtual bool isBounded() const;
    virtual double getNumericValue() const = 0;
    // Stores the value and notifies when it changed.
    virtual void setNumericValue(double value) = 0;
    virtual double getMinimum() const = 0;
    virtual double getMaximum() const = 0;
    virtual double getResolution() const { return 0.0; }
    virtual double getIncrement() const;
    virtual double getGraduation(double value, double& factor) const;
    virtual juce::String getUnit() const;
    virtual double constrain(double value) const;
    virtual bool fromString(const juce::String& text, juce::String& errorText);

    double getNormalizedValue() const;
    double getDefaultSmallValue() const;
    double getDefaultLargeValue() const;

    // Replaces the arithmetic in typed number text by its result ("10+5px"
    // gives "15px"), for fromString to read. Errors give the empty text.
    static juce::String evaluateExpression(const juce::String& text, juce::String& errorText);

    int getNumNumericComponents() const override { return 1; }
    Object* getNumericComponent(int index) const override;
    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;

    // An attribute of the member declaration that holds this number when it
    // has one, else of the number's class (base classes included).
    const State* findAttribute(const juce::String& name) const;
    // A numeric attribute, written as an integer or a real.
    bool findNumericAttribute(const juce::String& name, double& value) const;
    bool getBooleanAttribute(const juce::String& name, bool defaultValue) const;
    // The names of the range attributes, made once: every assignment reads
    // the range, and a name made from its text on each read allocates.
    static const juce::String& minimumAttributeName();
    static const juce::String& maximumAttributeName();

    QIX_CLASS(Number, Object, .attributes = {{"learnable", "True"}})
};

// A new instance of a number class holding the constrained value.
Object* createNumber(Class* numberClass, double value);

// --- helpers shared by the value classes ------------------------------------

// A double in the standard stream's default format: six significant digits,
// fixed or scientific notation, no trailing zeros, always with a ".".
juce::String formatStreamNumber(double value);
// A double with a fixed number of decimals, with a "." whatever the locale.
juce::String formatFixedNumber(double value, int decimals);
// Nearest integer, halves away from zero, saturated to the target range; NaN gives 0.
int32_t roundToInt32(double value);
int64_t roundToInt64(double value);
uint64_t roundToUInt64(double value);
int32_t saturateToInt32(int64_t value);
// The longest leading decimal number of a text, 0 when there is none.
double readLeadingDouble(const juce::String& text);

// A boolean value.
class Boolean : public ScalarValue<Boolean, Object, bool>
{
public:
    Boolean() = default;
    explicit Boolean(bool v) : ScalarValue(v) {}

    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;

    QIX_CLASS(Boolean, Object, .attributes = {{"learnable", "True"}})
};
} // namespace qix
