#pragma once

#include <Plugins/Node/Modifier/ReferentialModifier.kglsl.h>
#include <Plugins/Node/Modifier/ReferentialVertexModifier.kglsl.h>

#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// A deformation written once as the dialect function `transformPosition` of
// the vertex position; the moved frame and the blending by intensity come
// from the interface. Its subclasses' members are their sources' uniforms.
class ReferentialModifier : public qix::Object
{
    QIX_CLASS(ReferentialModifier, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_ReferentialModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/ReferentialModifier.kglsl\""}})
};

// Applies the referential modifier it points at to each vertex, with the
// normal rebuilt from the moved tangent and bitangent.
class ReferentialVertexModifier : public VertexModifier
{
public:
    qix::WeakPointer<ReferentialModifier> modifier;

    QIX_CLASS(ReferentialVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_ReferentialVertexModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/ReferentialVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(modifier)}})
};

class ReferentialNodeModifierClassGenerator;

// The node modifier of a referential modifier chosen by its class:
// "ReferentialNodeModifier(X)" hosts one X, made on first need with the node
// modifier as its owner and kept for the modifier's life, and applies it
// through its own ReferentialVertexModifier. The family's base alone makes
// no objects.
class ReferentialNodeModifier : public ShaderHost<VertexNodeModifier, ReferentialModifier>
{
public:
    ReferentialNodeModifier();

    // Points the embedded vertex modifier at the hosted block at each call;
    // none when the class names no referential modifier.
    VertexModifier* getVertexModifier(Geometry& geometry) override;

    const ReferentialVertexModifier& getEmbeddedVertexModifier() const noexcept { return vertexModifier; }

    QIX_CLASS(ReferentialNodeModifier, VertexNodeModifier, .abstract = true,
              .templates = {{.name = "ReferentialNodeModifier",
                             .create = &qix::makeGenerator<ReferentialNodeModifierClassGenerator>}})

private:
    // Declared last, so that it goes before the hosted block is let go.
    ReferentialVertexModifier vertexModifier;
};

class ReferentialNodeModifierClassGenerator : public OneParameterClassGenerator<ReferentialNodeModifier>
{
public:
    using ReferentialNodeModifierClass = GeneratedClass;
    ReferentialNodeModifierClassGenerator() : OneParameterClassGenerator("ReferentialNodeModifier", "shader") {}
};
} // namespace kavel
