#include <Plugins/Layer/Mask/LayerMaskLibrary.h>

#include <Plugins/Layer/Mask/ColorSelectors.h>
#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Mask/ContentMasks.h>
#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/MaskTexture.h>
#include <Plugins/Layer/Mask/PolygonalMask.h>
#include <Plugins/Layer/Mask/ShapeMask.h>

namespace kavel
{
LayerMaskLibrary::LayerMaskLibrary()
{
    declare<MaskTexture>();
    declare<PlacementMaskTexture>();
    declareClass(PlacementMask::getClassExpression(), PlacementMask::createPlacementMaskClass());
    declare<LinearMaskTexture>();
    declare<LinearMask>();
    declare<RadialMaskTexture>();
    declareClass(RadialMask::getClassExpression(), RadialMask::createRadialMaskClass());
    declare<NoiseMaskTexture>();
    declareClass(NoiseMask::getClassExpression(), NoiseMask::createNoiseMaskClass());
    declare<TextureChannel>();
    declare<TextureChannelCoefficients>();
    declare<ChannelColorSelector>();
    declare<KeyColorSelector>();
    declare<ColorMaskTexture>();
    declare<ColorMask>();
    declare<DepthMaskTexture>();
    declareClass(DepthMask::getClassExpression(), DepthMask::createDepthMaskClass());
    declare<FunctionMaskTexture>();
    declareClass(FunctionMask::getClassExpression(), FunctionMask::createFunctionMaskClass());
    declare<LayerMaskTexture>();
    declare<LayerMask>();
    declare<GroupMaskTexture>();
    declare<GroupMask>();
    declare<PolygonalMaskTexture>();
    declare<PolygonalMask>();
    declare<ShapeMaskTexture>();
    declareClass(ShapeMask::getClassExpression(), ShapeMask::createShapeMaskClass());
}

LayerMaskLibrary::~LayerMaskLibrary()
{
    // Last declared, first undeclared: ShapeMask first, MaskTexture last.
    removeEverything();
}

qix::Library* createLayerMaskLibrary()
{
    return new LayerMaskLibrary();
}
} // namespace kavel
