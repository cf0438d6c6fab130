#pragma once

#include <type_traits>
#include <typeinfo>

namespace graphics
{
// An object as T, for casts made over and over on the draw path: an object
// of exactly the type a cast once succeeded for (`known`, by its type_info's
// address) is T without a search through its bases; any other goes through
// dynamic_cast. The result is const when the object is.
template <class T, class O>
auto castWithKnownType(O* object, const std::type_info* known) -> std::conditional_t<std::is_const_v<O>, const T*, T*>
{
    using Result = std::conditional_t<std::is_const_v<O>, const T*, T*>;
    if (object != nullptr && known != nullptr && &typeid(*object) == known)
        return static_cast<Result>(object);
    return dynamic_cast<Result>(object);
}
} // namespace graphics
