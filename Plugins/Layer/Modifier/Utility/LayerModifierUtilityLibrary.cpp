#include <Plugins/Layer/Modifier/Utility/LayerModifierUtilityLibrary.h>

#include <Plugins/Layer/Modifier/Utility/FrameHistoryModifiers.h>
#include <Plugins/Layer/Modifier/Utility/PixelUtilityModifiers.h>
#include <Plugins/Layer/Modifier/Utility/StructuralLayerModifiers.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <new>

namespace kavel
{
LayerModifierUtilityLibrary::LayerModifierUtilityLibrary()
{
    declare<ReferenceLayerModifier>();
    declare<GroupLayerModifier>();
    declare<MaskLayerModifier>();
    declare<MaskToLayerModifier>();
    declare<DiscardAlphaColorModifier>();
    declareWithHostedShaderMembers<DiscardAlphaLayerModifier>(*this, "ColorLayerModifier(DiscardAlphaColorModifier)",
                                                              0);
    declare<AlphaChokerModifiedTexture>();
    declareWithHostedShaderMembers<AlphaChokerLayerModifier>(
        *this, "ModifiedTextureLayerModifier(AlphaChokerModifiedTexture)", 2);
    declare<RasterizeLayerModifier>();
    declare<CompoBasedLayerModifier>();
    declare<FreezeLayerModifier>();
    declare<DepthToNormalModifiedTexture>();
    declareWithHostedShaderMembers<DepthToNormalLayerModifier>(
        *this, "ModifiedTextureLayerModifier(DepthToNormalModifiedTexture)", 2);
    declare<ColorConversion>();
    declare<ColorSpaceConverterColorModifier>();
    declareWithHostedShaderMembers<ColorSpaceConverterLayerModifier>(
        *this, "ColorLayerModifier(ColorSpaceConverterColorModifier)", 0);
    declare<OverlayModifiedTexture>();
    declare<OverlayLayerModifier>(OverlayLayerModifier::createOverlayLayerModifierClass());
    declare<FrameDelayBasedLayerModifier>();
    declare<FrameDelayModifiedTexture>();
    declare<FrameDelayLayerModifier>();
    declare<OpticalFlowModifiedTexture>();
    declare<OpticalFlowLayerModifier>(OpticalFlowLayerModifier::createOpticalFlowLayerModifierClass());
}

LayerModifierUtilityLibrary::~LayerModifierUtilityLibrary()
{
    // Last declared, first undeclared; each class's handle is cleared with it.
    removeEverything();
}

qix::Library* createLayerModifierUtilityLibrary()
{
    return new (std::nothrow) LayerModifierUtilityLibrary();
}
} // namespace kavel
