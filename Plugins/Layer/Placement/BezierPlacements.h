#pragma once

#include <Plugins/Layer/Placement/Bezier2dTransform.kglsl.h>
#include <Plugins/Layer/Placement/BezierControlPoints.h>
#include <Plugins/Layer/Placement/BezierPatch2dTransform.kglsl.h>
#include <Plugins/Layer/Placement/PatchGridBased2dTransform.kglsl.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Type/Precision.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Integer.h>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include <cstdint>

namespace kavel
{
// The most cells a warp grid has along either axis: documents may store any
// precision, the grids are built from it held to 1 … maxPatchGridCells.
constexpr int maxPatchGridCells = 15;
// The largest row of the binomial triangle whose entries fit in 64 bits.
constexpr int maxBinomialRow = 67;

// C(n, k) from a triangle shared by the whole process, grown under a lock as
// rows are asked for; 0 for k outside 0 … n, for a negative n, or for a row
// beyond maxBinomialRow.
uint64_t binomialCoefficient(int n, int k);

// A warp of the unit square by a grid of W × H control points whose data
// the GPU reads from a float buffer, two floats (x, y) a point.
class PatchGridBased2dTransform : public Transform2d
{
public:
    qix::PositiveInteger numHorizontalControlPoints;
    qix::PositiveInteger numVerticalControlPoints;
    qix::Float32Buffer controlPoints;

    // (W, H) as stored; (0, 0) when either count is below 1 or above the
    // largest grid (maxPatchGridCells + 1 points), which no placement fills.
    glm::ivec2 getGridSize() const;

    QIX_CLASS(PatchGridBased2dTransform, Transform2d, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::LayerPlacement_PatchGridBased2dTransform},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Placement/PatchGridBased2dTransform\""}},
              .members = {{QIX_MEMBER(numHorizontalControlPoints)},
                          {QIX_MEMBER(numVerticalControlPoints)},
                          {QIX_MEMBER(controlPoints)}})
};

// One Bezier surface of degree (W − 1, H − 1) over the whole unit square;
// `controlPoints` holds the W · H points row by row.
class Bezier2dTransform : public PatchGridBased2dTransform
{
public:
    qix::UInt32Buffer horizontalBinomialCoefficients;
    qix::UInt32Buffer verticalBinomialCoefficients;

    // The sum the shader computes, in single precision; false when the
    // buffers do not hold what W and H ask for. (0, 0) for an empty grid.
    bool transformPosition(const glm::vec2& p, glm::vec2& q) const override;

    QIX_CLASS(Bezier2dTransform, PatchGridBased2dTransform,
              .attributes = {{"shaderSourceCode", shadersource::LayerPlacement_Bezier2dTransform},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Placement/Bezier2dTransform\""}},
              .members = {{QIX_MEMBER(horizontalBinomialCoefficients)}, {QIX_MEMBER(verticalBinomialCoefficients)}})
};

// A bicubic Bezier patch per cell of the grid; `controlPoints` holds the 16
// points of each patch, patches row by row.
class BezierPatch2dTransform : public PatchGridBased2dTransform
{
public:
    // The patch of the cell under p, the cell and the position inside it
    // held to the grid: outside the unit square the edge patches' edges.
    // False when the buffer does not hold (W − 1)(H − 1) patches.
    bool transformPosition(const glm::vec2& p, glm::vec2& q) const override;
    // The same patch at t inside it, t not held to [0, 1]: what the shader
    // computes, which carries the edge patches on outside the unit square.
    bool evaluatePatch(const glm::ivec2& cell, const glm::vec2& t, glm::vec2& q) const;

    QIX_CLASS(BezierPatch2dTransform, PatchGridBased2dTransform,
              .attributes = {{"shaderSourceCode", shadersource::LayerPlacement_BezierPatch2dTransform},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Placement/BezierPatch2dTransform\""}})
};

// The common ground of the placements that warp the content by a grid of
// control points of class P filling a transform of class T. The grid has
// precision.x + 1 columns and precision.y + 1 rows; it is rebuilt at the
// next update when the precision changes, by sampling the warp shown.
template <class P, class T>
class PatchGridBased2dPlacement : public Placement2d
{
public:
    using ControlPoint = P;
    using Transform = T;

    Precision2d precision{3, 3};
    Grid2dVector<P> controlPoints;

    // (W, H): the precision plus one, each count held to 2 … maxPatchGridCells + 1.
    glm::ivec2 getGridSize() const;

