#pragma once

#include <Plugins/AVStreaming/Streamer/MixTexture.kglsl.h>

#include <KavelSDK/Graphics/Texture/Texture.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

namespace kavel
{
// Two textures blended by a factor (0 the first, 1 the second), on
// premultiplied colours; the streamer's video side blends neighbouring
// frames with it. A texel whose mixed alpha is 0 is transparent black.
class MixTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture1;
    qix::WeakPointer<Texture> inputTexture2;
    qix::Percentage factor;

    QIX_CLASS(MixTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::AVStreamingStreamer_MixTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/AVStreaming/Streamer/MixTexture.kglsl\""},
                             {"baseLookupCost", "0.3"}},
              .members = {{QIX_MEMBER(inputTexture1)}, {QIX_MEMBER(inputTexture2)}, {QIX_MEMBER(factor)}})
};
} // namespace kavel
