#pragma once

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Node/DefaultLightShader.kglsl.h>
#include <KavelSDK/Node/LightShader.kglsl.h>
#include <KavelSDK/Node/Placed3dElement.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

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

// The light shaders of the standard lights, which place their light by a matrix.
class StandardLightShader : public LightShader
{
public:
    QIX_CLASS(StandardLightShader, LightShader, .abstract = true)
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

// The fragment colour of lit surfaces: the sum of the light shaders in effect.
class LightFragmentColorShader : public FragmentColorShader
{
public:
    QIX_CLASS(LightFragmentColorShader, FragmentColorShader, .abstract = true)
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

// The parameters of one component of a standard light.
class LightComponentParameters : public qix::Object
{
public:
    QIX_CLASS(LightComponentParameters, Object)
};

// The specular component of a standard light.
class LightSpecularParameters : public LightComponentParameters
{
public:
    QIX_CLASS(LightSpecularParameters, LightComponentParameters)
};

// A light with diffuse, specular and volumetric components.
class StandardLight : public Light
{
public:
    QIX_CLASS(StandardLight, Light)
};

// The lights of a group, as one light shader.
class GroupLightShader : public LightShader
{
public:
    QIX_CLASS(GroupLightShader, LightShader)
};
} // namespace kavel
