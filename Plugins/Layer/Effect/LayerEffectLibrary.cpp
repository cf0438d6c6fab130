#include <Plugins/Layer/Effect/LayerEffectLibrary.h>

#include <Plugins/Layer/Effect/BorderLayerRendererEffect.h>
#include <Plugins/Layer/Effect/TextureLayerRendererEffects.h>

namespace kavel
{
LayerEffectLibrary::LayerEffectLibrary()
{
    declare<BorderEdgesGeometry>();
    declareClass(BorderLayerRendererEffect::getClassExpression(),
                 BorderLayerRendererEffect::createBorderLayerRendererEffectClass());
    declare<SoftEdgesTexture>();
    declareClass(FrameEdgesLayerRendererEffect::getClassExpression(),
                 FrameEdgesLayerRendererEffect::createFrameEdgesLayerRendererEffectClass());
    declare<DropShadowTexture>();
    declareClass(DropShadowLayerRendererEffect::getClassExpression(),
                 DropShadowLayerRendererEffect::createDropShadowLayerRendererEffectClass());
}

LayerEffectLibrary::~LayerEffectLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createLayerEffectLibrary()
{
    return new LayerEffectLibrary();
}
} // namespace kavel
