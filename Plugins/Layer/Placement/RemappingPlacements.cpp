#include <Plugins/Layer/Placement/RemappingPlacements.h>

#include <Plugins/Layer/Placement/Parametric2dPlacement.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ScopedAssignment.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace kavel
{
namespace
{
void setCorners(Quadrilateral& quadrilateral, const std::array<glm::vec2, 4>& corners)
{
    quadrilateral.setCorners(corners[0], corners[1], corners[2], corners[3]);
}
} // namespace

// --- PerspectiveInterpolation2dPlacement ---------------------------------------------------------------

PerspectiveInterpolation2dPlacement::PerspectiveInterpolation2dPlacement()
{
    observe(&placement1);
    observe(&placement2);
}

PerspectiveInterpolation2dPlacement::~PerspectiveInterpolation2dPlacement()
{
    // Before the key placements go, while this view is whole.
    unobserveAll();
}

float PerspectiveInterpolation2dPlacement::getInterpolationFactor() const
{
    const double span = position2.getValue() - position1.getValue();
    const double t = (currentPosition.getValue() - position1.getValue()) / span;
    // Keys at one position, or positions that are not numbers, tell nothing
    // apart: the first key shows.
    if (span == 0.0 || !std::isfinite(t))
        return 0.0f;
    return static_cast<float>(t);
}

void PerspectiveInterpolation2dPlacement::updateTransform(Transform2d& transform)
{
    const auto first = placement1.position.getCorners();
    const auto second = placement2.position.getCorners();
    const float t = getInterpolationFactor();
    std::array<glm::vec2, 4> corners;
    for (size_t i = 0; i < corners.size(); ++i)
        corners[i] = (second[i] - first[i]) * t + first[i];
    // Read-only: writing it does not make the placement out of date again.
    setCorners(currentPlacement.position, corners);
    if (auto* homogeneous = castTo<Homogeneous2dTransform>(&transform))
    {
        const auto shown = currentPlacement.position.getCorners();
        homogeneous->matrix.setMatrix(estimateHomography(shown[0], shown[1], shown[2], shown[3]));
    }
}

qix::Class* PerspectiveInterpolation2dPlacement::getTransformClass() const
{
    return Homogeneous2dTransform::getStaticClass();
}

void PerspectiveInterpolation2dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    placement1.setFromMatrix(matrix);
    placement2.setFromMatrix(matrix);
}

void PerspectiveInterpolation2dPlacement::objectChanged(qix::Object* observed, qix::Object* /*origin*/)
{
    if (observed == &placement1 || observed == &placement2)
        markDirty();
}

// --- PerspectiveRemapping2dPlacement -------------------------------------------------------------------

const glm::mat3& PerspectiveRemapping2dPlacement::getRemappingMatrix()
{
    if (!remappingOutOfDate)
        return remapping;
    remappingOutOfDate = false;
    if (!enable.getValue())
    {
        remapping = glm::mat3(1.0f);
        return remapping;
    }
    const auto from = input.getCorners();
    const auto to = output.getCorners();
    std::vector<HomographyCorrespondence> pairs;
    pairs.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i)
        pairs.push_back({from[i], to[i]});
    float residual = 0.0f;
    fitHomography(pairs, remapping, residual);
    ++fits;
    return remapping;
}

void PerspectiveRemapping2dPlacement::updateTransform(Transform2d& transform)
{
    if (auto* homogeneous = castTo<Homogeneous2dTransform>(&transform))
        homogeneous->matrix.setMatrix(getRemappingMatrix());
}

qix::Class* PerspectiveRemapping2dPlacement::getTransformClass() const
{
    return Homogeneous2dTransform::getStaticClass();
}

void PerspectiveRemapping2dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    setCorners(output, mapUnitSquareCorners(mat4ToXYHomography(matrix)));
    input.resetCorners();
}

