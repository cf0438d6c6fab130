#pragma once

#include <kglsl/Token.h>

#include <typeinfo>

namespace kglsl::test
{
// The dynamic type of a token. Named through a reference, typeid looks at the
// object without evaluating a call inside its operand (`typeid(*pointer)`
// calls the smart pointer's operator* there).
inline const std::type_info& dynamicType(const Token& token)
{
    return typeid(token);
}
} // namespace kglsl::test
