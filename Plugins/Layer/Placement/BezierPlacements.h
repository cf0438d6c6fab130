#pragma once

#include <Plugins/Layer/Placement/DeclaredPlacement2d.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <qix/containers/ObjectOwnedVector.h>

namespace kavel
{
// A two-dimensional grid of objects, held row by row; "Grid2dVector(X)" is
// the grid of X.
class ObjectGrid2dVector : public qix::ObjectOwnedVector
{
public:
    QIX_CLASS(ObjectGrid2dVector, ObjectOwnedVector,
              .templates = {{.name = "Grid2dVector", .parameters = {{"target", "Object"}}}})
};

// A tangent at a control point of a curve or a patch.
class Canvas2dTangent : public qix::Object
{
public:
    QIX_CLASS(Canvas2dTangent, Object)
};

// A control point with its tangents.
class PointWithTangents2d : public Canvas2dPosition
{
public:
    QIX_CLASS(PointWithTangents2d, Canvas2dPosition, .attributes = {{"friendlyName", "\"2D Point with tangents\""}})
};

// A warp of the canvas plane by a grid of patches.
class PatchGridBased2dTransform : public Transform2d
{
public:
    QIX_CLASS(PatchGridBased2dTransform, Transform2d, .abstract = true)
};

// A warp by Bezier curves along the content's sides.
class Bezier2dTransform : public PatchGridBased2dTransform
{
public:
    QIX_CLASS(Bezier2dTransform, PatchGridBased2dTransform)
};

class Bezier2dPlacement : public DeclaredPlacement2d
{
public:
    QIX_CLASS(Bezier2dPlacement, Placement2d)
};

// A warp by a grid of Bezier patches.
class BezierPatch2dTransform : public PatchGridBased2dTransform
{
public:
    QIX_CLASS(BezierPatch2dTransform, PatchGridBased2dTransform)
};

class BezierPatch2dPlacement : public DeclaredPlacement2d
{
public:
    QIX_CLASS(BezierPatch2dPlacement, Placement2d)
};
} // namespace kavel
