#include <Plugins/Node/Modifier/Distort/NodeModifierDistortLibrary.h>

#include <Plugins/Node/Modifier/Distort/DisplaceNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/PositionNoiseNodeModifier.h>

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
