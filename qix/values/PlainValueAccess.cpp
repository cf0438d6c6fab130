#include <qix/values/PlainValueAccess.h>

#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <array>
#include <cstring>
#include <type_traits>

namespace qix
{
namespace
{
// Whether T saves and loads its value as the plain class Family does: it
// overrides neither. A class of the tables below that comes to override one
// of them no longer builds until it is taken out.
template <class T, class Family>
constexpr bool savesAndLoadsAs =
    std::is_base_of_v<Family, T>&& std::is_same_v<decltype(&T::save), decltype(&Family::save)>&&
        std::is_same_v<decltype(&T::load), decltype(&Family::load)>;

// A real's load reads a real and gives it to setNumericValue, which the class
// may override (to keep it positive, say).
template <class T>
PlainValueAccess realAccess()
{
    static_assert(savesAndLoadsAs<T, Real>, "this class saves or loads its value its own way");
    return {State::Kind::Real,
            [](const Object& object, const juce::String*&) {
                const double value = static_cast<const T&>(object).getValue();
                uint64_t bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                return bits;
            },
            [](Object& object, uint64_t word, const char*, size_t) {
                double value = 0.0;
                std::memcpy(&value, &word, sizeof value);
                static_cast<T&>(object).setNumericValue(value);
            }};
}

// An integer's load reads a 64-bit integer and keeps it within 32 bits.
template <class T>
PlainValueAccess integerAccess()
{
    static_assert(savesAndLoadsAs<T, Integer>, "this class saves or loads its value its own way");
    return {State::Kind::Integer,
            [](const Object& object, const juce::String*&) {
                return static_cast<uint64_t>(static_cast<int64_t>(static_cast<const T&>(object).getValue()));
            },
            [](Object& object, uint64_t word, const char*, size_t) {
                static_cast<T&>(object).setValue(saturateToInt32(static_cast<int64_t>(word)), true);
            }};
}

template <class T>
PlainValueAccess stringAccess()
{
    static_assert(savesAndLoadsAs<T, StringObject>, "this class saves or loads its value its own way");
    return {State::Kind::String,
            [](const Object& object, const juce::String*& text) {
                text = &static_cast<const T&>(object).getValue();
                return uint64_t{0};
            },
            [](Object& object, uint64_t, const char* text, size_t length) {
                static_cast<T&>(object).setValue(juce::String::fromUTF8(text, static_cast<int>(length)), true);
            }};
}

PlainValueAccess booleanAccess()
{
    static_assert(savesAndLoadsAs<Boolean, Boolean>);
    return {State::Kind::Boolean,
            [](const Object& object, const juce::String*&) {
                return uint64_t{static_cast<const Boolean&>(object).getValue() ? 1u : 0u};
            },
            [](Object& object, uint64_t word, const char*, size_t) {
                static_cast<Boolean&>(object).setValue(word != 0, true);
            }};
}

struct KnownType
{
    const std::type_info* type;
    PlainValueAccess access;
};

template <class T>
KnownType known(PlainValueAccess access)
{
    return {&typeid(T), access};
}

const auto& knownTypes()
{
    static const std::array types{
        known<Boolean>(booleanAccess()),
        known<Integer>(integerAccess<Integer>()),
        known<PositiveInteger>(integerAccess<PositiveInteger>()),
        known<PositiveInteger7Bits>(integerAccess<PositiveInteger7Bits>()),
        known<PositiveInteger8Bits>(integerAccess<PositiveInteger8Bits>()),
        known<PositiveInteger14Bits>(integerAccess<PositiveInteger14Bits>()),
        known<StrictlyPositiveInteger>(integerAccess<StrictlyPositiveInteger>()),
        known<Real>(realAccess<Real>()),
        known<PositiveReal>(realAccess<PositiveReal>()),
        known<UnboundedPercentage>(realAccess<UnboundedPercentage>()),
        known<Percentage>(realAccess<Percentage>()),
        known<SignedPercentage>(realAccess<SignedPercentage>()),
        known<Meters>(realAccess<Meters>()),
        known<PositiveMeters>(realAccess<PositiveMeters>()),
        known<Millimeters>(realAccess<Millimeters>()),
        known<PositiveMillimeters>(realAccess<PositiveMillimeters>()),
        known<Pixels>(realAccess<Pixels>()),
        known<PositivePixels>(realAccess<PositivePixels>()),
        known<LuminousPower>(realAccess<LuminousPower>()),
        known<Illuminance>(realAccess<Illuminance>()),
        known<Brightness>(realAccess<Brightness>()),
        known<Frequency>(realAccess<Frequency>()),
        known<Decibel>(realAccess<Decibel>()),
        known<RelativeTime>(realAccess<RelativeTime>()),
        known<StringObject>(stringAccess<StringObject>()),
        known<MultiLineString>(stringAccess<MultiLineString>()),
        known<SourceCode>(stringAccess<SourceCode>()),
    };
    return types;
}
} // namespace

const PlainValueAccess* findPlainValueAccess(const std::type_info& type) noexcept
{
    for (const KnownType& known : knownTypes())
        if (*known.type == type)
            return &known.access;
    return nullptr;
}
} // namespace qix
