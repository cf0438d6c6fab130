#include <Plugins/Layer/Modifier/Blur/LayerModifierBlurLibrary.h>

#include <Plugins/Layer/Modifier/Blur/AntiAliasing.h>
#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>
#include <Plugins/Layer/Modifier/Blur/BlurTextures.h>
#include <Plugins/Layer/Modifier/Blur/DepthOfField.h>
#include <Plugins/Layer/Modifier/Blur/MotionBlurLayerModifier.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <new>

namespace kavel
{
namespace
{
// A one-pass shape on its step texture's generated class, with the step
// texture's own members (after its input, step and kernel) as its own.
template <class T>
void declareOnePassShape(qix::Library& library, const juce::String& stepTextureName)
{
    declareWithHostedShaderMembers<T>(library, "BlurShape1d(" + stepTextureName + ")", 3);
}
} // namespace

LayerModifierBlurLibrary::LayerModifierBlurLibrary()
{
    declare<BlurShape>();
    declare<BlurShape1d>();
    declare<BlurShape2d>();
    declare<StepBlurTexture>();
    declare<Kernel1dStepBlurTexture>();
    declare<NormalBlurShape2d>();
    declare<BoxBlurShape>();
    declare<GaussianBlurShape>();
    declareOnBase<DirectionalBlurShape>(*this, "BlurShape1d(Kernel1dStepBlurTexture)");
    declare<RadialStepBlurTexture>();
    declareOnePassShape<RadialBlurShape>(*this, "RadialStepBlurTexture");
    declare<SpinStepBlurTexture>();
    declareOnePassShape<SpinBlurShape>(*this, "SpinStepBlurTexture");
    declare<StarStepBlurTexture>();
    declareOnePassShape<StarBlurShape>(*this, "StarStepBlurTexture");
    declare<CircularStepBlurTexture>();
    declareOnePassShape<CircularBlurShape>(*this, "CircularStepBlurTexture");
    declare<CircularBokehStepBlurTexture>();
    declareOnePassShape<CircularBokehBlurShape>(*this, "CircularBokehStepBlurTexture");
    declare<RandomStepBlurTexture>();
    declareOnePassShape<RandomBlurShape>(*this, "RandomStepBlurTexture");
    declare<DiffuseStepBlurTexture>();
    declareOnePassShape<DiffuseBlurShape>(*this, "DiffuseStepBlurTexture");
    declare<FirstHexagonalBlurPassFragmentShader>();
    declare<SecondHexagonalStepBlurTexture>();
    declare<HexagonalBlurShape>();
    declare<FinalBlurTexture>();
    declare<BlurSamplesParameters>();
    declare<BlurLayerModifier>(BlurLayerModifier::createBlurLayerModifierClass());
    declare<MotionBlurMaskTexture>();
    declare<MotionBlurLayerModifier>();
    declare<DepthOfFieldDecomposerModifiedTexture>();
    declare<DepthOfFieldRecomposerModifiedTexture>();
    declareOnBase<DepthOfFieldLayerModifier>(*this,
                                             "ModifiedTextureLayerModifier(DepthOfFieldDecomposerModifiedTexture)");
    declare<AntiAliasingModifiedTexture>();
    declareWithHostedShaderMembers<AntiAliasingLayerModifier>(
        *this, "ModifiedTextureLayerModifier(AntiAliasingModifiedTexture)", 2);
}

LayerModifierBlurLibrary::~LayerModifierBlurLibrary()
{
    // Last declared, first undeclared, the shape generator by its name.
    removeEverything();
}

qix::Library* createLayerModifierBlurLibrary()
{
    return new (std::nothrow) LayerModifierBlurLibrary();
}
} // namespace kavel
