#pragma once

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/BlendingMode/CustomBlendFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/PerComponentBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/ReplaceBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <graphics/GraphicsEnumerations.h>

namespace kavel
{
// Blending off: the source overwrites the target, premultiplied into a
// window and into targets whose first render target stores premultiplied
// colour, straight into others.
class ReplaceBlendingModeTechnique : public BlendingModeTechnique
{
public:
    void begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target) override;
    BlendFragmentShader* getBlendFragmentShader() override;

    StraightBlendFragmentShader straightShader;
    AlphaPremulBlendFragmentShader premultipliedShader;
    // Decided anew by every begin.
    bool outputPremultiplied = false;

    QIX_CLASS(ReplaceBlendingModeTechnique, BlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_ReplaceBlendingModeTechnique},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/BlendingMode/ReplaceBlendingModeTechnique.kglsl\""}})
};

// Fixed-function blending with the equations and factors its subclass
// gives, set only where the context's state differs.
class NativeBlendingModeTechnique : public BlendingModeTechnique
{
public:
    // A colour factor not given yet.
    static constexpr int32_t unsetFactor = -1;

    void begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target) override;
    // Given add, add, unset, unset, one, oneMinusSourceAlpha; sets at least
    // the two colour factors.
    virtual void getBlendingFunction(int32_t& equationRgb, int32_t& equationAlpha, int32_t& sourceRgb,
                                     int32_t& destinationRgb, int32_t& sourceAlpha, int32_t& destinationAlpha) = 0;

    QIX_CLASS(NativeBlendingModeTechnique, BlendingModeTechnique, .abstract = true)
};

// A native technique with one blend fragment shader of its own.
template <class Shader>
class NativeBlendingModeTechniqueWithShader : public NativeBlendingModeTechnique
{
public:
    BlendFragmentShader* getBlendFragmentShader() override { return &blendShader; }

    Shader blendShader;
};

class CustomBlendFragmentShader;

// Blending off: the fragment stage reads a copy of the target, taken once at
// begin, and blends with the technique's compute. The copy frame buffer is
// kept from draw to draw and made anew only for other target parameters.
class ShaderBlendingModeTechnique : public BlendingModeTechnique
{
public:
    ShaderBlendingModeTechnique();
    ~ShaderBlendingModeTechnique() override;

    void begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target) override;
    void end(graphics::GraphicsContext& context) override;
    BlendFragmentShader* getBlendFragmentShader() override;
    void release(graphics::GraphicsContext& context) override;

    CustomBlendFragmentShader& getCustomBlendShader() const { return *blendShader; }
    graphics::FrameBuffer* getTargetCopy() const noexcept { return targetCopy; }
    Sampler2dTexture& getTargetCopyTexture() noexcept { return targetCopyTexture; }
    UniformTexture& getTransparentTexture() noexcept { return transparentTexture; }

private:
    qix::Ref<CustomBlendFragmentShader> blendShader;
    graphics::FrameBuffer* targetCopy = nullptr;
    Sampler2dTexture targetCopyTexture;
    UniformTexture transparentTexture;
    // Whether the last begin had a target: a window is never blended
    // against the copy of some frame buffer.
    bool drawingIntoFrameBuffer = false;
    // The copy's failure is told once per technique.
    bool copyFailureReported = false;

    QIX_CLASS(ShaderBlendingModeTechnique, BlendingModeTechnique, .abstract = true)
};

// Blends in the shader against what the target held before the draw.
class CustomBlendFragmentShader : public BlendFragmentShader
{
public:
    qix::WeakPointer<Texture> previousTarget;
    qix::WeakPointer<ShaderBlendingModeTechnique> blendingMode;

    QIX_CLASS(CustomBlendFragmentShader, BlendFragmentShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_BlendingMode_CustomBlendFragmentShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/BlendingMode/CustomBlendFragmentShader.kglsl\""}},
              .members = {{QIX_MEMBER(previousTarget)}, {QIX_MEMBER(blendingMode)}})
};

// A shader technique whose overlap treats each colour channel alone.
class PerComponentBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(PerComponentBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_PerComponentBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/PerComponentBlendingModeTechnique.kglsl\""}})
};
} // namespace kavel
