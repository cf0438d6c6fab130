#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/VectorMath.h>

namespace kavel
{
std::array<glm::vec2, 4> mapUnitSquareCorners(const glm::mat3& h)
{
    return {applyHomography(h, {0.0f, 0.0f}), applyHomography(h, {1.0f, 0.0f}), applyHomography(h, {1.0f, 1.0f}),
            applyHomography(h, {0.0f, 1.0f})};
}

std::array<glm::vec2, 4> getPlacedCorners(Placement2d& placement)
{
    if (const auto* quadrilateral = qix::Object::castTo<Quadrilateral2dPlacement>(&placement))
        return quadrilateral->position.getCorners();
    return mapUnitSquareCorners(mat4ToXYHomography(placement.getMatrix()));
}

// --- Fit2dPlacement ------------------------------------------------------------------------------------

void Fit2dPlacement::updateTransform(Transform2d& transform)
{
    if (auto* homogeneous = castTo<Homogeneous2dTransform>(&transform))
        homogeneous->matrix.setMatrix(glm::mat3(1.0f));
}

qix::Class* Fit2dPlacement::getTransformClass() const
{
    return Homogeneous2dTransform::getStaticClass();
}

// --- Quadrilateral2dPlacement --------------------------------------------------------------------------

void Quadrilateral2dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    const auto corners = mapUnitSquareCorners(mat4ToXYHomography(matrix));
    position.setCorners(corners[0], corners[1], corners[2], corners[3]);
}

void Quadrilateral2dPlacement::assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap)
{
    auto corners = getPlacedCorners(other);
    for (glm::vec2& corner : corners)
    {
        corner = applyHomography(canvasMatrix, corner);
        if (snap)
            corner = snapToPixels(corner);
    }
    position.setCorners(corners[0], corners[1], corners[2], corners[3]);
}

juce::String Quadrilateral2dPlacement::toString() const
{
    return position.a.toString() + ", " + position.b.toString() + ", " + position.c.toString() + ", "
           + position.d.toString();
}

bool Quadrilateral2dPlacement::isVariableVisible(const qix::Object* variable) const
{
    return variable != &anchor && Placement2d::isVariableVisible(variable);
}

// --- Perspective2dPlacement ----------------------------------------------------------------------------

void Perspective2dPlacement::updateTransform(Transform2d& transform)
{
    auto* homogeneous = castTo<Homogeneous2dTransform>(&transform);
    if (homogeneous == nullptr)
        return;
    const auto corners = position.getCorners();
    homogeneous->matrix.setMatrix(estimateHomography(corners[0], corners[1], corners[2], corners[3]));
}

qix::Class* Perspective2dPlacement::getTransformClass() const
{
    return Homogeneous2dTransform::getStaticClass();
}

// --- Bilinear2dPlacement -------------------------------------------------------------------------------

void Bilinear2dPlacement::updateTransform(Transform2d& transform)
{
    // The matrix cached from the transform is the homography fitted through
    // the images of the corners.
    if (auto* bilinear = castTo<Bilerp2dTransform>(&transform))
    {
        const auto corners = position.getCorners();
        bilinear->setCorners(corners[0], corners[1], corners[2], corners[3]);
    }
}

qix::Class* Bilinear2dPlacement::getTransformClass() const
{
    return Bilerp2dTransform::getStaticClass();
}
} // namespace kavel
