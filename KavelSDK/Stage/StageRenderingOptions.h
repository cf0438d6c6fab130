#pragma once

#include <qix/core/Class.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
// Whether a stage shows its content directly or the light cast on it.
class StageRenderingMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        preview = 0,
        simulation = 1
    };

    QIX_ENUMERATION(StageRenderingMode,
                    .elements = {{"preview", preview, "Preview"}, {"simulation", simulation, "Simulation"}})
};

// What a simulated stage's projectors cast: their pictures, or plain white.
class StageSimulationMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        normal = 0,
        illumination = 1
    };

    QIX_ENUMERATION(StageSimulationMode,
                    .elements = {{"normal", normal, "Normal"}, {"illumination", illumination, "Illumination"}})
};

// How a stage is to be drawn, handed by whoever renders the stage to every
// element of it. Which members can be edited, and which are shown, follows
// the rendering mode.
class StageRenderingOptions : public qix::Object
{
public:
    StageRenderingMode renderingMode{StageRenderingMode::simulation};
    qix::Boolean videoProjectorLights{true};
    qix::Boolean ledLights{true};
    qix::Boolean native3dContent{true};
    StageSimulationMode simulationMode{StageSimulationMode::normal};
    qix::Illuminance maxIllumination{500.0};
    qix::Brightness maxBrightness{5000.0};

    // The one owner class whose options may change their mode.
    static constexpr const char* modeEditingOwnerClass = "StagePreview3dRenderable";

    bool isSimulation() const noexcept { return renderingMode.getValue() == StageRenderingMode::simulation; }
    bool isIlluminationSimulation() const noexcept
    {
        return isSimulation() && simulationMode.getValue() == StageSimulationMode::illumination;
    }

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(StageRenderingOptions, Object,
              .members = {{QIX_MEMBER(renderingMode), .attributes = {{"default", "\"simulation\""}}},
                          {QIX_MEMBER(videoProjectorLights), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(ledLights), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(native3dContent), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(simulationMode)},
                          {QIX_MEMBER(maxIllumination), .attributes = {{"default", "500.0"}}},
                          {QIX_MEMBER(maxBrightness), .attributes = {{"default", "5000.0"}}}})
};
} // namespace kavel
