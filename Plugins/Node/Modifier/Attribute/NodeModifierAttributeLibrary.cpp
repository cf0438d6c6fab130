#include <Plugins/Node/Modifier/Attribute/NodeModifierAttributeLibrary.h>

#include <Plugins/Node/Modifier/Attribute/AttributeVertexModifier.h>
#include <Plugins/Node/Modifier/Attribute/ColorModifiers.h>
#include <Plugins/Node/Modifier/Attribute/PointAttributesModifier.h>
#include <Plugins/Node/Modifier/Attribute/PointModifiers.h>
#include <Plugins/Node/Modifier/Attribute/TextureCoordinateModifiers.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

namespace kavel
{
// Each node modifier of a pair follows its vertex modifier, whose members
// it takes as its own, all of them.
NodeModifierAttributeLibrary::NodeModifierAttributeLibrary()
{
    declare<AttributeVertexModifier>();
    declare<PointAttributesVertexModifier>();
    declareWithHostedShaderMembers<PointAttributesNodeModifier>(
        *this, "ShaderVertexNodeModifier(PointAttributesVertexModifier)", 0);
    declare<ColorizeVertexModifier>();
    declareWithHostedShaderMembers<ColorizeNodeModifier>(*this, "ShaderVertexNodeModifier(ColorizeVertexModifier)", 0);
    declare<ColorizeFunctionVertexModifier>();
    declareWithHostedShaderMembers<ColorizeFunctionNodeModifier>(
        *this, "ShaderVertexNodeModifier(ColorizeFunctionVertexModifier)", 0);
    declare<ColorizeTextureVertexModifier>();
    declareOnBase<ColorizeLayerNodeModifier>(*this, "LayerBasedVertexNodeModifier(ColorizeTextureVertexModifier)");
    declare<OpacityVertexModifier>();
    declareWithHostedShaderMembers<OpacityNodeModifier>(*this, "ShaderVertexNodeModifier(OpacityVertexModifier)", 0);
    declare<ScaleVertexModifier>();
    declareWithHostedShaderMembers<ScaleNodeModifier>(*this, "ShaderVertexNodeModifier(ScaleVertexModifier)", 0);
    declare<ScaleFunctionVertexModifier>();
    declareWithHostedShaderMembers<ScaleFunctionNodeModifier>(
        *this, "ShaderVertexNodeModifier(ScaleFunctionVertexModifier)", 0);
    declareClass("RotateVertexModifier", RotateVertexModifier::createRotateVertexModifierClass());
    declareWithHostedShaderMembers<RotateNodeModifier>(*this, "ShaderVertexNodeModifier(RotateVertexModifier)", 0);
    declareClass("RotateFunctionVertexModifier",
                 RotateFunctionVertexModifier::createRotateFunctionVertexModifierClass());
    declareWithHostedShaderMembers<RotateFunctionNodeModifier>(
        *this, "ShaderVertexNodeModifier(RotateFunctionVertexModifier)", 0);
    // The texture-coordinate modifiers keep their vertex modifiers' members
    // to themselves.
    declare<GenerateUVVertexModifier>();
    declare<GenerateUVNodeModifier>();
    declare<UVMappingNodeModifier>();
    declare<UVCameraMappingNodeModifier>();
    declare<UVTransformVertexModifier>();
    declareOnBase<UVTransformNodeModifier>(*this, "ShaderVertexNodeModifier(UVTransformVertexModifier)");
}

NodeModifierAttributeLibrary::~NodeModifierAttributeLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierAttributeLibrary()
{
    return new NodeModifierAttributeLibrary();
}
} // namespace kavel
