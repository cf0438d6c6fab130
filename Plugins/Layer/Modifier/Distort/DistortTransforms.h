#pragma once

#include <Plugins/Layer/Modifier/Distort/Displace2dTransform.kglsl.h>
#include <Plugins/Layer/Modifier/Distort/Droste2dTransform.kglsl.h>
#include <Plugins/Layer/Modifier/Distort/Flip2dTransform.kglsl.h>
#include <Plugins/Layer/Modifier/Distort/Kaleidoscope2dTransform.kglsl.h>
#include <Plugins/Layer/Modifier/Distort/PolarCoordinates2dTransform.kglsl.h>
#include <Plugins/Layer/Modifier/Distort/Scroll2dTransform.kglsl.h>
#include <Plugins/Layer/Modifier/Distort/Swirl2dTransform.kglsl.h>
#include <Plugins/Layer/Modifier/PositionModifier.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/HostedShaderMembersClass.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Precision.h>
#include <KavelSDK/Type/Shapes.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/EnumerationTypes.h>
#include <qix/values/Integer.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

// The shader transforms of the distort family: each maps an output point to
// the point of the layer it shows, in its source beside it; its members are
// the uniforms of the source's struct, matched by name.

namespace kavel
{
// Mirrors the layer left to right, top to bottom or both.
class Flip2dTransform : public Transform2d
{
public:
    qix::Boolean horizontalFlip;
    qix::Boolean verticalFlip;

    QIX_CLASS(Flip2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Distort_Flip2dTransform},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Distort/Flip2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(horizontalFlip)}, {QIX_MEMBER(verticalFlip)}})
};

// Turns the layer about `anchor` and scrolls it; the position modifier
// gives it the canvas's aspect ratio before every use.
class Scroll2dTransform : public Transform2d
{
public:
    Scroll2dTransform();

    qix::Real displayAspectRatio;
    Canvas2dPosition anchor;
    qix::Angle rotation;
    qix::Percentage scrollX;
    qix::Percentage scrollY;

    QIX_CLASS(Scroll2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Distort_Scroll2dTransform},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Distort/Scroll2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(displayAspectRatio), .readOnly = true,
                           .attributes = {{"default", "0.0"}, {"internal", "True"}}},
                          {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                          {QIX_MEMBER(rotation)},
                          {QIX_MEMBER(scrollX), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(scrollY), .attributes = {{"oftenAnimated", "True"}}}})
};

// Folds each axis into mirrored bands and shifts the read region.
class Kaleidoscope2dTransform : public Transform2d
{
public:
    Kaleidoscope2dTransform();

    Precision2d nbRepeat;
    Size2d scale;
    Canvas2dPosition center;

    QIX_CLASS(
        Kaleidoscope2dTransform, Transform2d,
        .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Distort_Kaleidoscope2dTransform},
                       {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Distort/Kaleidoscope2dTransform.kglsl\""}},
        .members = {{QIX_MEMBER(nbRepeat), .attributes = {{"default", "{x=2, y=2, uniform=False}"}}},
                    {QIX_MEMBER(scale), .type = "Size2d(Real)",
                     .attributes = {{"default", "{width=1.0,height=1.0,linked=True}"}}},
                    {QIX_MEMBER(center), .attributes = {{"default", "{x=0.0, y=0.0}"}, {"oftenAnimated", "True"}}}})
};

// Turns every point about the ellipse's centre by `strength` times a
// function of its distance in the ellipse's frame.
class Swirl2dTransform : public Transform2d
{
public:
    static constexpr const char* functionClassExpression =
        "OwnedPointer(Function({input=PositiveReal,output=SignedPercentage}))";

    Swirl2dTransform();

    Ellipse ellipse;
    qix::OwnedPointer<Function> function;
    qix::Angle strength;

    QIX_CLASS(Swirl2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Distort_Swirl2dTransform},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Distort/Swirl2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(ellipse), .attributes = {{"default", "{size={width=0.75, height=0.75}}"}}},
                          {QIX_MEMBER(function), .type = functionClassExpression,
                           .attributes = {{"default", "=> 'ParametricScalarFunction({input=PositiveReal,output="
                                                      "SignedPercentage}) {shape = => 'SinusFunctionShape void, "
                                                      "parameters={period=1.0, minimum=-1.0, maximum=1.0}}"},
                                          {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(strength), .attributes = {{"default", "\"5 deg\""}, {"oftenAnimated", "True"}}}})
};

