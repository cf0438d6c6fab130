#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <qix/values/Enumeration.h>

namespace kavel
{
// A quarter-turn orientation of placed content.
class Placement2dOrientation : public qix::Enumeration
{
public:
    enum : int32_t
    {
        normal = 0,
        rotated90Cw = 1,
        rotated180 = 2,
        rotated90Ccw = 3
    };

    QIX_ENUMERATION(Placement2dOrientation, .attributes = {{"friendlyName", "\"2D Placement Orientation\""}},
                    .elements = {{"normal", normal, "Normal"},
                                 {"rotated90Cw", rotated90Cw, "+90 deg"},
                                 {"rotated180", rotated180, "+180 deg"},
                                 {"rotated90Ccw", rotated90Ccw, "-90 deg"}})
};

// Where content goes on a 2D canvas; the placements themselves are plug-ins.
// What it owns measures against what it measures against.
class Placement2d : public DefaultCanvasProvider<Element>
{
public:
    Canvas2dPosition anchor{glm::vec2(0.5f)};

    QIX_CLASS(Placement2d, Element, .abstract = true,
              .attributes = {{"friendlyName", "\"2D Placement\""}, {"nameForFriendlyNames", "\"2dPlacement\""}},
              .members = {{QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}, {"advanced", "True"}}}})
};
} // namespace kavel
