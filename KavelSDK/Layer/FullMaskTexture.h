#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/FullMaskTexture.kglsl.h>

#include <qix/values/Real.h>

namespace kavel
{
// A mask texture that is the same everywhere: the full mask scaled by the
// opacity. It has no resolution of its own.
class FullMaskTexture : public Texture
{
public:
    qix::Percentage opacity{1.0};

    // None.
    bool collectSamePositionReads(std::vector<const Sampler2dTexture*>& /*reads*/) const override { return true; }

    QIX_CLASS(FullMaskTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::Layer_FullMaskTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/FullMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"dynamic", "True"}}}})
};
} // namespace kavel