void PerspectiveRemapping2dPlacement::assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap)
{
    auto* remappingOther = castTo<PerspectiveRemapping2dPlacement>(&other);
    auto corners = remappingOther != nullptr ? remappingOther->output.getCorners() : getPlacedCorners(other);
    for (glm::vec2& corner : corners)
    {
        corner = applyHomography(canvasMatrix, corner);
        if (snap)
            corner = snapToPixels(corner);
    }
    if (remappingOther == nullptr)
        input.resetCorners();
    else if (remappingOther != this)
        setCorners(input, remappingOther->input.getCorners());
    setCorners(output, corners);
}

void PerspectiveRemapping2dPlacement::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &input || variable == &output || variable == &enable)
        remappingOutOfDate = true;
    // The triggers act whether met in an assignment or load of the placement
    // or fired alone; alone, the reset's writes go as one change of the
    // placement.
    if (variable == &resetOutput || variable == &resetInput)
    {
        const qix::ScopedAssignment batch(*this);
        if (variable == &resetOutput)
            setCorners(output, input.getCorners());
        else
            input.resetCorners();
    }
    Placement2d::variableChanged(variable, origin);
}

bool PerspectiveRemapping2dPlacement::isVariableVisible(const qix::Object* variable) const
{
    return variable != &anchor && Placement2d::isVariableVisible(variable);
}

void PerspectiveRemapping2dPlacement::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    drawHelper(renderer, selected, [&] {
        const auto q = (enable.getValue() ? output : input).getCorners();
        const auto line = [&](size_t from, size_t to) {
            renderer.drawLine(glm::vec3(q[from], 0.0f), glm::vec3(q[to], 0.0f));
        };
        // The edges b-a, c-b, d-c, a-d, then the diagonals c-a and b-d.
        line(1, 0);
        line(2, 1);
        line(3, 2);
        line(0, 3);
        line(2, 0);
        line(1, 3);
    });
}

// --- PolarCoordinates2dPlacement -----------------------------------------------------------------------

PolarCoordinates2dPlacement::PolarCoordinates2dPlacement()
{
    if (qix::Class* sizeClass = qix::findClass("Size2d(Percentage)"))
        scale.setClass(sizeClass);
    scale.setSize(1.0, 1.0, false);
}

glm::vec2 PolarCoordinates2dPlacement::getOffset(float aspectRatio) const
{
    const double length = distance.getValue();
    glm::vec2 offset(static_cast<float>(std::cos(angle.getValue()) * length),
                     static_cast<float>(std::sin(angle.getValue()) * length));
    // From units of the shorter side to canvas fractions.
    if (aspectRatio > 1.0f)
        offset.x /= aspectRatio;
    else
        offset.y *= aspectRatio;
    return offset;
}

void PolarCoordinates2dPlacement::updateTransform(Transform2d& transform)
{
    auto* homogeneous = castTo<Homogeneous2dTransform>(&transform);
    if (homogeneous == nullptr)
        return;
    const glm::vec2 offset = getOffset(CanvasProvider::findCanvas(this).getAspectRatio());
    const glm::mat4 identity(1.0f);
    glm::mat4 m = glm::translate(identity, glm::vec3(offset, 0.0f));
    m = glm::scale(
        m, glm::vec3(static_cast<float>(scale.getWidthValue()), static_cast<float>(scale.getHeightValue()), 1.0f));
    m = glm::translate(m, glm::vec3(-anchor.getPoint(), 0.0f));
    homogeneous->matrix.setMatrix(mat4ToXYHomography(m));
}

qix::Class* PolarCoordinates2dPlacement::getTransformClass() const
{
    return Homogeneous2dTransform::getStaticClass();
}

void PolarCoordinates2dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    const float r = getUsablePlacementAspectRatio(*this);
    PlacementMatrixDecomposition d;
    decomposePlacementMatrix(matrix, anchor.getPoint(), r, d);
    float x = d.translation.x / r;
    float y = d.translation.y;
    // Back from canvas fractions to units of the shorter side, as the
    // offset is measured.
    if (r > 1.0f)
        x *= r;
    else
        y /= r;
    distance.setValue(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y), true);
    angle.setValue(std::atan2(y, x), true);
    scale.setSize(d.size.x, d.size.y, true);
}
} // namespace kavel
