#pragma once

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Node/DefaultLightShader.kglsl.h>
#include <KavelSDK/Node/GroupLightShader.kglsl.h>
#include <KavelSDK/Node/LightFragmentColorShader.kglsl.h>
#include <KavelSDK/Node/LightShader.kglsl.h>
#include <KavelSDK/Node/StandardLightShader.kglsl.h>
#include <KavelSDK/Node/Placed3dElement.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Type/Position3d.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/values/Color.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kavel
{
class Texture;

// The shader object that tells how much of one light reaches a surface point.
class LightShader : public qix::Object
{
public:
    QIX_CLASS(LightShader, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_LightShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/LightShader.kglsl\""}})
};

// The light shaders of the standard lights, which place their light by a
// matrix and scale its diffuse, specular and volumetric components by
// colours their light fills each frame.
class StandardLightShader : public LightShader
{
public:
    graphics::Matrix4d lightWorldMatrix;
    graphics::Matrix4d inverseLightWorldMatrix;
    graphics::Vector3d diffuseColor{qix::Real::getStaticClass(), 1.0, 1.0, 1.0};
    graphics::Vector3d specularColor{qix::Real::getStaticClass(), 1.0, 1.0, 1.0};
    qix::PositiveReal specularShininess{1.0};
    graphics::Vector3d volumetricColor{qix::Real::getStaticClass(), 1.0, 1.0, 1.0};

    QIX_CLASS(StandardLightShader, LightShader, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_StandardLightShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/StandardLightShader.kglsl\""}},
              .members = {{QIX_MEMBER(lightWorldMatrix), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(inverseLightWorldMatrix), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(diffuseColor), .type = "Vector3d(Real)",
                           .attributes = {{"default", "{x=1.0,y=1.0,z=1.0}"}}},
                          {QIX_MEMBER(specularColor), .type = "Vector3d(Real)",
                           .attributes = {{"default", "{x=1.0,y=1.0,z=1.0}"}}},
                          {QIX_MEMBER(specularShininess), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(volumetricColor), .type = "Vector3d(Real)",
                           .attributes = {{"default", "{x=1.0,y=1.0,z=1.0}"}}}})
};

// The light a renderer falls back on when no light is in effect: ambient,
// diffuse and a specular highlight of one light travelling along
// `direction`, in view coordinates, which the renderer sets.
class DefaultLightShader : public LightShader
{
public:
    Position3d direction;

    QIX_CLASS(DefaultLightShader, LightShader,
              .attributes = {{"shaderSourceCode", shadersource::Node_DefaultLightShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/DefaultLightShader.kglsl\""}},
              .members = {{QIX_MEMBER(direction)}})
};

// The light shaders in effect, in order, not owned.
class LightShaderSelection : public qix::Selection<LightShader>
{
public:
    QIX_CLASS(LightShaderSelection, qix::Selection<LightShader>)
};

// The fragment colour of lit surfaces: a derived shader describes the
// surface point, and the light shaders in `lights` add up the light it
// reflects, mixed with its unlit colour by `autoIlluminate`.
class LightFragmentColorShader : public FragmentColorShader
{
public:
    qix::Percentage opacity{1.0};
    qix::Percentage autoIlluminate;
    LightShaderSelection lights;

    QIX_CLASS(LightFragmentColorShader, FragmentColorShader, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_LightFragmentColorShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/LightFragmentColorShader.kglsl\""}},
              .members = {{QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"dynamic", "True"}}},
                          {QIX_MEMBER(autoIlluminate), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(lights)}})
};

// A light of a scene: a renderable standing somewhere in 3D that gives the
// frame the light shader representing it.
class Light : public Placed3dObject<Renderable>
{
public:
    using PlacementMember = qix::OwnedPointer<Placement3d> Light::*;

    Light();

    qix::Percentage intensity{1.0};
    qix::Boolean restrictedToCurrentGroup{false};

