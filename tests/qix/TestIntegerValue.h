#pragma once

// An integer value with change notification, for test modules. Each test
// module names its own instance (the tag), so each gets its own class object.

#include <qix/Class.h>
#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>

namespace testvalues
{
template <class Tag>
class IntegerValue : public qix::Object
{
    QIX_OBJECT(IntegerValue)

public:
    int64_t get() const noexcept { return value; }
    void set(int64_t v, bool notify = true)
    {
        if (v == value)
            return;
        value = v;
        if (notify)
            changed();
    }
    void copyTo(qix::Object& target) const override
    {
        if (auto* n = dynamic_cast<IntegerValue*>(&target); n != nullptr && n != this)
            n->set(value, true);
    }
    bool equals(const qix::Object& other) const override
    {
        const auto* n = dynamic_cast<const IntegerValue*>(&other);
        return n != nullptr && n->value == value;
    }
    juce::String toString() const override { return juce::String(static_cast<juce::int64>(value)); }
    void save(qix::ObjectExporter& exporter) const override { exporter.exportInteger(value); }
    bool load(qix::ObjectImporter& importer) override
    {
        int64_t v = 0;
        if (!importer.readInteger(v))
            return false;
        set(v, true);
        return true;
    }

private:
    int64_t value = 0;
};
} // namespace testvalues
