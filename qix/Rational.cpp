#include <qix/Rational.h>

#include <qix/ObjectImporter.h>

#include <cmath>
#include <cstdlib>

namespace qix
{
uint64_t greatestCommonDivisor(uint64_t a, uint64_t b)
{
    while (a != 0)
    {
        const uint64_t r = b % a;
        b = a;
        a = r;
    }
    return b;
}

Rational::Rational() : Rational(0, 1)
{
}

Rational::Rational(int numerator, int denominator) : p(numerator), q(denominator)
{
}

uint64_t Rational::getGreatestCommonDivisor() const
{
    // Magnitudes, so that a negative part cannot turn into a huge divisor.
    const auto a = static_cast<uint64_t>(std::llabs(static_cast<long long>(p.getValue())));
    const auto b = static_cast<uint64_t>(std::llabs(static_cast<long long>(q.getValue())));
    const uint64_t smaller = a < b ? a : b;
    const uint64_t larger = a < b ? b : a;
    return smaller == 0 ? larger : greatestCommonDivisor(larger, smaller);
}

void Rational::getReduced(int& numerator, int& denominator) const
{
    if (p.getValue() == 0)
    {
        numerator = 0;
        denominator = 1;
        return;
    }
    const auto divisor = static_cast<int64_t>(getGreatestCommonDivisor());
    numerator = static_cast<int>(p.getValue() / divisor);
    denominator = static_cast<int>(q.getValue() / divisor);
}

void Rational::reduce(bool notify)
{
    int numerator = 0;
    int denominator = 1;
    getReduced(numerator, denominator);
    p.setValue(numerator, notify);
    q.setValue(denominator, notify);
}

void Rational::setValue(int numerator, int denominator)
{
    if (denominator == 0)
    {
        p.setValue(0, true);
        q.setValue(1, true);
        return;
    }
    Rational given(numerator, denominator);
    int n = 0;
    int d = 1;
    given.getReduced(n, d);
    p.setValue(n, true);
    q.setValue(d, true);
}

void Rational::setFromReal(double x)
{
    const double nearest = std::round(x);
    if (x >= 1.0 && std::abs(x - nearest) < 1e-9)
    {
        p.setValue(roundToInt32(x), true);
        q.setValue(1, true);
        return;
    }
    const double scale = std::pow(10.0, std::max(0.0, std::log10(x)) - 4.0);
    setValue(roundToInt32(x / scale), roundToInt32(1.0 / scale));
}

juce::String Rational::toString() const
{
    return juce::String(p.getValue()) + "/" + juce::String(q.getValue());
}

bool Rational::load(ObjectImporter& importer)
{
    if (importer.getCurrentState().getKind() == State::Kind::Real)
    {
        setFromReal(importer.getCurrentState().getReal());
        return true;
    }
    return Object::load(importer);
}
} // namespace qix
