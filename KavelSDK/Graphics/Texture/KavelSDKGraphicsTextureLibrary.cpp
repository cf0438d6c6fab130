#include <KavelSDK/Graphics/Texture/KavelSDKGraphicsTextureLibrary.h>

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

namespace kavel
{
KavelSDKGraphicsTextureLibrary::KavelSDKGraphicsTextureLibrary()
{
    declare<AlphaInterpreter>();
    declare<IgnoreAlphaInterpreter>();
    declare<StraightAlphaInterpreter>();
    declare<PremultipliedAlphaInterpreter>();
    declare<Texture>();
    declare<LeafTexture>();
    declare<DecoratorTexture>();
    declare<HelpersTexture>();
    declare<SingleComponentTexture>();
    declare<UniformTexture>();
    declare<Sampler2dTexture>();
    declare<SamplerRectangleTexture>();
    declare<ModifyPositionTexture>();
    declare<HelpersTextureWithOpacity>();
    declare<ApplyMaskTexture>();
    declare<ApplyUVMapTexture>();
    declare<ExtractedTexture>();
    declare<DepthMap>();
    declare<EmptyDepthMap>();
    declare<Sampler2dDepthMap>();
    declare<DirectionalMap>();
    declare<SamplerCubeDirectionalMap>();
    declare<Texture3d>();
    declare<Sampler3dTexture>();
}

qix::Library* createKavelSDKGraphicsTextureLibrary()
{
    return new KavelSDKGraphicsTextureLibrary();
}
} // namespace kavel
