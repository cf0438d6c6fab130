#pragma once

#include <qix/Enumeration.h>

namespace qix
{
// Where a box sits inside another.
class Justification : public Enumeration
{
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

    QIX_ENUMERATION(Justification, .elements = {{"centred", centred},
                                                {"centredLeft", centredLeft},
                                                {"centredRight", centredRight},
                                                {"topLeft", topLeft},
                                                {"centredTop", centredTop},
                                                {"topRight", topRight},
                                                {"bottomLeft", bottomLeft},
                                                {"centredBottom", centredBottom},
                                                {"bottomRight", bottomRight}})
};

// Which sides of a frame move together.
class FrameSidesLink : public Enumeration
{
public:
    enum : int32_t
    {
        none = 0,
        leftRight = 1,
        topBottom = 2,
        leftRightAndTopBottom = 3,
        all = 4
    };

    QIX_ENUMERATION(FrameSidesLink, .elements = {{"none", none},
                                                 {"leftRight", leftRight},
                                                 {"topBottom", topBottom},
                                                 {"leftRightAndTopBottom", leftRightAndTopBottom},
                                                 {"all", all}})
};

// Whether a row of things runs down or across.
class Orientation : public Enumeration
{
public:
    enum : int32_t
    {
        vertical = 0,
        horizontal = 1
    };

    QIX_ENUMERATION(Orientation, .elements = {{"vertical", vertical}, {"horizontal", horizontal}})
};
} // namespace qix