    // A new point (i, j) of a grid of W × H, on the warp of the transform
    // when there is one, else on the identity.
    virtual void initializeControlPoint(P& point, const glm::ivec2& cell, const glm::ivec2& size,
                                        const T* transform) = 0;
    // Point (i, j) of a grid of W × H on the projective map h.
    virtual void setControlPointFromMatrix(P& point, const glm::ivec2& cell, const glm::ivec2& size,
                                           const glm::mat3& h) = 0;
    // The source point mapped by the canvas matrix, with `snap` onto whole pixels.
    virtual void assignControlPoint(P& destination, const P& source, const glm::mat3& canvasMatrix, bool snap) = 0;

    // Builds W × H new points unless the grid already has them: a grid of
    // the right count and no stored size (just loaded) is kept.
    void resizeControlPointGrid(const T* transform);

    void setFromMatrix(const glm::mat4& matrix) override;
    // Another placement of the same class gives its precision and points;
    // any other gives its matrix, which the grid samples.
    void assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap) override;
    qix::Class* getTransformClass() const override { return T::getStaticClass(); }
    // A change of any control point counts.
    uint64_t getChangeCount() const override;
    void copyTo(qix::Object& target) const override;
    bool load(qix::ObjectImporter& importer) override;

protected:
    // The transform when its control data is filled, so that a rebuilt grid
    // samples the warp shown; none otherwise.
    static const T* shownWarp(const T& transform)
    {
        return transform.controlPoints.getNumElements() > 0 ? &transform : nullptr;
    }
    // Makes every element a P, W · H of them, and stores (W, H) as the grid's size.
    void resizeToPoints(int count);
    void storeGridSize();
};

// The content warped by one Bezier surface through a grid of positions.
// The anchor plays no part and is hidden.
class Bezier2dPlacement : public PatchGridBased2dPlacement<Canvas2dPosition, Bezier2dTransform>
{
public:
    void updateTransform(Transform2d& transform) override;
    void initializeControlPoint(Canvas2dPosition& point, const glm::ivec2& cell, const glm::ivec2& size,
                                const Bezier2dTransform* transform) override;
    void setControlPointFromMatrix(Canvas2dPosition& point, const glm::ivec2& cell, const glm::ivec2& size,
                                   const glm::mat3& h) override;
    void assignControlPoint(Canvas2dPosition& destination, const Canvas2dPosition& source,
                            const glm::mat3& canvasMatrix, bool snap) override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(Bezier2dPlacement, Placement2d,
              .members = {{.name = "precision",
                           .member = static_cast<Precision2d Bezier2dPlacement::*>(&Bezier2dPlacement::precision),
                           .attributes = {{"default", "{x=3, y=3}"}, {"maximum", "15"}}},
                          {.name = "controlPoints",
                           .member = static_cast<Grid2dVector<Canvas2dPosition> Bezier2dPlacement::*>(
                               &Bezier2dPlacement::controlPoints),
                           .attributes = {{"oftenAnimated", "True"}}}})
};

// The content warped by a grid of bicubic patches, one per cell, whose inner
// control points are the tangents of the corner points.
class BezierPatch2dPlacement : public PatchGridBased2dPlacement<PointWithTangents2d, BezierPatch2dTransform>
{
public:
    void updateTransform(Transform2d& transform) override;
    void initializeControlPoint(PointWithTangents2d& point, const glm::ivec2& cell, const glm::ivec2& size,
                                const BezierPatch2dTransform* transform) override;
    void setControlPointFromMatrix(PointWithTangents2d& point, const glm::ivec2& cell, const glm::ivec2& size,
                                   const glm::mat3& h) override;
    void assignControlPoint(PointWithTangents2d& destination, const PointWithTangents2d& source,
                            const glm::mat3& canvasMatrix, bool snap) override;

    QIX_CLASS(BezierPatch2dPlacement, Placement2d,
              .members = {
                  {.name = "precision",
                   .member = static_cast<Precision2d BezierPatch2dPlacement::*>(&BezierPatch2dPlacement::precision),
                   .attributes = {{"default", "{x=3, y=3}"}, {"minimum", "1"}, {"maximum", "15"}}},
                  {.name = "controlPoints",
                   .member = static_cast<Grid2dVector<PointWithTangents2d> BezierPatch2dPlacement::*>(
                       &BezierPatch2dPlacement::controlPoints),
                   .attributes = {{"oftenAnimated", "True"}}}})
};
} // namespace kavel
