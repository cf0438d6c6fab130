#pragma once

#include <qix/core/Object.h>

#include <cstddef>
#include <iterator>
#include <vector>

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

// Marks an object and its owners up to the nearest standalone one as being
// assigned, as loading a State into the object does: none of them takes the
// writes of the load for an edit of its own. The walk stops at an owner
// already marked; the marks set here are cleared at the end, nearest last.
class ScopedChainAssignment
{
public:
    explicit ScopedChainAssignment(Object& target)
    {
        // The chain is short: it is kept in place, without a list on the
        // heap, unless it is unusually long.
        for (Object* o = &target; o != nullptr; o = o->getOwner())
        {
            if (o->hasFlag(Object::BeingAssigned))
                break;
            o->setFlag(Object::BeingAssigned);
            if (numMarked < std::size(nearMarked))
                nearMarked[numMarked++] = o;
            else
                farMarked.push_back(o);
            if (!o->isNotReferenceCounted())
                break;
        }
    }

    ~ScopedChainAssignment()
    {
        for (auto it = farMarked.rbegin(); it != farMarked.rend(); ++it)
            (*it)->setFlag(Object::BeingAssigned, false);
        while (numMarked > 0)
            nearMarked[--numMarked]->setFlag(Object::BeingAssigned, false);
    }

    ScopedChainAssignment(const ScopedChainAssignment&) = delete;
    ScopedChainAssignment& operator=(const ScopedChainAssignment&) = delete;

private:
    Object* nearMarked[8];
    size_t numMarked = 0;
    std::vector<Object*> farMarked;
};
} // namespace qix
