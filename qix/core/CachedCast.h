// dynamic_cast for casts made over and over (on every draw), remembered by
// the object's most derived type: within one most derived type every base
// lies at one offset from the whole object, so the answer found for one
// object of a type holds for all of them. An object of a type met last costs
// a table look-up instead of a search through its bases (and, for types
// shared between libraries, comparisons of type names).
//
// The table is per thread and per pair of types cast between: small and
// direct-mapped, an entry gives way to the next type that falls on it. Types
// are told apart by their type_info's address, so a type whose library is
// unloaded must not be cast here afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace qix
{
namespace cachedcast
{
struct Entry
{
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool found = false;
};

constexpr size_t tableSize = 16;

inline size_t slotOf(const std::type_info* type) noexcept
{
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(type) >> 4) % tableSize);
}
} // namespace cachedcast

template <class Target, class Source>
auto cachedDynamicCast(Source* object)
    -> std::conditional_t<std::is_const_v<Source>, const std::remove_const_t<Target>*, Target*>
{
    static_assert(std::is_polymorphic_v<Source>, "a cast through the object's type");
    using Result = std::conditional_t<std::is_const_v<Source>, const std::remove_const_t<Target>*, Target*>;
    if (object == nullptr)
        return nullptr;
    thread_local cachedcast::Entry table[cachedcast::tableSize];
    const std::type_info* type = &typeid(*object);
    cachedcast::Entry& entry = table[cachedcast::slotOf(type)];
    // The whole object's address comes from the object's own table, with no
    // search.
    const auto* whole = static_cast<const char*>(dynamic_cast<const void*>(object));
    if (entry.type != type)
    {
        Result cast = dynamic_cast<Result>(object);
        entry.type = type;
        entry.found = cast != nullptr;
        entry.offset = cast != nullptr ? reinterpret_cast<const char*>(cast) - whole : 0;
        return cast;
    }
    if (!entry.found)
        return nullptr;
    // The object was not const where Result is not: the cast gives back what
    // the object had.
    return reinterpret_cast<Result>(const_cast<char*>(whole + entry.offset));
}
} // namespace qix
