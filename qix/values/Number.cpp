#include <qix/values/Number.h>

#include <qix/core/Class.h>
#include <qix/values/Enumeration.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace qix
{
// --- helpers -------------------------------------------------------------------------

juce::String formatStreamNumber(double value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return juce::String(stream.str());
}

juce::String formatFixedNumber(double value, int decimals)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(decimals) << value;
    return juce::String(stream.str());
}

int32_t roundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

int64_t roundToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(r);
}

uint64_t roundToUInt64(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    const double r = std::round(value);
    if (r >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(r);
}

int32_t saturateToInt32(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

double readLeadingDouble(const juce::String& text)
{
    // Locale-independent, unlike strtod.
    return text.trimStart().getDoubleValue();
}

// --- attributes ----------------------------------------------------------------------------

const State* Number::findAttribute(const juce::String& name) const
{
    if (const VariableSignature* d = getDeclaration())
        if (const State* s = d->attributes.getState(name))
            return s;
    const Class* c = getClass();
    return c != nullptr ? c->getAttributes().getState(name) : nullptr;
}

bool Number::findNumericAttribute(const juce::String& name, double& value) const
{
    const State* s = findAttribute(name);
    if (s == nullptr)
        return false;
    if (s->getKind() == State::Kind::Integer)
    {
        value = static_cast<double>(s->getInteger());
        return true;
    }
    if (s->getKind() == State::Kind::Real)
    {
        value = s->getReal();
        return true;
    }
    return false;
}

const juce::String& Number::minimumAttributeName()
{
    static const juce::String name("minimum");
    return name;
}

const juce::String& Number::maximumAttributeName()
{
    static const juce::String name("maximum");
    return name;
}

bool Number::getBooleanAttribute(const juce::String& name, bool defaultValue) const
{
    const State* s = findAttribute(name);
    return s != nullptr && s->getKind() == State::Kind::Boolean ? s->getBoolean() : defaultValue;
}

// --- number operations ------------------------------------------------------------------------

bool Number::isBounded() const
{
    return getMinimum() != lowest && getMaximum() != largest;
}

double Number::getIncrement() const
{
    return isBounded() ? (getMaximum() - getMinimum()) / 1000.0 : 0.0;
}

double Number::getGraduation(double value, double& factor) const
{
    factor = 10.0;
    return constrain(std::pow(10.0, std::round(std::log10(value))));
}

juce::String Number::getUnit() const
{
    const State* s = findAttribute("unit");
    return s != nullptr && s->getKind() == State::Kind::String ? s->getString() : juce::String();
}

double Number::constrain(double value) const
{
    const double minimum = getMinimum();
    if (value < minimum)
        return minimum;
    const double maximum = getMaximum();
    return value > maximum ? maximum : value;
}

bool Number::fromString(const juce::String& text, juce::String& errorText)
{
    ToStringExecutionContext context(&errorText);
    const StatePtr state = State::parse(context, text, "string");
    if (state == nullptr)
        return false;
    return loadFromState(context, *state);
}

double Number::getNormalizedValue() const
{
    const double minimum = getMinimum();
    const double maximum = getMaximum();
    return maximum > minimum ? (getNumericValue() - minimum) / (maximum - minimum) : 0.0;
}

double Number::getDefaultSmallValue() const
{
    double value = 0.0;
    const State* s = findAttribute("defaultSmallValue");
    if (s != nullptr && s->getKind() == State::Kind::Real)
        return s->getReal();
    value = getMinimum();
    return value == lowest ? 0.0 : value;
}

double Number::getDefaultLargeValue() const
{
    const State* s = findAttribute("defaultLargeValue");
    if (s != nullptr && s->getKind() == State::Kind::Real)
        return s->getReal();
    const double value = getMaximum();
    return value == largest ? 1.0 : value;
}

Object* Number::getNumericComponent(int index) const
{
    return index == 0 ? const_cast<Number*>(this) : nullptr;
}

bool Number::canAssignTo(const Object& target) const
{
    const Class* targetClass = target.getClass();
    if (targetClass != nullptr && targetClass == getClass())
        return true;
    if (targetClass != nullptr
        && (targetClass == Boolean::getStaticClass() || targetClass == StringWithChoices::getStaticClass()))
        return true;
    if (isInstanceOf<Number>(&target) || isInstanceOf<Enumeration>(&target))
        return true;
    return Object::canAssignTo(target);
}

namespace
{
// The index of a choice or element that a number selects among n.
int selectIndex(const Number& source, int n)
{
    double index = 0.0;
    if (source.isBounded())
        index = std::trunc(source.getNormalizedValue() * n);
    else
        index = std::trunc(source.getNumericValue());
    // A negative or NaN position selects the first entry.
    if (!(index >= 0.0))
        return 0;
    return index >= n ? n - 1 : static_cast<int>(index);
}
} // namespace

void Number::assignTo(Object& target) const
{
    const Class* targetClass = target.getClass();
    auto* number = castTo<Number>(&target);
    if (number != nullptr)
    {
        double v = getNumericValue();
        // The source's range matters only to a bounded target or an angle;
        // each range read looks its attributes up by name, and values are
        // assigned this way on every draw (to an unbounded real, mostly).
        const bool targetBounded = number->isBounded();
        const bool angle = targetClass != nullptr && targetClass == Angle::getStaticClass();
        if ((targetBounded || angle) && isBounded())
        {
            if (targetBounded)
                v = number->getMinimum() + (number->getMaximum() - number->getMinimum()) * getNormalizedValue();
            else
            {
                static_cast<Real&>(target).setValue((2.0 * getNormalizedValue() - 1.0) * pi, true);
                return;
            }
        }
        number->setNumericValue(number->constrain(v));
        return;
    }
    if (targetClass != nullptr && targetClass == Boolean::getStaticClass())
    {
        const bool value = isBounded() ? getNormalizedValue() >= 0.5 : getNumericValue() != 0.0;
        static_cast<Boolean&>(target).setValue(value, true);
        return;
    }
    if (targetClass != nullptr && targetClass == StringWithChoices::getStaticClass())
    {
        auto& choices = static_cast<StringWithChoices&>(target);
        const juce::StringArray& list = choices.getChoiceList();
        if (list.isEmpty())
            choices.setValue({}, true);
        else
            choices.setValue(list[selectIndex(*this, list.size())], true);
        return;
    }
    if (auto* enumeration = castTo<Enumeration>(&target))
    {
        const EnumerationClass* c = enumeration->getEnumerationClass();
        const int n = c != nullptr ? c->getNumElements() : 0;
        if (n > 0)
            enumeration->setValue(selectIndex(*this, n));
        return;
    }
    Object::assignTo(target);
}

Object* createNumber(Class* numberClass, double value)
{
    if (numberClass == nullptr)
        return nullptr;
    Object* instance = numberClass->createObject();
    if (auto* number = Object::castTo<Number>(instance))
        number->setNumericValue(number->constrain(value));
    return instance;
}

// --- booleans -------------------------------------------------------------------------------------

bool Boolean::canAssignTo(const Object& target) const
{
    if (const auto* number = castTo<Number>(&target); number != nullptr && number->isBounded())
        return true;
    return Object::canAssignTo(target);
}

void Boolean::assignTo(Object& target) const
{
    if (auto* number = castTo<Number>(&target); number != nullptr && number->isBounded())
    {
        number->setNumericValue(getValue() ? number->getMaximum() : number->getMinimum());
        return;
    }
    Object::assignTo(target);
}
} // namespace qix
