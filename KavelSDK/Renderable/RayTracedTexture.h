#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Renderable/RayTracedTexture.kglsl.h>

#include <graphics/Matrix.h>

namespace kavel
{
// The base of the textures that trace one ray per fragment. The renderer
// fills both matrices before it draws; they start as the identity.
class RayTracedTexture : public Texture
{
public:
    graphics::Matrix4d inverseProjectionMatrix;
    graphics::Matrix4d inverseModelViewMatrix;

    QIX_CLASS(RayTracedTexture, Texture, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Renderable_RayTracedTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Renderable/RayTracedTexture.kglsl\""}},
              .members = {{QIX_MEMBER(inverseProjectionMatrix), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(inverseModelViewMatrix), .attributes = {{"dynamic", "True"}}}})
};
} // namespace kavel
