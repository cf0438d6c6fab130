#include <KavelSDK/Graphics/BlendingMode/Technique/KavelSDKGraphicsBlendingModeTechniqueLibrary.h>

#include <KavelSDK/Graphics/BlendingMode/Technique/BlendingModeTechniques.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKGraphicsBlendingModeTechniqueLibrary::KavelSDKGraphicsBlendingModeTechniqueLibrary()
{
    declare<NormalBlendingModeTechnique>();
    declare<LinearDodgeBlendingModeTechnique>();
    declare<ScreenBlendingModeTechnique>();
    declare<MultiplyBlendingModeTechnique>();
    declare<DissolveBlendingModeTechnique>();
    declare<DarkenBlendingModeTechnique>();
    declare<ColorBurnBlendingModeTechnique>();
    declare<LinearBurnBlendingModeTechnique>();
    declare<DarkerColorBlendingModeTechnique>();
    declare<LightenBlendingModeTechnique>();
    declare<ColorDodgeBlendingModeTechnique>();
    declare<LighterColorBlendingModeTechnique>();
    declare<OverlayBlendingModeTechnique>();
    declare<SoftLightBlendingModeTechnique>();
    declare<HardLightBlendingModeTechnique>();
    declare<VividLightBlendingModeTechnique>();
    declare<LinearLightBlendingModeTechnique>();
    declare<PinLightBlendingModeTechnique>();
    declare<HardMixBlendingModeTechnique>();
    declare<DifferenceBlendingModeTechnique>();
    declare<ExclusionBlendingModeTechnique>();
    declare<SubtractBlendingModeTechnique>();
    declare<DivideBlendingModeTechnique>();
    declare<HueBlendingModeTechnique>();
    declare<SaturationBlendingModeTechnique>();
    declare<ColorBlendingModeTechnique>();
    declare<LuminosityBlendingModeTechnique>();
    declare<AlphaBlendingModeTechnique>();
}

qix::Library* createKavelSDKGraphicsBlendingModeTechniqueLibrary()
{
    return new KavelSDKGraphicsBlendingModeTechniqueLibrary();
}
} // namespace kavel
