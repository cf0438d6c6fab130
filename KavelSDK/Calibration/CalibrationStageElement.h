#pragma once

#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Type/Position3d.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kavel
{
class PlacementsState;

// A known point of the physical stage marked on a stage element, to line
// the virtual stage up with the real one.
class CalibrationStageElement : public StageElement
{
public:
    QIX_CLASS(CalibrationStageElement, StageElement, .abstract = true,
              .attributes = {{"presets", "{point = 'PointCalibrationElement void, "
                                         "calibrationPattern = 'PlanarPatternCalibrationElement void}"}})
};

// One point, given in the frame of the stage element that owns it.
class PointCalibrationElement : public CalibrationStageElement
{
public:
    PointCalibrationElement() = default;
    explicit PointCalibrationElement(const glm::vec3& point);
    PointCalibrationElement(const glm::vec3& point, const juce::String& name);

    Position3d position;
    // Stored with the point; nothing here reads it.
    Position3d positionInMeters;

    // The world matrix of the nearest stage element above, else the identity.
    glm::mat4 getParentWorldMatrix() const;
    glm::vec3 getWorldPosition() const;
    // Where the point would be with the placements of its placed ancestors
    // in the states the snapshot holds for them.
    glm::vec3 getWorldPositionForPlacements(const PlacementsState& placements) const;

    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;
    bool onActivate() override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(PointCalibrationElement, CalibrationStageElement,
              .attributes = {{"mainValue", "\"position\""}, {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(position)}, {QIX_MEMBER(positionInMeters)}})
};
} // namespace kavel
