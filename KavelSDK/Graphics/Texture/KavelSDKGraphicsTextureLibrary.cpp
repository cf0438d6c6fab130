#include <KavelSDK/Graphics/Texture/KavelSDKGraphicsTextureLibrary.h>

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

namespace kavel
{
// The classes at their places in the module's order; the places between them
// are the texture operators', depth maps', directional maps' and 3D textures'.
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
    declare<Sampler2dTexture>();
    declare<SamplerRectangleTexture>();
    declare<HelpersTextureWithOpacity>();
}

qix::Library* createKavelSDKGraphicsTextureLibrary()
{
    return new KavelSDKGraphicsTextureLibrary();
}
} // namespace kavel
