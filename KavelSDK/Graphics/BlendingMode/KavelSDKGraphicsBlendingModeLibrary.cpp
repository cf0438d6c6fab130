#include <KavelSDK/Graphics/BlendingMode/KavelSDKGraphicsBlendingModeLibrary.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/BlendingMode/BlendingModeTechniques.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/KavelSDKGraphicsBlendingModeTechniqueLibrary.h>

namespace kavel
{
// The module's classes in registration order, then its sub-library; the
// sub-library goes first at teardown, then the classes in reverse.
KavelSDKGraphicsBlendingModeLibrary::KavelSDKGraphicsBlendingModeLibrary()
{
    declare<ReplaceBlendingModeTechnique>();
    declare<NativeBlendingModeTechnique>();
    declare<ShaderBlendingModeTechnique>();
    declare<PerComponentBlendingModeTechnique>();
    declare<BlendFragmentShader>();
    declare<StraightBlendFragmentShader>();
    declare<AlphaPremulBlendFragmentShader>();
    declare<MultiplyBlendFragmentShader>();
    declare<DissolveBlendFragmentShader>();
    declare<CustomBlendFragmentShader>();
    addSubLibrary(createKavelSDKGraphicsBlendingModeTechniqueLibrary());
}

qix::Library* createKavelSDKGraphicsBlendingModeLibrary()
{
    return new KavelSDKGraphicsBlendingModeLibrary();
}
} // namespace kavel
