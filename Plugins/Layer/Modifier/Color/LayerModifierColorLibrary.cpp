#include <Plugins/Layer/Modifier/Color/LayerModifierColorLibrary.h>

#include <Plugins/Layer/Modifier/Color/LutColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/PerceptualColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/RemapColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <new>

namespace kavel
{
namespace
{
// A layer or fragment modifier of a colour block: on the block's generated
// class, with all of the block's members as its own.
template <class T>
void declareHosting(qix::Library& library, const juce::String& baseExpression)
{
    declareWithHostedShaderMembers<T>(library, baseExpression, 0);
}
} // namespace

LayerModifierColorLibrary::LayerModifierColorLibrary()
{
    declare<TextureChannelFlags>();
    declare<FunctionColorModifier>();
    declareHosting<ColorFunctionLayerModifier>(*this, "ColorLayerModifier(FunctionColorModifier)");
    declareHosting<ColorFunctionFragmentModifier>(*this, "ColorFragmentModifier(FunctionColorModifier)");
    declare<LutColorModifier>();
    declareOnBase<ReferencedLutFileLayerModifier>(*this, "ColorLayerModifier(LutColorModifier)");
    declareOnBase<FileToReferencedLutFileLayerModifier>(
        *this, "Converter({source=ColorLutFile, target=OwnedPointer(ReferencedLutFileLayerModifier)})");
    declare<BrightnessContrastGammaColorModifier>();
    declareHosting<BrightnessContrastGammaLayerModifier>(*this,
                                                         "ColorLayerModifier(BrightnessContrastGammaColorModifier)");
    declare<InvertColorModifier>();
    declareHosting<InvertLayerModifier>(*this, "ColorLayerModifier(InvertColorModifier)");
    declare<ColorizeColorModifier>();
    declareHosting<ColorizeLayerModifier>(*this, "ColorLayerModifier(ColorizeColorModifier)");
    declareHosting<ColorizeFragmentModifier>(*this, "ColorFragmentModifier(ColorizeColorModifier)");
    declare<ColorLevelCurve>();
    declare<TritoneColorModifier>();
    declareHosting<TritoneLayerModifier>(*this, "ColorLayerModifier(TritoneColorModifier)");
    declare<GrayscaleColorModifier>();
    declareHosting<GrayscaleLayerModifier>(*this, "ColorLayerModifier(GrayscaleColorModifier)");
    declare<RedGreenBlueColorModifier>();
    declareHosting<RedGreenBlueLayerModifier>(*this, "ColorLayerModifier(RedGreenBlueColorModifier)");
    declare<HueSaturationLuminanceColorModifier>();
    declareHosting<HueSaturationLuminanceLayerModifier>(*this,
                                                        "ColorLayerModifier(HueSaturationLuminanceColorModifier)");
    declareHosting<HueSaturationLuminanceFragmentModifier>(
        *this, "ColorFragmentModifier(HueSaturationLuminanceColorModifier)");
    declare<VibranceColorModifier>();
    declareHosting<VibranceLayerModifier>(*this, "ColorLayerModifier(VibranceColorModifier)");
    declareHosting<VibranceFragmentModifier>(*this, "ColorFragmentModifier(VibranceColorModifier)");
    declare<ExposureColorModifier>();
    declareHosting<ExposureLayerModifier>(*this, "ColorLayerModifier(ExposureColorModifier)");
    declareHosting<ExposureFragmentModifier>(*this, "ColorFragmentModifier(ExposureColorModifier)");
    declare<TemperatureColorModifier>();
    declareHosting<TemperatureLayerModifier>(*this, "ColorLayerModifier(TemperatureColorModifier)");
    declareHosting<TemperatureFragmentModifier>(*this, "ColorFragmentModifier(TemperatureColorModifier)");
    declare<BalanceColorModifier>();
    declareHosting<ColorBalanceLayerModifier>(*this, "ColorLayerModifier(BalanceColorModifier)");
    declareHosting<ColorBalanceFragmentModifier>(*this, "ColorFragmentModifier(BalanceColorModifier)");
}

LayerModifierColorLibrary::~LayerModifierColorLibrary()
{
    // Last declared, first undeclared; each class's handle is cleared with it.
    removeEverything();
}

qix::Library* createLayerModifierColorLibrary()
{
    return new (std::nothrow) LayerModifierColorLibrary();
}
} // namespace kavel
