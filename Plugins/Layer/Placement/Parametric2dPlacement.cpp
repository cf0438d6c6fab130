#include <Plugins/Layer/Placement/Parametric2dPlacement.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ExecutionContext.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace kavel
{
namespace
{
constexpr float halfPi = 1.57079632679489661923f;
constexpr float pi = 3.14159265358979323846f;

bool isUsableAspectRatio(float ratio)
{
    return ratio != 0.0f && std::isfinite(ratio);
}

} // namespace

bool decomposePlacementMatrix(const glm::mat4& matrix, const glm::vec2& anchor, float aspectRatio,
                              PlacementMatrixDecomposition& result)
{
    result = {};
    const float r = aspectRatio;
    const glm::mat4 identity(1.0f);
    const glm::mat4 m = glm::scale(identity, glm::vec3(r, 1.0f, 1.0f)) * matrix
                        * glm::translate(identity, glm::vec3(anchor, 0.0f))
                        * glm::scale(identity, glm::vec3(1.0f / r, 1.0f, 1.0f));
    const double w = m[3][3];
    if (w == 0.0)
        return false;
    const glm::dvec2 first(m[0][0] / w, m[0][1] / w);
    const glm::dvec2 second(m[1][0] / w, m[1][1] / w);
    const double determinant = first.x * second.y - first.y * second.x;
    if (determinant == 0.0)
        return false;
    const double firstLength = std::sqrt(first.x * first.x + first.y * first.y);
    const glm::dvec2 axis = first / firstLength;
    const glm::dvec2 across = second - (second.x * axis.x + second.y * axis.y) * axis;
    const double sign = determinant < 0.0 ? -1.0 : 1.0;
    result.translation = glm::vec2(static_cast<float>(m[3][0] / w), static_cast<float>(m[3][1] / w));
    result.size = glm::vec2(static_cast<float>(sign * firstLength),
                            static_cast<float>(sign * std::sqrt(across.x * across.x + across.y * across.y)));
    result.sign = static_cast<float>(sign);
    result.angle = static_cast<float>(std::atan2(sign * axis.y, sign * axis.x));
    return true;
}

glm::mat3 makeParametric2dPlacementMatrix(const glm::vec2& anchor, const glm::vec2& position, float angle,
                                          const glm::vec2& scale, float aspectRatio)
{
    const glm::mat4 identity(1.0f);
    glm::mat4 m = glm::translate(identity, glm::vec3(position, 0.0f));
    // A NaN angle counts as a turn.
    if (!(angle == 0.0f) && isUsableAspectRatio(aspectRatio))
    {
        m = glm::scale(m, glm::vec3(1.0f / aspectRatio, 1.0f, 1.0f));
        m = glm::rotate(m, angle, glm::vec3(0.0f, 0.0f, 1.0f));
        m = glm::scale(m, glm::vec3(aspectRatio, 1.0f, 1.0f));
    }
    else if (!(angle == 0.0f))
        m = glm::rotate(m, angle, glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::scale(m, glm::vec3(scale, 1.0f));
    m = glm::translate(m, glm::vec3(-anchor, 0.0f));
    return mat4ToXYHomography(m);
}

class Parametric2dPlacement::Parametric2dPlacementClass : public qix::DeclaredClass<Parametric2dPlacement>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        setVariableAttribute("anchor", "advanced", parseDeclarationLiteral(context, "False", "advanced", "anchor"));
    }
};

qix::Class* Parametric2dPlacement::createParametric2dPlacementClass()
{
    return new Parametric2dPlacementClass();
}

Parametric2dPlacement::Parametric2dPlacement()
{
    scale.set(new ScaleFactorPlacement2dScale(), false);
}

float Parametric2dPlacement::getOrientationAngle(int64_t value)
{
    switch (value)
    {
        case Placement2dOrientation::rotated90Cw: return halfPi;
        case Placement2dOrientation::rotated180: return pi;
        case Placement2dOrientation::rotated90Ccw: return -halfPi;
        default: return 0.0f;
    }
}

float getUsablePlacementAspectRatio(const Placement2d& placement)
{
    const float ratio = CanvasProvider::findCanvas(&placement).getAspectRatio();
    return isUsableAspectRatio(ratio) ? ratio : 1.0f;
}

void Parametric2dPlacement::updateTransform(Transform2d& transform)
{
    auto* homogeneous = castTo<Homogeneous2dTransform>(&transform);
    if (homogeneous == nullptr)
        return;
    const float aspectRatio = CanvasProvider::findCanvas(this).getAspectRatio();
    glm::vec2 s = scale.get() != nullptr ? scale.get()->getScale() : glm::vec2(0.0f);
    if (horizontalFlip.getValue())
        s.x = -s.x;
    if (verticalFlip.getValue())
        s.y = -s.y;
    const float angle = static_cast<float>(rotation.getValue()) + getOrientationAngle(orientation.getValue());
    homogeneous->matrix.setMatrix(
        makeParametric2dPlacementMatrix(anchor.getPoint(), position.getPoint(), angle, s, aspectRatio));
}

qix::Class* Parametric2dPlacement::getTransformClass() const
{
    return Homogeneous2dTransform::getStaticClass();
}

void Parametric2dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    const float r = getUsablePlacementAspectRatio(*this);
    PlacementMatrixDecomposition d;
    decomposePlacementMatrix(matrix, anchor.getPoint(), r, d);

    float angle = d.angle;
    if (d.angle >= halfPi)
    {
        horizontalFlip.setValue(true, true);
        verticalFlip.setValue(d.sign >= 0.0f, true);
        angle = d.angle - pi;
    }
    else
    {
        horizontalFlip.setValue(false, true);
        verticalFlip.setValue(d.sign < 0.0f, true);
    }
    position.setPoint({d.translation.x / r, d.translation.y}, true);
    if (scale.get() != nullptr)
        scale.get()->setScale(d.size);
    // The orientation's turn stays where it is; the rest of the turn goes
    // into the rotation.
    rotation.setValue(qix::Angle::wrapToPi(angle - getOrientationAngle(orientation.getValue())), true);
}

void Parametric2dPlacement::assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap)
{
    setFromMatrix(xyHomographyToMat4(canvasMatrix) * other.getMatrix());
    if (snap)
        position.setPoint(snapToPixels(position.getPoint()), true);
}

uint64_t Parametric2dPlacement::getChangeCount() const
{
    const Placement2dScale* scaleObject = scale.get();
    return Placement2d::getChangeCount() + (scaleObject != nullptr ? scaleObject->getNumChanges() : 0);
}
} // namespace kavel
