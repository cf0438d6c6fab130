#include <KavelSDK/Layer/KavelSDKLayerLibrary.h>

#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/NormalizeMaskTexture.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Layer/Shape2d.h>

namespace kavel
{
// Declares T with a class object of its own, then the templates declared
// with it, as declare<T>() does with the declared class object.
template <class T>
void KavelSDKLayerLibrary::declareWithClass(qix::Class* classObject)
{
    const juce::String name = T::getClassExpression();
    declareClass(name, classObject);
    for (const auto& t : T::getClassDeclaration().templates)
        if (qix::ClassGenerator* generator = qix::detail::createGenerator<T>(t, name))
            declareClassGenerator(t.name, generator);
}

// The module's classes in registration order, each family's generator right
// after its class; torn down in reverse. Bases are resolved when the classes
// initialise, so a class may name one declared later or elsewhere.
KavelSDKLayerLibrary::KavelSDKLayerLibrary()
{
    declare<BorderParameters>();
    declare<FeatherParameter>();
    declare<FeatherParameters>();
    declare<Placement2d>();
    declare<Placement2dOrientation>();
    declare<FullMaskTexture>();
    declare<NormalizeMaskTexture>();
    declare<MaskBlendingMode>();
    declare<Mask>();
    declare<ColorSelector>();
    declare<LayerGenerator>();
    declare<ExternalResolutionLayerGenerator>();
    declare<ExternalImageLayerGenerator>();
    declare<ConfigurableResolutionLayerGenerator>();
    declareWithClass<ShaderBasedLayerGenerator>(ShaderBasedLayerGenerator::createShaderBasedLayerGeneratorClass());
    declare<LayerModifier>();
    declare<LayerRenderer>();
    declare<Placement2dLayerRenderer>();
    declare<GroupLayerRenderer>();
    declare<LayerRendererEffect>();
    declare<SingleLayerRenderer>();
    declare<Single3dLayerRenderer>();
    declare<Layer>();
    declareWithClass<CompoVideoRasterizer>(CompoVideoRasterizer::createCompoVideoRasterizerClass());
    declare<CompoBaker>();
    declare<Compo>();
    declare<FragmentModifier>();
    declare<AlphaTestFragmentModifier>();
    declare<DashedFragmentModifier>();
    declare<HomogeneousClipFragmentModifier>();
    declare<Shape2dSdf>();
    declare<Shape2d>();
    declare<ShaderBased2dShape>();
}

qix::Library* createKavelSDKLayerLibrary()
{
    return new KavelSDKLayerLibrary();
}
} // namespace kavel
