#pragma once

#include <qix/values/Enumeration.h>

namespace kavel
{
// How conditions combine: all of them, or any.
class LogicalOperator : public qix::Enumeration
{
public:
    enum : int32_t
    {
        logicalAnd = 0,
        logicalOr = 1
    };

    QIX_ENUMERATION(LogicalOperator, .elements = {{"AND", logicalAnd, "AND"}, {"OR", logicalOr, "OR"}})
};
} // namespace kavel