// Reads the angle about the layer's centre along x and the distance from
// it along y.
class PolarCoordinates2dTransform : public Transform2d
{
public:
    qix::StrictlyPositiveInteger circularRepetitions;
    qix::Angle angle;
    qix::Angle angleDelta;
    qix::StrictlyPositiveInteger radiusRepetitions;
    qix::Percentage radiusOffset;

    QIX_CLASS(PolarCoordinates2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Distort_PolarCoordinates2dTransform},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Distort/PolarCoordinates2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(circularRepetitions), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(angle), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(angleDelta)},
                          {QIX_MEMBER(radiusRepetitions), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(radiusOffset)}})
};

// How the displacement modifier reads its map.
class DisplacementMapType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        heightMap = 0,
        normalMap = 1
    };

    QIX_ENUMERATION(DisplacementMapType, .elements = {{"heightMap", heightMap}, {"normalMap", normalMap}})
};

// Moves every point up to `distance` pixels along the direction its map
// gives. The map texture and the canvas resolution are its modifier's to
// fill before every use.
class Displace2dTransform : public Transform2d
{
public:
    Displace2dTransform();

    qix::PixelSize resolution;
    qix::WeakPointer<Texture> displacementMap;
    DisplacementMapType mapType;
    Size2d mapScale;
    qix::Pixels distance{10.0};
    qix::Angle rotation;

    QIX_CLASS(Displace2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Distort_Displace2dTransform},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Distort/Displace2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(resolution)},
                          {QIX_MEMBER(displacementMap)},
                          {QIX_MEMBER(mapType)},
                          {QIX_MEMBER(mapScale), .type = "Size2d(Real)",
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}}},
                          {QIX_MEMBER(distance), .attributes = {{"default", "10.0"}}},
                          {QIX_MEMBER(rotation), .attributes = {{"default", "0.0"}}}})
};

// The endless picture-in-picture spiral of the ring between `scale` times
// the ellipse and the ellipse, zooming one repetition per second of its
// transport.
class Droste2dTransform : public Transform2d
{
public:
    Droste2dTransform();

    Ellipse ellipse;
    StandalonePlayableCueTransport transport;
    qix::Boolean rectangular;
    qix::Integer branches{1};
    qix::PositiveReal scale{0.25};

    QIX_CLASS(Droste2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Distort_Droste2dTransform},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Distort/Droste2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(ellipse)},
                          {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}}},
                          {QIX_MEMBER(rectangular), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(branches), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(scale), .attributes = {{"default", "0.25"}, {"oftenAnimated", "True"}}}})
};

// The displacement modifier: its own map generator (a noise by default)
// fills the transform's map texture, and the canvas its resolution, at
// every modification.
class DisplaceLayerModifier : public ShaderPositionLayerModifier
{
public:
    // A new modifier reads a noise generator at its defaults (when the
    // generators are registered).
    DisplaceLayerModifier();

    qix::OwnedPointer<LayerGenerator> displacementMap;

    // None without map generator or without a picture from it this frame;
    // the map is evaluated once per call.
    Transform2d* getTransform(const LayerTexture& input) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(DisplaceLayerModifier, ShaderPositionLayerModifier,
              .members = {{QIX_MEMBER(displacementMap), .attributes = {{"default", "=> 'NoiseLayerGenerator void"},
                                                                       {"displayInElementTree", "True"}}}})
};

// Its class object: the map generator right after the base's members, then
// the transform's members from `mapType` on (neither the transform's
// resolution nor its map texture is offered).
class DisplaceLayerModifierClass : public HostedShaderMembersClass<DisplaceLayerModifier>
{
public:
    DisplaceLayerModifierClass() : HostedShaderMembersClass("ShaderPositionLayerModifier(Displace2dTransform)", 2) {}
};
} // namespace kavel
