#include <qix/values/Integer.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <cmath>

namespace qix
{
namespace
{
constexpr int lowestInt = std::numeric_limits<int32_t>::min();
constexpr int highestInt = std::numeric_limits<int32_t>::max();

// An optional sign and the digits up to the first other character; values
// beyond 32 bits saturate.
int readDecimalPrefix(const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    int64_t magnitude = 0;
    for (; juce::CharacterFunctions::isDigit(*p); ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > 0x100000000LL)
            magnitude = 0x100000000LL;
    }
    return saturateToInt32(negative ? -magnitude : magnitude);
}

// Whether a loaded value lies in the number's declared range. A value out of
// it is reported and not taken: readers of the number rely on the range (a
// count that is never negative, a size of at least 1).
bool acceptsLoadedValue(ObjectImporter& importer, const Number& number, int64_t value)
{
    const double minimum = number.getMinimum();
    const double maximum = number.getMaximum();
    const auto x = static_cast<double>(value);
    if (x >= minimum && x <= maximum)
        return true;
    const auto bound = [](double b) {
        if (b == Number::lowest || b == Number::largest)
            return juce::String(b < 0.0 ? "-oo" : "+oo");
        return std::abs(b) < 9.0e18 ? juce::String(static_cast<juce::int64>(b)) : juce::String(b);
    };
    importer.reportError(importer.getLocation(number.getClassName() + "::load"),
                         "Value " + juce::String(static_cast<juce::int64>(value)) + " out of the range of "
                             + number.getClassName() + " (" + bound(minimum) + " to " + bound(maximum) + ")");
    return false;
}
} // namespace

// --- integers -----------------------------------------------------------------------------

juce::String Integer::integerText(int v)
{
    if (v == lowestInt)
        return "-oo";
    if (v == highestInt)
        return "+oo";
    return juce::String(v);
}

juce::String Integer::toString() const
{
    return integerText(getValue());
}

bool Integer::loadNumber(ObjectImporter& importer)
{
    const State& s = importer.getCurrentState();
    if (s.getKind() == State::Kind::Real)
    {
        // "+oo" and "-oo" are the largest reals, which stand for the integer
        // ends; an infinity or a NaN has no integer value.
        const double x = s.getReal();
        if (!std::isfinite(x))
        {
            importer.reportError(importer.getLocation(getClassName() + "::load"),
                                 "Not a finite number for " + getClassName());
            return false;
        }
        int result = 0;
        if (x == largest)
            result = highestInt;
        else if (x == lowest)
            result = lowestInt;
        else
            result = x <= lowestInt ? lowestInt : x >= highestInt ? highestInt : static_cast<int>(std::trunc(x));
        if (!acceptsLoadedValue(importer, *this, result))
            return false;
        setValue(result, true);
        return true;
    }
    int64_t read = 0;
    if (!importer.readInteger(read) || !acceptsLoadedValue(importer, *this, read))
        return false;
    setValue(saturateToInt32(read), true);
    return true;
}

bool Integer::load(ObjectImporter& importer)
{
    return loadNumber(importer);
}

void Integer::setNumericValue(double x)
{
    setValue(roundToInt32(x), true);
}

double Integer::getMinimum() const
{
    double v = 0.0;
    return findNumericAttribute(minimumAttributeName(), v) ? v : lowest;
}

double Integer::getMaximum() const
{
    double v = 0.0;
    return findNumericAttribute(maximumAttributeName(), v) ? v : largest;
}

double Integer::getGraduation(double x, double& factor) const
{
    static constexpr double table[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    if (!(x > 0.0))
        return 0.0;
    const double target = std::log(x);
    int best = 0;
    for (int i = 1; i < 13; ++i)
        if (std::abs(std::log(table[i]) - target) < std::abs(std::log(table[best]) - target))
            best = i;
    factor = table[best + 1] / table[best];
    return table[best];
}

double Integer::constrain(double x) const
{
    return roundToInt32(Number::constrain(x));
}

bool Integer::fromString(const juce::String& text, juce::String& errorText)
{
    juce::String t = text.trim().toLowerCase();
    if (t.containsChar('.'))
    {
        t = t.upToFirstOccurrenceOf(".", false, false);
        errorText = "Truncated number from " + text + " to " + t;
    }
    if (t == "-oo" || t == "+oo")
    {
        setValue(t == "-oo" ? lowestInt : highestInt, true);
        return true;
    }
    if (t.containsOnly("+-0123456789"))
    {
        storeSilently(readDecimalPrefix(t));
        return true;
    }
    errorText = "Could not parse Integer value \"" + t + "\"";
    return false;
}

// --- positive integers ----------------------------------------------------------------------

juce::String PositiveInteger::toString() const
{
    if (isOneBased() && getValue() != highestInt)
        return juce::String(static_cast<juce::int64>(getValue()) + 1);
    return Integer::toString();
}

bool PositiveInteger::fromString(const juce::String& text, juce::String& errorText)
{
    if (!Integer::fromString(text, errorText))
        return false;
    if (getValue() != highestInt && getValue() != 0 && isOneBased())
        storeSilently(getValue() - 1);
    return true;
}

bool PositiveInteger9Bits::load(ObjectImporter& importer)
{
    const State& s = importer.getCurrentState();
    if (s.getKind() != State::Kind::Variables || s.getNumVariables() != 2)
        return loadNumber(importer);
    ObjectImporter::VariableScope scope(importer, "value");
    int64_t read = 0;
    if (!scope.isEntered() || !importer.readInteger(read) || !acceptsLoadedValue(importer, *this, read))
        return false;
    setValue(saturateToInt32(read), true);
    return true;
}

// --- bounded positive integers ------------------------------------------------------------------

BoundedPositiveInteger::BoundedPositiveInteger(int v, uint64_t b)
{
    bound = b;
    storeSilently(keepInBound(v));
}

int BoundedPositiveInteger::keepInBound(int candidate) const
{
    if (bound == 0)
        return 0;
    if (candidate >= 0 && static_cast<uint64_t>(candidate) >= bound)
        return bound - 1 > static_cast<uint64_t>(highestInt) ? highestInt : static_cast<int>(bound - 1);
    return candidate;
}

bool BoundedPositiveInteger::load(ObjectImporter& importer)
{
    int64_t newValue = 0;
    int64_t newBound = 0;
    const bool ok = readValueAndBound(importer, "BoundedPositiveInteger", newValue, newBound);
    // A negative bound would read back as a huge count.
    if (newValue < 0 && !acceptsLoadedValue(importer, *this, newValue))
        return false;
    if ((newValue < newBound || (newValue == 0 && newBound == 0)) && newBound >= 0)
    {
        setValueAndBound(saturateToInt32(newValue), static_cast<uint64_t>(newBound));
        return ok;
    }
    importer.reportError("BoundedPositiveInteger::load", "value is too large");
    return false;
}

bool BoundedPositiveInteger::fromString(const juce::String& text, juce::String& errorText)
{
    juce::StringArray tokens;
    tokens.addTokens(text, " ", "");
    if (tokens.size() < 2)
    {
        errorText = "Not enough tokens";
        return false;
    }
    const int64_t newBound = tokens[1].getLargeIntValue();
    setValueAndBound(tokens[0].getIntValue(), newBound < 0 ? 0 : static_cast<uint64_t>(newBound));
    return true;
}
} // namespace qix
