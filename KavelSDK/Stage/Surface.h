#pragma once

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Stage/StageElement.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
class FragmentColorShader;

// Where projected content fades on a surface seen at a grazing angle: below
// `threshold` between the normal and the projection plane the colour is
// scaled by (angle / threshold) ^ `exponent`.
class SurfaceCutoffParameters : public qix::Object
{
public:
    qix::Boolean enable{false};
    qix::PositiveAngle threshold{30.0 * 3.14159265358979323846 / 180.0};
    qix::PositiveReal exponent{2.0};

    QIX_CLASS(SurfaceCutoffParameters, Object,
              .members = {{QIX_MEMBER(enable), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(threshold), .attributes = {{"default", "0.52359877559829887"}}},
                          {QIX_MEMBER(exponent), .attributes = {{"default", "2.0"}}}})
};

// A screen, wall or object of the stage that content is projected on: the
// geometry its generator makes, showing the picture of its content area in
// preview and drawn by its node renderer in the light simulation.
class Surface : public StageElementWithSource, public GeometryBasedHitTestable
{
public:
    Surface();
    ~Surface() override;

    qix::OwnedPointer<NodeGenerator> geometry;
    qix::OwnedPointer<NodeRenderer> renderer;
    SurfaceCutoffParameters cutoffParameters;
    qix::Illuminance targetIlluminance{300.0};
    qix::OwnedVector<CalibrationStageElement> calibrationElements;

    // The generator's final geometry, made with its own renderer; none
    // without a generator.
    Geometry* getSurfaceGeometry() const;
    // The renderer's first SurfaceSide member; front without one.
    int32_t getSide() const;

    // Lines in white for a uniform-white render, triangles in white for a
    // depth-only one, else the content; then the calibration elements.
    void render(GraphicsRenderer& graphicsRenderer, StageRenderArguments& arguments) override;

    void accept(ElementVisitor& visitor) override { visitor.visitSurface(*this); }
    // Older surfaces kept the renderer's side on the surface, and the
    // renderer in a list.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // A surface left under its class's name takes its generator's as well.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    Geometry* getGeometry(glm::mat4& worldMatrix) override;
    qix::Object* getPickedObject() override { return this; }

    QIX_CLASS(Surface, StageElementWithSource, .attributes = {{"secondValue", "\"geometry\""}},
              .members = {{QIX_MEMBER(geometry), .attributes = {{"geometryType", "\"triangles\""}}},
                          {QIX_MEMBER(renderer), .attributes = {{"default", "=> 'SurfaceNodeRenderer void"}}},
                          {QIX_MEMBER(cutoffParameters), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(targetIlluminance), .attributes = {{"default", "300.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(calibrationElements)}})

private:
    // The triangles of the geometry on the surface's side, in the shader.
    void drawTriangles(GraphicsRenderer& graphicsRenderer, Geometry& surfaceGeometry, FragmentColorShader& shader);
    void drawContent(GraphicsRenderer& graphicsRenderer, StageRenderArguments& arguments, Geometry& surfaceGeometry);
    qix::Object* findSideMember() const;
    bool loadStoredRenderers(qix::ObjectImporter& importer);
};
} // namespace kavel
