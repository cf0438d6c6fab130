#include <KavelSDK/Calibration/CalibrationStageElement.h>

#include <KavelSDK/Calibration/PlacementsState.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Type/VectorMath.h>

namespace kavel
{
namespace
{
constexpr float helperPointSize = 7.0f;
} // namespace

PointCalibrationElement::PointCalibrationElement(const glm::vec3& point)
{
    position.setVector(point, false);
}

PointCalibrationElement::PointCalibrationElement(const glm::vec3& point, const juce::String& name)
    : PointCalibrationElement(point)
{
    label.setValue(name, false);
}

glm::mat4 PointCalibrationElement::getParentWorldMatrix() const
{
    const StageElement* parent = findParentStageElement();
    return parent != nullptr ? parent->worldMatrix.getMatrix() : glm::mat4(1.0f);
}

glm::vec3 PointCalibrationElement::getWorldPosition() const
{
    return transformPointProjective(getParentWorldMatrix(), position.getVector());
}

glm::vec3 PointCalibrationElement::getWorldPositionForPlacements(const PlacementsState& placements) const
{
    // From the nearest placed ancestor outwards, each matrix goes in front.
    glm::mat4 combined(1.0f);
    for (Placed3dElement* ancestor = findPlaced3dElementAncestor(getOwner()); ancestor != nullptr;
         ancestor = findPlaced3dElementAncestor(ancestor->getOwner()))
    {
        const Placement3d* placement = ancestor->getPlacement();
        if (placement == nullptr)
            continue;
        glm::mat4 m(1.0f);
        if (placement->hasStateVariable())
            placement->computeMatrixFromState(m, placements.find(ancestor));
        else
            m = placement->getMatrix();
        combined = m * combined;
    }
    return transformPointProjective(combined, position.getVector());
}

void PointCalibrationElement::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    if (!selected || !renderer.beginColorDraw(colorLabel))
        return;
    renderer.drawPoint(position.getVector(), helperPointSize);
    renderer.endColorDraw();
}

bool PointCalibrationElement::onActivate()
{
    // Whatever depends on the point refreshes.
    position.changed();
    return true;
}
} // namespace kavel
