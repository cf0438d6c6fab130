#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/VideoProcessor/PixelizedTexture.kglsl.h>

#include <qix/values/PixelGeometry.h>

namespace kavel
{
// The wrapped texture with its texels magnified into visible squares and a
// grid between them once they are large enough on screen; `resolution` is
// the wrapped texture's grid of texels.
class PixelizedTexture : public DecoratorTexture
{
public:
    qix::PixelSize resolution;

    QIX_CLASS(PixelizedTexture, DecoratorTexture,
              .attributes = {{"shaderSourceCode", shadersource::VideoProcessor_PixelizedTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/VideoProcessor/PixelizedTexture.kglsl\""},
                             {"baseLookupCost", "0.9"}},
              .members = {{QIX_MEMBER(resolution)}})
};
} // namespace kavel
