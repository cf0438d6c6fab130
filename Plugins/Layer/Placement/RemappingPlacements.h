#pragma once

#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>

#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Type/BuiltinHelpersRenderer.h>
#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/core/View.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/Trigger.h>

#include <glm/mat3x3.hpp>

namespace kavel
{
// Shows the content at a perspective placement interpolated, corner by
// corner, between two key placements by `currentPosition`: at the key
// positions it is drawn as by the keys, outside them it extrapolates. With
// both keys at one position the content is drawn as by `placement1`.
class PerspectiveInterpolation2dPlacement : public Placement2d, public qix::View
{
public:
    PerspectiveInterpolation2dPlacement();
    ~PerspectiveInterpolation2dPlacement() override;

    qix::Percentage position1;
    Perspective2dPlacement placement1;
    qix::Percentage position2{1.0};
    Perspective2dPlacement placement2;
    qix::Percentage currentPosition{0.5};
    // Written by the update: where the content is shown now.
    Perspective2dPlacement currentPlacement;

    // Where between the keys `currentPosition` lies: 0 at `position1`, 1 at
    // `position2`; 0 when the keys do not tell positions apart.
    float getInterpolationFactor() const;

    void updateTransform(Transform2d& transform) override;
    qix::Class* getTransformClass() const override;
    // Both keys take the corners, and with them every interpolated placement.
    void setFromMatrix(const glm::mat4& matrix) override;

    // A change inside a key placement makes the placement out of date.
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

    QIX_CLASS(PerspectiveInterpolation2dPlacement, Placement2d,
              .members = {{QIX_MEMBER(position1)},
                          {QIX_MEMBER(placement1)},
                          {QIX_MEMBER(position2), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(placement2)},
                          {QIX_MEMBER(currentPosition), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(currentPlacement), .readOnly = true}})
};

// Warps the whole canvas by the projective transform that carries the
// `input` quadrilateral onto the `output` one; switched off, the content
// fills the canvas. `resetInput` puts `input` back on the unit square's
// corners and `resetOutput` copies `input` into `output`, whether fired
// alone or met while the placement is assigned or loaded.
class PerspectiveRemapping2dPlacement : public Placement2d
{
public:
    qix::Boolean enable{true};
    qix::Trigger resetInput;
    Quadrilateral input;
    qix::Trigger resetOutput;
    Quadrilateral output;

    // The remapping, fitted again only after `input`, `output` or `enable`
    // changed.
    const glm::mat3& getRemappingMatrix();
    // How often the fit has run.
    int getNumberOfFits() const noexcept { return fits; }

    void updateTransform(Transform2d& transform) override;
    qix::Class* getTransformClass() const override;
    // `output` takes the images of the unit square's corners and `input` the
    // unit square's corners, so that the remapping is the matrix.
    void setFromMatrix(const glm::mat4& matrix) override;
    // From another remapping placement: its output corners mapped by the
    // canvas matrix (with `snap` onto whole pixels) and its input. From
    // another kind: `input` the unit square's corners, `output` where that
    // placement puts the content's corners, mapped the same way.
    void assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isVariableVisible(const qix::Object* variable) const override;
    bool isTransactionUnit() const override { return true; }

    // The edges and diagonals of `output`, of `input` while switched off.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    QIX_CLASS(PerspectiveRemapping2dPlacement, Placement2d,
              .members = {{QIX_MEMBER(enable), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(resetInput)},
                          {QIX_MEMBER(input)},
                          {QIX_MEMBER(resetOutput)},
                          {QIX_MEMBER(output)}})

private:
    glm::mat3 remapping{1.0f};
    bool remappingOutOfDate = false;
    int fits = 0;
};

// Places the content's anchor at an offset from the canvas origin given by
// an angle (radians) and a distance in units of the canvas's shorter side,
// scaled about the anchor and never turned.
class PolarCoordinates2dPlacement : public Placement2d
{
public:
    PolarCoordinates2dPlacement();

    qix::Angle angle;
    qix::PositiveReal distance;
    Size2d scale;

    // The offset of the anchor, canvas-relative, on a canvas of the ratio.
    glm::vec2 getOffset(float aspectRatio) const;

    void updateTransform(Transform2d& transform) override;
    qix::Class* getTransformClass() const override;
    // Takes the offset, measured back in units of the shorter side, and the
    // scale; a turn or a mirror in the matrix is not represented.
    void setFromMatrix(const glm::mat4& matrix) override;

    QIX_CLASS(PolarCoordinates2dPlacement, Placement2d, .attributes = {{"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(angle)},
                          {QIX_MEMBER(distance)},
                          {QIX_MEMBER(scale), .type = "Size2d(Percentage)",
                           .attributes = {{"default", "{width = 1.0, height = 1.0}"}, {"advanced", "True"}}}})
};
} // namespace kavel
