#pragma once

#include <qix/Object.h>

namespace qix
{
// Marks an object as being assigned while one operation writes several of its
// members, so that the object's own change handling, which tests the mark,
// does not react to each single write. The mark is cleared at the end only
// when this guard set it: nested guards and an assignment already under way
// keep it.
class ScopedAssignment
{
public:
    explicit ScopedAssignment(Object& target) noexcept : object(target), setHere(!target.hasFlag(Object::BeingAssigned))
    {
        if (setHere)
            object.setFlag(Object::BeingAssigned);
    }

    ~ScopedAssignment()
    {
        if (setHere)
            object.setFlag(Object::BeingAssigned, false);
    }

    ScopedAssignment(const ScopedAssignment&) = delete;
    ScopedAssignment& operator=(const ScopedAssignment&) = delete;

    // Whether the object was already being assigned when the guard began.
    bool wasAlreadyAssigned() const noexcept { return !setHere; }

private:
    Object& object;
    const bool setHere;
};
} // namespace qix
