#pragma once

#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Type/Quadrilateral.h>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include <array>

namespace kavel
{
// The images of the unit square's corners (0, 0), (1, 0), (1, 1), (0, 1)
// through a projective matrix of the canvas plane.
std::array<glm::vec2, 4> mapUnitSquareCorners(const glm::mat3& h);

// Where another placement puts the content's corners: its own corners for a
// quadrilateral placement, else the images of the unit square's corners
// through its matrix.
std::array<glm::vec2, 4> getPlacedCorners(Placement2d& placement);

// Stretches the content over the whole canvas, whatever the aspect ratios.
class Fit2dPlacement : public Placement2d
{
public:
    void updateTransform(Transform2d& transform) override;
    qix::Class* getTransformClass() const override;
    // Nothing to take over: the content always fills the canvas.
    void setFromMatrix(const glm::mat4& /*matrix*/) override {}
    void assignFromPlacement(Placement2d& /*other*/, const glm::mat3& /*canvasMatrix*/, bool /*snap*/) override {}

    QIX_CLASS(Fit2dPlacement, Placement2d)
};

// Pins the content's corners (0, 0), (1, 0), (1, 1), (0, 1) to the corners
// a, b, c, d of `position`; the anchor plays no part and is hidden.
class Quadrilateral2dPlacement : public Placement2d
{
public:
    Quadrilateral position;

    // The corners go to the images of the unit square's corners.
    void setFromMatrix(const glm::mat4& matrix) override;
    // The other placement's corners (see getPlacedCorners), mapped by the
    // canvas matrix, with `snap` onto whole pixels of this canvas.
    void assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap) override;
    juce::String toString() const override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(Quadrilateral2dPlacement, Placement2d, .abstract = true,
              .members = {{QIX_MEMBER(position), .attributes = {{"oftenAnimated", "True"}}}})
};

// Maps the content onto the quadrilateral by the homography of its corners:
// a flat picture seen in perspective.
class Perspective2dPlacement : public Quadrilateral2dPlacement
{
public:
    void updateTransform(Transform2d& transform) override;
    qix::Class* getTransformClass() const override;

    QIX_CLASS(Perspective2dPlacement, Quadrilateral2dPlacement)
};

// Maps the content onto the quadrilateral by bilinear interpolation of its
// corners; its matrix is the homography the perspective placement has for
// the same corners.
class Bilinear2dPlacement : public Quadrilateral2dPlacement
{
public:
    void updateTransform(Transform2d& transform) override;
    qix::Class* getTransformClass() const override;

    QIX_CLASS(Bilinear2dPlacement, Quadrilateral2dPlacement)
};
} // namespace kavel
