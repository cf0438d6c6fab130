#pragma once

#include <glm/vec2.hpp>

namespace kavel
{
// An element that can be dragged in an output. The editing front end asks
// whether it moves and hands it the drag's deltas.
class InteractivelyMovable
{
public:
    virtual ~InteractivelyMovable() = default;

    // Whether a drag of the element is under way; none is, here.
    virtual bool isBeingMoved() const { return false; }
    // Ends a drag under way; there is none to end, here.
    virtual void endMove() {}
    virtual bool isMovable() const { return false; }
    // Moves the element by a delta in its canvas's fractions.
    virtual void moveBy(const glm::vec2& /*delta*/) {}
};
} // namespace kavel