    // The light shader object that stands for this light in the current frame, or none.
    virtual LightShader* getLightShader() = 0;
    // The texture the light projects; none unless it projects a layer.
    virtual Texture* getEmittedTexture() { return nullptr; }

    void accept(ElementVisitor& visitor) override { visitor.visitLight(*this); }
    // A light draws nothing: in a pass that draws 3D renderers and is not
    // depth-only, it registers with the renderer's helpers, in camera space.
    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& /*targets*/, bool /*activeOnly*/) override {}
    bool writesDepth() const override { return false; }

    QIX_CLASS(
        Light, Renderable,
        .attributes = {{"keepNameInFriendlyNames", "True"}, {"mainValue", "\"intensity\""}, {"extension", "\"light\""}},
        .members = {{.name = "placement",
                     .member = static_cast<PlacementMember>(&Light::placement),
                     .attributes = {{"default", "=> 'PositionOrientation3dPlacement void"}}},
                    {QIX_MEMBER(intensity), .attributes = {{"default", "1.0"},
                                                           {"advanced", "True"},
                                                           {"excludeFromPresets", "True"},
                                                           {"oftenAnimated", "True"}}},
                    {QIX_MEMBER(restrictedToCurrentGroup), .attributes = {{"default", "False"}, {"advanced", "True"}}}})
};

// The parameters of one component of a standard light. Made by `new` it is
// black; made from its class it takes the declared white, as the components
// of a light made from its class do.
class LightComponentParameters : public qix::Object
{
public:
    qix::Boolean enable{true};
    qix::PositiveReal level{1.0};
    qix::Color color{0.0, 0.0, 0.0};

    // The colour the component gives a light of that intensity: intensity ×
    // level × colour, black when the component is disabled.
    glm::vec3 getComponentColor(double intensity) const;

    QIX_CLASS(LightComponentParameters, Object,
              .members = {{QIX_MEMBER(enable), .attributes = {{"default", "True"}, {"advanced", "True"}}},
                          {QIX_MEMBER(level), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(color), .attributes = {{"default", "{red=1.0, green=1.0, blue=1.0}"}}}})
};

// The specular component of a standard light.
class LightSpecularParameters : public LightComponentParameters
{
public:
    qix::PositiveReal shininess{1.0};

    QIX_CLASS(LightSpecularParameters, LightComponentParameters,
              .members = {{QIX_MEMBER(shininess), .attributes = {{"default", "1.0"}, {"minimum", "0.01"}}}})
};

// A light with diffuse, specular and volumetric components, whose shader
// derives from StandardLightShader.
class StandardLight : public Light
{
public:
    LightComponentParameters diffuse;
    LightSpecularParameters specular;
    LightComponentParameters volumetric;

    // The projection of the light's depth map; the identity unless the light
    // projects (directional and projector lights answer their own).
    virtual glm::mat4 getProjectionMatrix() const { return glm::mat4(1.0f); }

    // Fills the shader's six members from the light: the world matrix × the
    // given matrix and its inverse, the component colours, the shininess.
    void updateStandardLightShader(StandardLightShader& shader, const glm::mat4& matrix) const;

    // Older documents stored the diffuse colour as "color" and the volumetric
    // level as "volumetricLevel", at the top level.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(StandardLight, Light,
              .members = {{QIX_MEMBER(diffuse)},
                          {QIX_MEMBER(specular)},
                          {QIX_MEMBER(volumetric), .attributes = {{"advanced", "True"}}}})
};

// The lights of a group, as one light shader: the sum of its lights at its
// intensity.
class GroupLightShader : public LightShader
{
public:
    qix::Percentage intensity{1.0};
    qix::Selection<LightShader> lights;

    QIX_CLASS(GroupLightShader, LightShader,
              .attributes = {{"shaderSourceCode", shadersource::Node_GroupLightShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/GroupLightShader.kglsl\""}},
              .members = {{QIX_MEMBER(intensity), .attributes = {{"default", "1.0"}}}, {QIX_MEMBER(lights)}})
};
} // namespace kavel
