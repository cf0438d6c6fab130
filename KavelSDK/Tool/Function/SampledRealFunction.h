#pragma once

#include <qix/Buffer.h>

namespace kavel
{
// A real function of a natural number given by its samples: sample k is the
// value at k. Curves of measured values (frame times, event intervals) are
// kept in it.
class SampledRealFunction : public qix::Object
{
public:
    qix::Float32Buffer values;

    // Empties the samples and tells it.
    void clearValues();
    // Appends one sample; tells the change of `values` only when asked, so
    // that a writer of many samples tells it once.
    void addValue(float value, bool notify);
    // Makes the samples those of the list, oldest first; tells the change only
    // when a sample or the count differs.
    template <class Container>
    void setValues(const Container& list);

    // Declared on "Object" until the function classes it derives from exist.
    QIX_CLASS(SampledRealFunction, Object, .members = {{QIX_MEMBER(values)}})
};

template <class Container>
void SampledRealFunction::setValues(const Container& list)
{
    const auto count = static_cast<uint64_t>(list.size());
    bool differs = values.getNumElements() != count;
    values.resize(count, false);
    size_t index = 0;
    for (const auto value : list)
    {
        const auto sample = static_cast<float>(value);
        if (values[index] != sample)
        {
            values[index] = sample;
            differs = true;
        }
        ++index;
    }
    if (differs)
        values.changed();
}
} // namespace kavel
