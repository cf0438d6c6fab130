#pragma once

#include <qix/Integer.h>

namespace qix
{
// Euclid's algorithm; a zero first argument gives the second.
uint64_t greatestCommonDivisor(uint64_t a, uint64_t b);

// An exact fraction p/q, kept as given until reduced.
class Rational : public Object
{
public:
    Rational();
    Rational(int numerator, int denominator);

    PositiveInteger p;
    StrictlyPositiveInteger q;

    uint64_t getGreatestCommonDivisor() const;
    void getReduced(int& numerator, int& denominator) const;
    void reduce(bool notify);
    // q = 0 gives 0/1; otherwise p/q reduced.
    void setValue(int numerator, int denominator);
    void setFromReal(double x);

    juce::String toString() const override;
    bool load(ObjectImporter& importer) override;

    QIX_CLASS(Rational, Object, .members = {{QIX_MEMBER(p)}, {QIX_MEMBER(q)}})
};
} // namespace qix
