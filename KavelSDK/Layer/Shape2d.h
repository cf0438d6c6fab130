#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Layer/Shape2dSdf.kglsl.h>
#include <KavelSDK/Node/NodeClassGenerator.h>

#include <qix/values/PixelGeometry.h>

namespace kavel
{
// The shader of a 2D shape given as a signed distance over the pixels of
// its canvas: positive outside, 0 on the edge, negative inside.
class Shape2dSdf : public qix::Object
{
public:
    qix::PixelSize resolution;

    QIX_CLASS(Shape2dSdf, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Layer_Shape2dSdf},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/Shape2dSdf.kglsl\""}},
              .members = {{QIX_MEMBER(resolution)}})
};

// A 2D shape in a document; it shows the helpers of its variables.
class Shape2d : public Element
{
public:
    // The shape's shader, kept by the shape; none when it has none.
    virtual Shape2dSdf* getShape2dSdf() = 0;

    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override
    {
        renderVariablesBuiltinHelpers(renderer, selected);
    }

    QIX_CLASS(Shape2d, Element, .abstract = true)
};

class ShaderBased2dShapeClassGenerator;

// A shape whose signed distance is a shader object of the class its class
// names in "shader"; "ShaderBased2dShape(X)" is the shape of the shader
// class X.
class ShaderBased2dShape : public ShaderHost<Shape2d, Shape2dSdf>
{
public:
    // The hosted shader with its resolution set to the current size of the
    // shape's canvas, on every call, notifying; none when the class names no
    // shader of the kind.
    Shape2dSdf* getShape2dSdf() override;

    QIX_CLASS(ShaderBased2dShape, Shape2d, .abstract = true,
              .templates = {
                  {.name = "ShaderBased2dShape", .create = &qix::makeGenerator<ShaderBased2dShapeClassGenerator>}})
};

class ShaderBased2dShapeClassGenerator : public OneParameterClassGenerator<ShaderBased2dShape>
{
public:
    using ShaderBased2dShapeClass = GeneratedClass;
    ShaderBased2dShapeClassGenerator() : OneParameterClassGenerator("ShaderBased2dShape", "shader") {}
};
} // namespace kavel
