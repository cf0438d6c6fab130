#pragma once

#include <KavelSDK/Graphics/PixelEncoder/EncoderFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/PixelEncoder/TextureToMuxedFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/PixelEncoder/TextureToPlanar3dFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/PixelEncoder/TextureToPlanar4dFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/PixelEncoder/TextureToMuxedYCoCgFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/PixelEncoder/TextureToMuxedUYVY422FragmentShader.kglsl.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/Matrix.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

// The fragment shaders that write a texture in the sample layout of a pixel
// format, one full-target pass each; their members are the pass's uniforms.
namespace kavel
{
// The colour of `inputTexture` under the fragment, one input texel per
// output pixel, clamped to 0..1, composited over black when
// `blackOpaqueBackGround`, premultiplied when `premultiplyAlpha`, then
// through `colorSpace`; alpha is scaled by `alphaScaleFactor`.
class EncoderFragmentShader : public graphics::FragmentShader
{
public:
    qix::WeakPointer<Texture> inputTexture;
    graphics::Matrix4d colorSpace;
    qix::Real alphaScaleFactor;
    qix::Boolean blackOpaqueBackGround;
    qix::Boolean premultiplyAlpha;
    qix::Boolean verticalFlip;
    qix::PixelSize outputResolution;

    QIX_CLASS(EncoderFragmentShader, FragmentShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelEncoder_EncoderFragmentShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/PixelEncoder/EncoderFragmentShader.kglsl\""}},
              .members = {{QIX_MEMBER(inputTexture)},
                          {QIX_MEMBER(colorSpace)},
                          {QIX_MEMBER(alphaScaleFactor)},
                          {QIX_MEMBER(blackOpaqueBackGround)},
                          {QIX_MEMBER(premultiplyAlpha)},
                          {QIX_MEMBER(verticalFlip)},
                          {QIX_MEMBER(outputResolution)}})
};

// The encoded colour in one target.
class TextureToMuxedFragmentShader : public EncoderFragmentShader
{
    QIX_CLASS(TextureToMuxedFragmentShader, EncoderFragmentShader,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_PixelEncoder_TextureToMuxedFragmentShader},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/PixelEncoder/TextureToMuxedFragmentShader.kglsl\""}})
};

// Three single-channel targets: the encoded colour's first three components.
class TextureToPlanar3dFragmentShader : public EncoderFragmentShader
{
    QIX_CLASS(TextureToPlanar3dFragmentShader, EncoderFragmentShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelEncoder_TextureToPlanar3dFragmentShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/PixelEncoder/TextureToPlanar3dFragmentShader.kglsl\""}})
};

// Four single-channel targets, alpha last.
class TextureToPlanar4dFragmentShader : public EncoderFragmentShader
{
    QIX_CLASS(TextureToPlanar4dFragmentShader, EncoderFragmentShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_PixelEncoder_TextureToPlanar4dFragmentShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/PixelEncoder/TextureToPlanar4dFragmentShader.kglsl\""}})
};

// (Co + 128/255, Cg + 128/255, 0, Y) in one target, as the YCoCg decoder
// reads it.
class TextureToMuxedYCoCgFragmentShader : public EncoderFragmentShader
{
    QIX_CLASS(TextureToMuxedYCoCgFragmentShader, EncoderFragmentShader,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_PixelEncoder_TextureToMuxedYCoCgFragmentShader},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/PixelEncoder/TextureToMuxedYCoCgFragmentShader.kglsl\""}})
};

// Packed 4:2:2 in a two-channel target as wide as the picture: (Cb, Y) on
// even columns, (Cr, Y) on odd ones.
class TextureToMuxedUYVY422FragmentShader : public EncoderFragmentShader
{
    QIX_CLASS(TextureToMuxedUYVY422FragmentShader, EncoderFragmentShader,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_PixelEncoder_TextureToMuxedUYVY422FragmentShader},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/PixelEncoder/TextureToMuxedUYVY422FragmentShader.kglsl\""}})
};
} // namespace kavel
