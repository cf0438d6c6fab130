#pragma once

#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/ApplyColorMatrix.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/MuxedUYVY422ToTexture.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/MuxedUYVY422RGBAToTexture.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/MuxedYUYV422ToTexture.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/Planar3dToTexture.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/Planar4dToTexture.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/YCoCgToTexture.kglsl.h>
#include <KavelSDK/Graphics/PixelDecoder/BlendFieldsDeinterlacedTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/Matrix.h>
#include <graphics/Sampler.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Real.h>

// Textures that turn the raw planes of one video frame into RGBA, each by its
// pixel layout. The decoding runs in the shader that samples them.
namespace kavel
{
// A decoded picture of `resolution`: the layout's samples, through the
// alpha interpreter and the colour-space matrix.
class DecoderTexture : public LeafTexture
{
public:
    graphics::Matrix4d colorSpaceTransformation;
    qix::OwnedPointer<AlphaInterpreter> alphaInterpreter;
    qix::Real alphaScaleFactor;

    QIX_CLASS(DecoderTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_DecoderTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/PixelDecoder/DecoderTexture.kglsl\""}},
              .members = {{QIX_MEMBER(colorSpaceTransformation)},
                          {QIX_MEMBER(alphaInterpreter)},
                          {QIX_MEMBER(alphaScaleFactor)}})
};

// One plane of packed samples, each through the colour matrix.
class ApplyColorMatrix : public DecoderTexture
{
public:
    graphics::Sampler2d sampler;

    QIX_CLASS(ApplyColorMatrix, DecoderTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_ApplyColorMatrix},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/PixelDecoder/ApplyColorMatrix.kglsl\""},
                             {"baseLookupCost", "0.6"}},
              .members = {{QIX_MEMBER(sampler)}})
};

// Packed 4:2:2, (Cb, Y0) (Cr, Y1) in two channels.
class MuxedUYVY422ToTexture : public DecoderTexture
{
public:
    graphics::Sampler2d sampler;

    QIX_CLASS(MuxedUYVY422ToTexture, DecoderTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_MuxedUYVY422ToTexture},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/PixelDecoder/MuxedUYVY422ToTexture.kglsl\""},
                             {"baseLookupCost", "1.6"}},
              .members = {{QIX_MEMBER(sampler)}})
};

// Packed 4:2:2, (Cb, Y0, Cr, Y1) in the four channels of a half-width plane.
class MuxedUYVY422RGBAToTexture : public DecoderTexture
{
public:
    graphics::Sampler2d sampler;

    QIX_CLASS(MuxedUYVY422RGBAToTexture, DecoderTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_MuxedUYVY422RGBAToTexture},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/PixelDecoder/MuxedUYVY422RGBAToTexture.kglsl\""},
                             {"baseLookupCost", "1.6"}},
              .members = {{QIX_MEMBER(sampler)}})
};

// Packed 4:2:2, (Y0, Cb) (Y1, Cr) in two channels.
class MuxedYUYV422ToTexture : public DecoderTexture
{
public:
    graphics::Sampler2d sampler;

    QIX_CLASS(MuxedYUYV422ToTexture, DecoderTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_MuxedYUYV422ToTexture},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/PixelDecoder/MuxedYUYV422ToTexture.kglsl\""},
                             {"baseLookupCost", "1.6"}},
              .members = {{QIX_MEMBER(sampler)}})
};

// Three planes, one component each.
class Planar3dToTexture : public DecoderTexture
{
public:
    graphics::Sampler2d sampler1;
    graphics::Sampler2d sampler2;
    graphics::Sampler2d sampler3;

    QIX_CLASS(Planar3dToTexture, DecoderTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_Planar3dToTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/PixelDecoder/Planar3dToTexture.kglsl\""},
                             {"baseLookupCost", "0.6"}},
              .members = {{QIX_MEMBER(sampler1)}, {QIX_MEMBER(sampler2)}, {QIX_MEMBER(sampler3)}})
};

// Four planes, the fourth the alpha.
class Planar4dToTexture : public DecoderTexture
{
public:
    graphics::Sampler2d sampler1;
    graphics::Sampler2d sampler2;
    graphics::Sampler2d sampler3;
    graphics::Sampler2d sampler4;

    QIX_CLASS(Planar4dToTexture, DecoderTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_Planar4dToTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/PixelDecoder/Planar4dToTexture.kglsl\""},
                             {"baseLookupCost", "0.8"}},
              .members = {
                  {QIX_MEMBER(sampler1)}, {QIX_MEMBER(sampler2)}, {QIX_MEMBER(sampler3)}, {QIX_MEMBER(sampler4)}})
};

// Scaled YCoCg samples.
class YCoCgToTexture : public DecoderTexture
{
public:
    graphics::Sampler2d sampler;

    QIX_CLASS(YCoCgToTexture, DecoderTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_YCoCgToTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/PixelDecoder/YCoCgToTexture.kglsl\""}},
              .members = {{QIX_MEMBER(sampler)}})
};

// The two fields of an interlaced frame blended into one picture of twice a
// field's height; each field is read twice per fragment.
class BlendFieldsDeinterlacedTexture : public Texture
{
public:
    qix::WeakPointer<Texture> currentFrame;
    qix::WeakPointer<Texture> previousFrame;

    QIX_CLASS(BlendFieldsDeinterlacedTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelDecoder_BlendFieldsDeinterlacedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/PixelDecoder/BlendFieldsDeinterlacedTexture.kglsl\""},
                             {"baseLookupCost", "0.9"}},
              .members = {{QIX_MEMBER(currentFrame), .attributes = {{"numLookups", "2"}}},
                          {QIX_MEMBER(previousFrame), .attributes = {{"numLookups", "2"}}}})
};
} // namespace kavel
