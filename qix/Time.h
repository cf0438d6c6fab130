#pragma once

#include <qix/Class.h>
#include <qix/Object.h>

namespace qix
{
// A point in time: milliseconds since 1970-01-01 00:00 UTC; 0 means not set.
class Time : public Object
{
public:
    Time() = default;
    explicit Time(int64_t milliseconds) : value(milliseconds) {}
    static Time now();

    int64_t getValue() const noexcept { return value; }
    void setValue(int64_t milliseconds, bool notify = true);
    bool isSet() const noexcept { return value != 0; }

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    // Year-month-day_hours-minutes in local time, for file names.
    juce::String toFileNameText() const;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

private:
    int64_t value = 0;

    QIX_CLASS(Time, Object)
};
} // namespace qix
