#pragma once

#include <qix/Integer.h>

namespace qix
{
// The seed of a random sequence, and whether it moves on at each activation.
class Seed : public Object
{
    QIX_OBJECT(Seed)

public:
    Seed();

    PositiveInteger value;
    Boolean incrementAtActivation;

    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;
};
} // namespace qix
