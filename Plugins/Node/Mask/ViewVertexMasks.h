#pragma once

#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Position3d.h>

#include <Plugins/Node/Mask/DepthVertexMask.kglsl.h>
#include <Plugins/Node/Mask/FresnelVertexMask.kglsl.h>
#include <Plugins/Node/Mask/NormalVertexMask.kglsl.h>
#include <Plugins/Node/ReferentialChoice.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
// How a normal mask measures the normal's angle: from its direction, or from
// the plane across it.
class NormalVertexMaskMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        parallel = 0,
        perpendicular = 1
    };

    QIX_ENUMERATION(NormalVertexMaskMode,
                    .elements = {{"parallel", parallel, "Parallel"}, {"perpendicular", perpendicular, "Perpendicular"}})
};

// The distance of each vertex from the camera plane, from the interval's
// begin to its end, through a function of percentages. The default function
// clamps its input, so that the far bound and beyond keep the far value
// rather than repeating the near one.
class DepthVertexMask : public VertexMask
{
public:
    DepthVertexMask();

    Interval distanceInterval;
    qix::OwnedPointer<Function> function;

    QIX_CLASS(DepthVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_DepthVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/DepthVertexMask.kglsl\""}},
              .members = {
                  {QIX_MEMBER(distanceInterval), .type = "Interval(PositiveMeters)",
                   .attributes = {{"default", "{begin=0.0,end=10.0,center=5.0,size=10.0}"}}},
                  {QIX_MEMBER(function), .type = "OwnedPointer(Function({input=Percentage,output=Percentage}))",
                   .attributes = {{"default", "=> 'ParametricScalarFunction({input=Percentage,output=Percentage}) "
                                              "{shape = => 'BrightnessContrastGammaFunctionShape void, "
                                              "parameters = {period=1.0, maximum=1.0, wrapMode=\"clamp\"}}"},
                                  {"propagateChildrenChanges", "True"}}}})
};

// The angle between each vertex's normal, in the chosen frame, and a
// direction (or the plane across it): 0 within the spread's begin, easing to
// 1 beyond its end.
class NormalVertexMask : public VertexMask
{
public:
    NormalVertexMask();

    ReferentialChoice referential;
    Direction3d direction;
    NormalVertexMaskMode orientation;
    Interval spread;
    qix::PositiveReal exponent{2.0};

    QIX_CLASS(NormalVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_NormalVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/NormalVertexMask.kglsl\""}},
              .members = {
                  {QIX_MEMBER(referential)},
                  {QIX_MEMBER(direction), .attributes = {{"default", "{theta=\"90 deg\"}"}}},
                  {QIX_MEMBER(orientation)},
                  {QIX_MEMBER(spread), .type = "Interval(SingleTurnAngle)",
                   .attributes = {{"default", "{begin=0.0, end=\"30 deg\", center=\"15 deg\", size=\"30 deg\"}"}}},
                  {QIX_MEMBER(exponent), .attributes = {{"default", "2.0"}, {"minimum", "1.0"}}}})
};

// Schlick's approximation of the Fresnel term between the view ray and the
// normal: 0 where a vertex faces the camera, towards 1 at the silhouettes.
// The model matrix follows the world matrix of the renderable that holds the
// mask.
class FresnelVertexMask : public VertexMask
{
public:
    qix::Percentage ratio{1.0};
    qix::PositiveReal exponent{5.0};
    graphics::Matrix4d modelMatrix;

    // Takes on the holding renderable's world matrix; outside any renderable
    // the model matrix stays the last one.
    bool checkGeometry(Geometry& geometry) override;

    QIX_CLASS(FresnelVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_FresnelVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/FresnelVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(ratio), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(exponent), .attributes = {{"default", "5.0"}}},
                          {QIX_MEMBER(modelMatrix), .attributes = {{"internal", "True"}}}})
};
} // namespace kavel
