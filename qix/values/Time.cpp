#include <qix/values/Time.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <ctime>

namespace qix
{
namespace
{
bool toLocalTime(int64_t milliseconds, std::tm& out)
{
    // Floor division, so that times before 1970 land in the right second.
    int64_t seconds = milliseconds / 1000;
    if (milliseconds % 1000 < 0)
        --seconds;
    const auto t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}
} // namespace

Time Time::now()
{
    return Time(juce::Time::currentTimeMillis());
}

void Time::setValue(int64_t milliseconds, bool notify)
{
    if (milliseconds == value)
        return;
    value = milliseconds;
    if (notify)
        changed();
}

void Time::copyTo(Object& target) const
{
    if (auto* t = dynamic_cast<Time*>(&target); t != nullptr && t != this)
        t->setValue(value, true);
}

bool Time::equals(const Object& other) const
{
    const auto* t = dynamic_cast<const Time*>(&other);
    return t != nullptr && t->value == value;
}

juce::String Time::toString() const
{
    std::tm local{};
    if (value == 0 || !toLocalTime(value, local))
        return "N/A";
    char text[64];
    std::snprintf(text, sizeof(text), "%d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

juce::String Time::toFileNameText() const
{
    std::tm local{};
    if (value == 0 || !toLocalTime(value, local))
        return "_";
    return juce::String(local.tm_year + 1900) + "-" + juce::String(local.tm_mon + 1) + "-" + juce::String(local.tm_mday)
           + "_" + juce::String(local.tm_hour) + "-" + juce::String(local.tm_min);
}

void Time::save(ObjectExporter& exporter) const
{
    exporter.exportInteger(value);
}

bool Time::load(ObjectImporter& importer)
{
    int64_t read = 0;
    if (!importer.readInteger(read))
        return false;
    setValue(read, true);
    return true;
}
} // namespace qix
