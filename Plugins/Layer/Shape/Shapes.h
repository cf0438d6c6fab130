#pragma once

#include <KavelSDK/Layer/Shape2d.h>
#include <KavelSDK/Type/Shapes.h>

#include <Plugins/Layer/Shape/Ellipse2dShapeSdf.kglsl.h>
#include <Plugins/Layer/Shape/Polygonal2dShapeSdf.kglsl.h>

namespace kavel
{
// The signed distance of an ellipse of the canvas, in ellipse radii.
class Ellipse2dShapeSdf : public Shape2dSdf
{
public:
    Ellipse ellipse;

    QIX_CLASS(Ellipse2dShapeSdf, Shape2dSdf,
              .attributes = {{"shaderSourceCode", shadersource::LayerShape_Ellipse2dShapeSdf},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Shape/Ellipse2dShapeSdf.kglsl\""}},
              .members = {{QIX_MEMBER(ellipse)}})
};

// The signed distance of a polygon without points: 0 everywhere.
class Polygonal2dShapeSdf : public Shape2dSdf
{
public:
    QIX_CLASS(Polygonal2dShapeSdf, Shape2dSdf,
              .attributes = {{"shaderSourceCode", shadersource::LayerShape_Polygonal2dShapeSdf},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Shape/Polygonal2dShapeSdf.kglsl\""}})
};

// An ellipse shape: its `ellipse` is its shader's, made on first use.
class Ellipse2dShape : public ShaderBased2dShape
{
public:
    QIX_CLASS(Ellipse2dShape, ShaderBased2dShape)
};
} // namespace kavel
