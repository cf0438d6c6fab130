#pragma once

#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.h>

#include <qix/core/Object.h>

#include <cstdint>
#include <vector>

namespace graphics
{
class Pixel2dBuffer;
class PixelFormat;
} // namespace graphics

namespace kavel
{
// The decoder texture of one stream's format and resolution, and its
// samplers in member order, so that a new frame costs only a switch of the
// samplers' buffers and never a new shader.
struct PixelDecoderBinding
{
    qix::Ref<DecoderTexture> texture;
    // The texture's own Sampler2d members; not owned.
    std::vector<graphics::Sampler2d*> samplers;

    // Points sampler i at buffer i, one per plane, for as many as both
    // lists hold: surplus buffers are ignored and the samplers beyond the
    // buffers keep what they had. Answers the texture.
    DecoderTexture* bindBuffers(const std::vector<graphics::Pixel2dBuffer*>& buffers);
    // Deletes the texture and forgets its samplers.
    void release();
};

// The decoder for frames of the format at the resolution: its class chosen
// by the layout, falling back to the plain colour matrix on the first plane
// for layouts without a decoder of their own, and its members set: the
// resolution, the format's colour matrix, a copy of the interpreter (the
// format's premultiplied or straight one without), the alpha scale.
PixelDecoderBinding createPixelDecoder(const graphics::PixelFormat& format, int32_t width, int32_t height,
                                       const AlphaInterpreter* alphaInterpreter = nullptr);
} // namespace kavel
