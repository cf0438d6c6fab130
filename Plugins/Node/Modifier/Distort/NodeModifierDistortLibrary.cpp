#include <Plugins/Node/Modifier/Distort/NodeModifierDistortLibrary.h>

#include <Plugins/Node/Modifier/Distort/DemultiplyNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/DisplaceNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/PositionNoiseNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/ReferentialDistortions.h>
#include <Plugins/Node/Modifier/Distort/TransformTrianglesNodeModifier.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

namespace kavel
{
NodeModifierDistortLibrary::NodeModifierDistortLibrary()
{
    declare<DisplaceVertexModifier>();
    declareClass(DisplaceNodeModifier::getClassExpression(), new DisplaceNodeModifierClass());
    declare<PositionNoiseVertexModifier>();
    // The hosted block's own pointer to its noise stays its own.
    declareWithHostedShaderMembers<PositionNoiseNodeModifier>(
        *this, "ShaderVertexNodeModifier(PositionNoiseVertexModifier)", 1);
    declareReferentialDistortions(*this);
    declare<TransformTrianglesGeometryShader>();
    declare<TransformTrianglesGeometry>();
    // The shader's mask is the modifier's to set, not shown.
    declareClass(TransformTrianglesNodeModifier::getClassExpression(),
                 new EmbeddedMembersClass<TransformTrianglesNodeModifier>("TransformTrianglesGeometryShader", 1));
    declare<DemultiplyVertexModifier>();
    // Its noise pointer likewise.
    declareClass(DemultiplyNodeModifier::getClassExpression(), new DemultiplyNodeModifierClass());
}

NodeModifierDistortLibrary::~NodeModifierDistortLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierDistortLibrary()
{
    return new NodeModifierDistortLibrary();
}
} // namespace kavel
