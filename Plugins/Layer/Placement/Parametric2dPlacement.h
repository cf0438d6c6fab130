#pragma once

#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Layer/Placement2d.h>

#include <qix/values/Real.h>

#include <glm/mat3x3.hpp>

namespace kavel
{
// The projective matrix of the canvas plane that pins the content point
// `anchor` to `position`, scales the content by `scale` and turns it by
// `angle` (radians) in a space whose x unit is stretched by the canvas's
// aspect ratio, so that turned content is not sheared on a non-square
// canvas. Without a turn, or without a usable aspect ratio (0 or not
// finite), the aspect steps are left out.
glm::mat3 makeParametric2dPlacementMatrix(const glm::vec2& anchor, const glm::vec2& position, float angle,
                                          const glm::vec2& scale, float aspectRatio);

// What a placement's matrix M is, read in the space whose x unit is stretched
// by the canvas's aspect ratio r: scaling(r, 1, 1) · M · translation(anchor)
// · scaling(1 / r, 1, 1) taken as a translation, then a turn (radians, in
// [-pi, pi]), then a scale along the content's axes; when the matrix
// mirrors, the scale is negated and `sign` is -1.
struct PlacementMatrixDecomposition
{
    glm::vec2 translation{0.0f};
    glm::vec2 size{0.0f};
    float sign = 1.0f;
    float angle = 0.0f;
};

// False, with the decomposition at rest (translation and size 0, no turn),
// when the matrix does not decompose: its last element or the determinant
// of its linear part is 0. A projective row is left aside.
bool decomposePlacementMatrix(const glm::mat4& matrix, const glm::vec2& anchor, float aspectRatio,
                              PlacementMatrixDecomposition& result);

// The aspect ratio of the placement's canvas, 1 when it is 0 or not finite.
float getUsablePlacementAspectRatio(const Placement2d& placement);

// The placement by an anchor, a position, a scale, a turn, a quarter-turn
// orientation and two flips; the default placement of layers.
class Parametric2dPlacement : public Placement2d
{
public:
    Parametric2dPlacement();

    Canvas2dPosition position{glm::vec2(0.5f)};
    Placement2dScaleOwnedPointer scale;
    qix::Angle rotation;
    Placement2dOrientation orientation;
    qix::Boolean horizontalFlip{false};
    qix::Boolean verticalFlip{false};

    // The turn a quarter-turn orientation adds, in radians.
    static float getOrientationAngle(int64_t orientation);

    void updateTransform(Transform2d& transform) override;
    qix::Class* getTransformClass() const override;
    // Sets the position, turn, flips and scale so that the placement
    // reproduces the matrix as far as it can; the orientation stays and is
    // accounted for in the turn. A matrix that does not decompose (its last
    // element or its linear part's determinant 0) leaves the content at
    // (0, 0), unturned, unflipped and of scale (0, 0).
    void setFromMatrix(const glm::mat4& matrix) override;
    // Takes over where the other placement puts the content, with the canvas
    // matrix applied after it; with `snap` the position goes onto whole pixels.
    void assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap) override;
    // A change inside the scale object counts as a change of the placement.
    uint64_t getChangeCount() const override;

    // The class object: the anchor is no longer an advanced member here.
    class Parametric2dPlacementClass;
    static qix::Class* createParametric2dPlacementClass();

    QIX_CLASS(Parametric2dPlacement, Placement2d,
              .members = {
                  {QIX_MEMBER(position), .attributes = {{"default", "{x=0.5, y=0.5}"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(scale), .attributes = {{"default", "=> 'ScaleFactorPlacement2dScale void"},
                                                     {"propagateChildrenChanges", "True"}}},
                  {QIX_MEMBER(rotation), .attributes = {{"oftenAnimated", "True"}}},
                  {QIX_MEMBER(orientation), .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(horizontalFlip), .attributes = {{"default", "False"}}},
                  {QIX_MEMBER(verticalFlip), .attributes = {{"default", "False"}}}})
};
} // namespace kavel
