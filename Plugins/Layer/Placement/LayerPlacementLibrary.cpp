#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>

#include <Plugins/Layer/Placement/BezierPlacements.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>
#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>
#include <Plugins/Layer/Placement/RemappingPlacements.h>

namespace kavel
{
// The grid's generator comes right after the grid class.
LayerPlacementLibrary::LayerPlacementLibrary()
{
    declare<ObjectGrid2dVector>();
    declare<Canvas2dTangent>();
    declare<PointWithTangents2d>();
    declare<PatchGridBased2dTransform>();
    declare<Fit2dPlacement>();
    declare<Quadrilateral2dPlacement>();
    declare<Perspective2dPlacement>();
    declare<Bilinear2dPlacement>();
    declare<Bezier2dTransform>();
    declare<Bezier2dPlacement>();
    declare<Placement2dScale>();
    declare<SizePlacement2dScale>();
    declare<ScaleFactorPlacement2dScale>();
    declare<Placement2dScaleOwnedPointer>();
    declareClass(Parametric2dPlacement::getClassExpression(),
                 Parametric2dPlacement::createParametric2dPlacementClass());
    declare<PerspectiveInterpolation2dPlacement>();
    declare<PerspectiveRemapping2dPlacement>();
    declare<PolarCoordinates2dPlacement>();
    declare<BezierPatch2dTransform>();
    declare<BezierPatch2dPlacement>();
}

LayerPlacementLibrary::~LayerPlacementLibrary()
{
    // Last declared, first undeclared: the classes, the grid's generator,
    // then the grid class.
    removeEverything();
}

qix::Library* createLayerPlacementLibrary()
{
    return new LayerPlacementLibrary();
}
} // namespace kavel
