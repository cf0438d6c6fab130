#pragma once

#include <Plugins/Layer/Placement/DeclaredPlacement2d.h>

namespace kavel
{
// Fits the content into the canvas.
class Fit2dPlacement : public DeclaredPlacement2d
{
public:
    QIX_CLASS(Fit2dPlacement, Placement2d)
};

// Places the content's corners on four canvas points.
class Quadrilateral2dPlacement : public DeclaredPlacement2d
{
public:
    QIX_CLASS(Quadrilateral2dPlacement, Placement2d, .abstract = true)
};

// A quadrilateral placement by the homography of the four corners.
class Perspective2dPlacement : public Quadrilateral2dPlacement
{
public:
    QIX_CLASS(Perspective2dPlacement, Quadrilateral2dPlacement)
};

// A quadrilateral placement by bilinear interpolation of the four corners.
class Bilinear2dPlacement : public Quadrilateral2dPlacement
{
public:
    QIX_CLASS(Bilinear2dPlacement, Quadrilateral2dPlacement)
};
} // namespace kavel
