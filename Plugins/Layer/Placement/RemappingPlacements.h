#pragma once

#include <Plugins/Layer/Placement/DeclaredPlacement2d.h>

namespace kavel
{
// Interpolates between two perspective placements.
class PerspectiveInterpolation2dPlacement : public DeclaredPlacement2d
{
public:
    QIX_CLASS(PerspectiveInterpolation2dPlacement, Placement2d)
};

// Maps one quadrilateral of the content onto another of the canvas.
class PerspectiveRemapping2dPlacement : public DeclaredPlacement2d
{
public:
    QIX_CLASS(PerspectiveRemapping2dPlacement, Placement2d)
};

// Wraps the content around a centre in polar coordinates.
class PolarCoordinates2dPlacement : public DeclaredPlacement2d
{
public:
    QIX_CLASS(PolarCoordinates2dPlacement, Placement2d, .attributes = {{"creatableInteractively", "False"}})
};
} // namespace kavel
