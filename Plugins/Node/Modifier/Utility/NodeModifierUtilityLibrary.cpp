#include <Plugins/Node/Modifier/Utility/NodeModifierUtilityLibrary.h>

#include <Plugins/Node/Modifier/Utility/ComputeNodeModifier.h>
#include <Plugins/Node/Modifier/Utility/ComputedGeometry.h>
#include <Plugins/Node/Modifier/Utility/GroupNodeModifier.h>
#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>
#include <Plugins/Node/Modifier/Utility/NormalsModifiers.h>
#include <Plugins/Node/Modifier/Utility/ReferenceNodeModifier.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

namespace kavel
{
NodeModifierUtilityLibrary::NodeModifierUtilityLibrary()
{
    declare<IdentityPointsRenderedGeometryShader>();
    declare<IdentityPointsRenderedGeometry>();
    declare<IdentityLinesRenderedGeometryShader>();
    declare<IdentityLinesRenderedGeometry>();
    declare<IdentityTrianglesRenderedGeometryShader>();
    declare<IdentityTrianglesRenderedGeometry>();
    declare<ComputedGeometry>();
    declare<ComputeIfInstancedGeometry>();
    declare<ComputeNodeModifier>();
    declare<ReferenceNodeModifier>();
    declare<GroupNodeModifier>();
    declare<InvertNormalsVertexModifier>();
    declareWithHostedShaderMembers<InvertNormalsNodeModifier>(
        *this, "ShaderVertexNodeModifier(InvertNormalsVertexModifier)", 0);
    declare<RecomputeNormalsGeometryShader>();
    declare<ApplyNormalsVertexModifier>();
}

NodeModifierUtilityLibrary::~NodeModifierUtilityLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierUtilityLibrary()
{
    return new NodeModifierUtilityLibrary();
}
} // namespace kavel
