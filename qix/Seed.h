#pragma once

#include <qix/Integer.h>

namespace qix
{
// The seed of a random sequence, and whether it moves on at each activation.
class Seed : public Object
{
public:
    PositiveInteger value;
    Boolean incrementAtActivation;

    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;

    QIX_CLASS(Seed, Object, .members = {{QIX_MEMBER(value)}, {QIX_MEMBER(incrementAtActivation)}})
};
} // namespace qix
