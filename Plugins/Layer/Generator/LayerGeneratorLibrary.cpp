#include <Plugins/Layer/Generator/LayerGeneratorLibrary.h>

#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>
#include <Plugins/Layer/Generator/CustomShaderGenerators.h>
#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/Generator/IsfLayerGenerators.h>
#include <Plugins/Layer/Generator/LensFlares.h>
#include <Plugins/Layer/Generator/MultiPointGradient.h>
#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>
#include <Plugins/Layer/Generator/ReferenceLayerGenerator.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>
#include <Plugins/Layer/Generator/UniformLayerGenerator.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <new>

namespace kavel
{
// The shader-based generators are declared on their template instance and
// take their texture's members: all of a uniform texture's, a leaf
// texture's from index 1 (its `resolution` is the generator's to set). The
// gradient between many points takes only two of its texture's members.
LayerGeneratorLibrary::LayerGeneratorLibrary()
{
    declare<ImageLayerGenerator>();
    declare<ReferencedImageLayerGenerator>();
    declare<OwnedImageLayerGenerator>();
    declare<ReferenceLayerGenerator>();
    declare<CustomShaderTexture>();
    declare<ShaderLayerGenerator>();
    declare<ShaderToyTexture>();
    declare<ShaderToyLayerGenerator>();
    declare<IsfLayerGenerator>();
    declareOnBase<FileToIsfLayerGenerator>(*this,
                                           "Converter({source=IsfFile, target=OwnedPointer(IsfLayerGenerator)})");
    declareWithHostedShaderMembers<UniformLayerGenerator>(*this, "ShaderBasedLayerGenerator(UniformTexture)", 0);
    declare<GlitchTexture>();
    declareWithHostedShaderMembers<GlitchLayerGenerator>(*this, "ShaderBasedLayerGenerator(GlitchTexture)", 1);
    declare<LinearGradientTexture>();
    declareWithHostedShaderMembers<LinearGradientLayerGenerator>(*this,
                                                                 "ShaderBasedLayerGenerator(LinearGradientTexture)", 1);
    declare<CircularGradientTexture>();
    declareWithHostedShaderMembers<RadialGradientLayerGenerator>(
        *this, "ShaderBasedLayerGenerator(CircularGradientTexture)", 1);
    declare<MultiPointGradientInterpolator>();
    declare<MultiPointGradientPoint>();
    declare<MultiPointGradientBorder>();
    declare<MultiPointGradientTexture>();
    declareClass(MultiPointGradientLayerGenerator::getClassExpression(),
                 MultiPointGradientLayerGenerator::createMultiPointGradientLayerGeneratorClass(
                     "ShaderBasedLayerGenerator(MultiPointGradientTexture)"));
    declareClass(SoftEdgeTexture::getClassExpression(), new OwnGradientDefaultClass<SoftEdgeTexture>());
    declareWithHostedShaderMembers<SoftEdgeLayerGenerator>(*this, "ShaderBasedLayerGenerator(SoftEdgeTexture)", 1);
    declare<WhiteNoiseTexture>();
    declareWithHostedShaderMembers<WhiteNoiseLayerGenerator>(*this, "ShaderBasedLayerGenerator(WhiteNoiseTexture)", 1);
    declare<NoiseTexture>();
    declareWithHostedShaderMembers<NoiseLayerGenerator>(*this, "ShaderBasedLayerGenerator(NoiseTexture)", 1);
    declare<CheckerBoardTexture>();
    declareWithHostedShaderMembers<CheckerBoardLayerGenerator>(*this, "ShaderBasedLayerGenerator(CheckerBoardTexture)",
                                                               1);
    declareClass(BrickTexture::getClassExpression(), new OwnGradientDefaultClass<BrickTexture>());
    declareWithHostedShaderMembers<BrickLayerGenerator>(*this, "ShaderBasedLayerGenerator(BrickTexture)", 1);
    declareClass(WoodTexture::getClassExpression(), new OwnGradientDefaultClass<WoodTexture>());
    declareWithHostedShaderMembers<WoodLayerGenerator>(*this, "ShaderBasedLayerGenerator(WoodTexture)", 1);
    declareClass(MarbleTexture::getClassExpression(), new OwnGradientDefaultClass<MarbleTexture>());
    declareWithHostedShaderMembers<MarbleLayerGenerator>(*this, "ShaderBasedLayerGenerator(MarbleTexture)", 1);
    declare<MandelbrotFractalsTexture>();
    declareWithHostedShaderMembers<MandelbrotFractalsLayerGenerator>(
        *this, "ShaderBasedLayerGenerator(MandelbrotFractalsTexture)", 1);
    declare<LensFlare>();
    declare<LightLensFlare>();
    declare<TrailLensFlare>();
    declare<LensFlareLayerGenerator>();
    declare<LensFlareFragmentColorShader>();
    declare<DotsTexture>();
    declareWithHostedShaderMembers<DotsLayerGenerator>(*this, "ShaderBasedLayerGenerator(DotsTexture)", 1);
    declare<FunctionCurveTexture>();
    declareWithHostedShaderMembers<FunctionCurveLayerGenerator>(*this,
                                                                "ShaderBasedLayerGenerator(FunctionCurveTexture)", 1);
    declare<RadialFunctionTexture>();
    declareWithHostedShaderMembers<RadialFunctionLayerGenerator>(*this,
                                                                 "ShaderBasedLayerGenerator(RadialFunctionTexture)", 1);
    declare<JuceBasedLayerGenerator>();
    declare<TextLayerGenerator>();
    declare<TestPatternGridSize>();
    declare<TestPatternComponent>();
    declare<LineTestPatternComponent>();
    declare<TextTestPatternComponent>();
    declare<MovingBarTestPatternComponent>();
    declare<TestPatternTexture>();
    declare<TestPatternLayerGenerator>();
    declare<ParentInputLayerGenerator>();
    declare<MonjoriTexture>();
    declareWithHostedShaderMembers<MonjoriLayerGenerator>(*this, "ShaderBasedLayerGenerator(MonjoriTexture)", 1);
}

LayerGeneratorLibrary::~LayerGeneratorLibrary()
{
    // Last declared, first undeclared; each class's handle is cleared with it.
    removeEverything();
}

qix::Library* createLayerGeneratorLibrary()
{
    return new (std::nothrow) LayerGeneratorLibrary();
}
} // namespace kavel
