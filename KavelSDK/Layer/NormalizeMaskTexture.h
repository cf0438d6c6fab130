#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/NormalizeMaskTexture.kglsl.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
// The last step of combining masks: another mask texture, inverted on
// request and scaled by a final opacity. Its resolution is its mask's.
class NormalizeMaskTexture : public Texture
{
public:
    qix::WeakPointer<Texture> maskTexture;
    // Set by the owner before each use.
    qix::Percentage opacity;
    qix::Boolean invert;

    QIX_CLASS(NormalizeMaskTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::Layer_NormalizeMaskTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/NormalizeMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(maskTexture)},
                          {QIX_MEMBER(opacity), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(invert)}})
};
} // namespace kavel
