#pragma once

#include <qix/Enumeration.h>

namespace qix
{
// Where a box sits inside another.
class Justification : public Enumeration
{
    QIX_ENUMERATION(Justification)

public:
    enum : int32_t
    {
        centred = 0,
        centredLeft = 1,
        centredRight = 2,
        topLeft = 3,
        centredTop = 4,
        topRight = 5,
        bottomLeft = 6,
        centredBottom = 7,
        bottomRight = 8
    };
};

// Which sides of a frame move together.
class FrameSidesLink : public Enumeration
{
    QIX_ENUMERATION(FrameSidesLink)

public:
    enum : int32_t
    {
        none = 0,
        leftRight = 1,
        topBottom = 2,
        leftRightAndTopBottom = 3,
        all = 4
    };
};

// Whether a row of things runs down or across.
class Orientation : public Enumeration
{
    QIX_ENUMERATION(Orientation)

public:
    enum : int32_t
    {
        vertical = 0,
        horizontal = 1
    };
};
} // namespace qix
