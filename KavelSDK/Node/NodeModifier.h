#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Node/Homogeneous2dVertexModifier.kglsl.h>
#include <KavelSDK/Node/NodeClassGenerator.h>

#include <graphics/Matrix.h>

namespace kavel
{
// Carries vertices through the 2D homogeneous transform of a group, in
// window space, keeping their depth. The identity when new.
class Homogeneous2dVertexModifier : public VertexModifier
{
public:
    graphics::Matrix3d windowMatrix;

    QIX_CLASS(Homogeneous2dVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::Node_Homogeneous2dVertexModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/Homogeneous2dVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(windowMatrix)}})
};

// Transforms the geometry its node generator produces.
class NodeModifier : public AnnotatedElement
{
public:
    void accept(ElementVisitor& visitor) override { visitor.visitNodeModifier(*this); }

    QIX_CLASS(NodeModifier, AnnotatedElement, .abstract = true)
};

// Applies a vertex modifier as far as a vertex mask lets it.
class ApplyMaskVertexModifier : public VertexModifier
{
public:
    QIX_CLASS(ApplyMaskVertexModifier, VertexModifier)
};

// A node modifier that moves vertices through a vertex modifier.
class VertexNodeModifier : public NodeModifier
{
public:
    QIX_CLASS(VertexNodeModifier, NodeModifier, .abstract = true)
};

class ShaderVertexNodeModifierClassGenerator;

// A vertex node modifier whose vertex modifier is a shader object;
// "ShaderVertexNodeModifier(X)" is the modifier whose shader is of class X.
class ShaderVertexNodeModifier : public ShaderHost<VertexNodeModifier, VertexModifier>
{
public:
    QIX_CLASS(ShaderVertexNodeModifier, VertexNodeModifier, .abstract = true,
              .templates = {{.name = "ShaderVertexNodeModifier",
                             .create = &qix::makeGenerator<ShaderVertexNodeModifierClassGenerator>}})
};

class ShaderVertexNodeModifierClassGenerator : public OneParameterClassGenerator<ShaderVertexNodeModifier>
{
public:
    using ShaderVertexNodeModifierClass = GeneratedClass;
    ShaderVertexNodeModifierClassGenerator() : OneParameterClassGenerator("ShaderVertexNodeModifier", "shader") {}
};

// Moves vertices by a texture read along two vertex masks.
class TextureBasedVertexModifier : public VertexModifier
{
public:
    QIX_CLASS(TextureBasedVertexModifier, VertexModifier)
};

class LayerBasedVertexNodeModifierClassGenerator;

// A vertex node modifier driven by a layer generator's texture;
// "LayerBasedVertexNodeModifier(X)" is the modifier whose shader is of class X.
class LayerBasedVertexNodeModifier : public ShaderHost<VertexNodeModifier, TextureBasedVertexModifier>
{
public:
    QIX_CLASS(LayerBasedVertexNodeModifier, VertexNodeModifier, .abstract = true,
              .templates = {{.name = "LayerBasedVertexNodeModifier",
                             .create = &qix::makeGenerator<LayerBasedVertexNodeModifierClassGenerator>}})
};

class LayerBasedVertexNodeModifierClassGenerator : public OneParameterClassGenerator<LayerBasedVertexNodeModifier>
{
public:
    using LayerBasedVertexNodeModifierClass = GeneratedClass;
    LayerBasedVertexNodeModifierClassGenerator() : OneParameterClassGenerator("LayerBasedVertexNodeModifier", "shader")
    {
    }
};
} // namespace kavel
