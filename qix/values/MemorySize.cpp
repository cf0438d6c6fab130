#include <qix/values/MemorySize.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/values/Real.h>

namespace qix
{
namespace
{
// A decimal count of "+0123456789" characters; false when it does not fit 64 bits.
bool readByteCount(const juce::String& text, uint64_t& result)
{
    auto p = text.getCharPointer();
    if (*p == '+')
        ++p;
    uint64_t value = 0;
    for (; juce::CharacterFunctions::isDigit(*p); ++p)
    {
        const auto digit = static_cast<uint64_t>(*p - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    result = value;
    return true;
}

uint64_t readLargeCount(const juce::String& text)
{
    const juce::int64 v = text.getLargeIntValue();
    return v < 0 ? 0 : static_cast<uint64_t>(v);
}
} // namespace

// --- memory sizes --------------------------------------------------------------------------

juce::String MemorySize::sizeText(uint64_t size)
{
    if (size == 0)
        return "empty";
    if (size < 1024)
        return juce::String(static_cast<juce::uint64>(size)) + " bytes";
    double x = static_cast<double>(size) / 1024.0;
    const char* suffix = " Kb";
    if (x >= 1024.0)
    {
        x /= 1024.0;
        suffix = " Mb";
        if (x >= 1024.0)
        {
            x /= 1024.0;
            suffix = " Gb";
        }
    }
    const auto k = static_cast<uint64_t>(x * 10.0 + 0.5);
    juce::String text(static_cast<juce::uint64>(k / 10));
    if (k % 10 != 0)
        text << "." << static_cast<int>(k % 10);
    return text + suffix;
}

juce::String MemorySize::toString() const
{
    return sizeText(getValue());
}

void MemorySize::setNumericValue(double x)
{
    setValue(roundToUInt64(x), true);
}

double MemorySize::getMinimum() const
{
    double v = 0.0;
    return findNumericAttribute(minimumAttributeName(), v) && v != 0.0 ? v : lowest;
}

double MemorySize::getMaximum() const
{
    const State* s = findAttribute(maximumAttributeName());
    if (s == nullptr || s->getKind() != State::Kind::Integer || s->getInteger() == -1)
        return largest;
    return static_cast<double>(static_cast<uint64_t>(s->getInteger()));
}

double MemorySize::constrain(double x) const
{
    const double clamped = Number::constrain(x);
    return std::isnan(clamped) ? clamped : std::round(clamped);
}

bool MemorySize::fromString(const juce::String& text, juce::String& errorText)
{
    const juce::String stripped = text.trim().toLowerCase().removeCharacters(", \t\r\n");
    uint64_t size = 0;
    if (!stripped.containsOnly("+0123456789") || !readByteCount(stripped, size))
    {
        errorText = "Could not parse MemorySize value \"" + stripped + "\"";
        return false;
    }
    setValue(size, true);
    return true;
}

// --- bounded memory sizes ----------------------------------------------------------------------

BoundedMemorySize::BoundedMemorySize(uint64_t v, uint64_t b)
{
    bound = b;
    storeSilently(keepInBound(v));
}

uint64_t BoundedMemorySize::keepInBound(uint64_t candidate) const
{
    if (bound == 0)
        return 0;
    return candidate < bound ? candidate : bound - 1;
}

juce::String BoundedMemorySize::toString() const
{
    return sizeText(getValue()) + " / " + sizeText(bound);
}

bool BoundedMemorySize::load(ObjectImporter& importer)
{
    int64_t newValue = 0;
    int64_t newBound = 0;
    const bool ok = readValueAndBound(importer, "BoundedMemorySize", newValue, newBound);
    const auto value = static_cast<uint64_t>(newValue);
    const auto capacity = static_cast<uint64_t>(newBound);
    if (value < capacity || (value == 0 && capacity == 0))
    {
        setValueAndBound(value, capacity);
        return ok;
    }
    importer.reportError("BoundedMemorySize::load", "value is too large");
    return false;
}

bool BoundedMemorySize::fromString(const juce::String& text, juce::String& errorText)
{
    juce::StringArray pieces;
    pieces.addTokens(text, " ", "");
    if (pieces.size() < 2)
    {
        errorText = "Not enough tokens";
        return false;
    }
    setValueAndBound(readLargeCount(pieces[0]), readLargeCount(pieces[1]));
    return true;
}

bool BoundedMemorySize::canAssignTo(const Object& target) const
{
    if (target.getClass() != nullptr && target.getClass() == Percentage::getStaticClass())
        return true;
    return MemorySize::canAssignTo(target);
}

void BoundedMemorySize::assignTo(Object& target) const
{
    if (target.getClass() != nullptr && target.getClass() == Percentage::getStaticClass())
    {
        const double fraction = bound < 2 ? 0.0 : static_cast<double>(getValue()) / static_cast<double>(bound - 1);
        static_cast<Percentage&>(target).setValue(juce::jlimit(0.0, 1.0, fraction), true);
        return;
    }
    MemorySize::assignTo(target);
}
} // namespace qix
