#pragma once

#include <qix/Object.h>
#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>

#include <cstdint>
#include <type_traits>

namespace qix
{
// How one kind of plain value is saved, read back and shown.
template <class T>
struct ScalarTraits;

template <>
struct ScalarTraits<bool>
{
    static void save(ObjectExporter& exporter, bool v) { exporter.exportBoolean(v); }
    static bool read(ObjectImporter& importer, bool& v) { return importer.readBoolean(v); }
    static juce::String toString(bool v) { return v ? "True" : "False"; }
};

template <>
struct ScalarTraits<int64_t>
{
    static void save(ObjectExporter& exporter, int64_t v) { exporter.exportInteger(v); }
    static bool read(ObjectImporter& importer, int64_t& v) { return importer.readInteger(v); }
    static juce::String toString(int64_t v) { return juce::String(static_cast<juce::int64>(v)); }
};

// Stored as the signed 64-bit integer of the same bits.
template <>
struct ScalarTraits<uint64_t>
{
    static void save(ObjectExporter& exporter, uint64_t v) { exporter.exportInteger(static_cast<int64_t>(v)); }
    static bool read(ObjectImporter& importer, uint64_t& v)
    {
        int64_t read = 0;
        if (!importer.readInteger(read))
            return false;
        v = static_cast<uint64_t>(read);
        return true;
    }
    static juce::String toString(uint64_t v) { return juce::String(static_cast<juce::uint64>(v)); }
};

// Read as a 64-bit integer clamped to 32 bits.
template <>
struct ScalarTraits<int>
{
    static void save(ObjectExporter& exporter, int v) { exporter.exportInteger(v); }
    static bool read(ObjectImporter& importer, int& v)
    {
        int64_t read = 0;
        if (!importer.readInteger(read))
            return false;
        v = static_cast<int>(juce::jlimit<int64_t>(INT32_MIN, INT32_MAX, read));
        return true;
    }
    static juce::String toString(int v) { return juce::String(v); }
};

template <>
struct ScalarTraits<double>
{
    static void save(ObjectExporter& exporter, double v) { exporter.exportReal(v); }
    static bool read(ObjectImporter& importer, double& v) { return importer.readReal(v); }
    static juce::String toString(double v) { return juce::String(v); }
};

template <>
struct ScalarTraits<juce::String>
{
    static void save(ObjectExporter& exporter, const juce::String& v) { exporter.exportString(v); }
    static bool read(ObjectImporter& importer, juce::String& v) { return importer.readString(v); }
    static juce::String toString(const juce::String& v) { return v; }
};

// An object that holds one plain value of type T: Self is the class built on
// it, Base the class it derives from (Object, or an abstract value class such
// as Number). The value is stored, and changed() called, only when it differs
// (a NaN always differs); copies go to objects of Self's kind, equality
// compares the values, and the value is saved and read through ScalarTraits<T>.
// Subclasses add their range, text form and parsing.
//
// getValue and storeSilently are plain member functions on purpose: a path
// that copies plain values between objects of one class without going through
// a State (as mirroring may want) belongs here, next to the value.
template <class Self, class Base, class T>
class ScalarValue : public Base
{
public:
    using ValueType = T;
    using ValueArgument = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

    ScalarValue() = default;
    explicit ScalarValue(ValueArgument initialValue) : value(initialValue) {}

    ValueArgument getValue() const noexcept { return value; }

    virtual void setValue(ValueArgument newValue, bool notify = true)
    {
        if (newValue == value)
            return;
        value = newValue;
        if (notify)
            this->changed();
    }

    void copyTo(Object& target) const override
    {
        this->propagateClassTo(target);
        if (auto* other = dynamic_cast<Self*>(&target))
            other->setValue(value, true);
    }

    bool equals(const Object& other) const override
    {
        const auto* same = dynamic_cast<const Self*>(&other);
        return same != nullptr && same->value == value;
    }

    juce::String toString() const override { return ScalarTraits<T>::toString(value); }
    void save(ObjectExporter& exporter) const override { ScalarTraits<T>::save(exporter, value); }

    bool load(ObjectImporter& importer) override
    {
        T read{};
        if (!ScalarTraits<T>::read(importer, read))
            return false;
        setValue(read, true);
        return true;
    }

protected:
    // Stores without notification, as parsing does.
    void storeSilently(ValueArgument newValue) { value = newValue; }

private:
    T value{};
};
} // namespace qix
