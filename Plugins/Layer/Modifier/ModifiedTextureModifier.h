#pragma once

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <Plugins/Layer/Modifier/MaskMixedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/ModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/SimpleModifiedTexture.kglsl.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
// Two textures mixed by a mask's first channel: the second as far as the
// mask covers, the rest of the first, plus the first at the source level.
class MaskMixedTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture1;
    qix::WeakPointer<Texture> inputTexture2;
    qix::WeakPointer<Texture> maskTexture;
    qix::Percentage sourceLevel;

    QIX_CLASS(MaskMixedTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_MaskMixedTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/MaskMixedTexture.kglsl\""},
                             {"baseLookupCost", "0.7"}},
              .members = {{QIX_MEMBER(inputTexture1)},
                          {QIX_MEMBER(inputTexture2)},
                          {QIX_MEMBER(maskTexture)},
                          {QIX_MEMBER(sourceLevel)}})
};

// A shading block computing a new colour from its input texture, given the
// mask's value as its intensity; where the mask is exactly 0 it shows the
// input without being evaluated. A concrete block that reads its input n
// times declares the class attribute "inputTextureNumLookups" n.
class ModifiedTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> maskTexture;

    // The input's lookups counted as the class declares them.
    void computeLookupInfo() override;

    QIX_CLASS(ModifiedTexture, Texture, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_ModifiedTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/ModifiedTexture.kglsl\""}},
              .members = {{QIX_MEMBER(inputTexture)}, {QIX_MEMBER(maskTexture)}})
};

// The input mixed with a ready-made texture by the mask.
class SimpleModifiedTexture : public ModifiedTexture
{
public:
    qix::WeakPointer<Texture> modifiedTexture;

    QIX_CLASS(SimpleModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_SimpleModifiedTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/SimpleModifiedTexture.kglsl\""}},
              .members = {{QIX_MEMBER(modifiedTexture)}})
};

// A layer modifier whose shading may read its input many times: an input
// whose own shading costs more than a few lookups is first drawn into a
// texture of the modifier's (automatically, or always while preRasterize
// is on), so that it is evaluated once per pixel.
class PreRasterizableLayerModifier : public LayerModifier
{
public:
    qix::Boolean autoPreRasterize{true};
    qix::Boolean preRasterize;
    RenderingQuality preRasterizeQuality;

    // Above this lookup cost an automatic modifier draws its input first.
    static constexpr double preRasterizeCost = 6.0;

    // What the modifier's shading reads: the input texture, or its copy
    // drawn at the canvas resolution; none without input texture or when
    // nothing could be drawn.
    Texture* preRasterizeIfNeeded(const LayerTexture& input);

    FrameBufferRenderer& getPreRasterizer() noexcept { return preRasterizer; }

    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(PreRasterizableLayerModifier, LayerModifier, .abstract = true,
              .members = {{QIX_MEMBER(autoPreRasterize), .attributes = {{"default", "True"}, {"advanced", "True"}}},
                          {QIX_MEMBER(preRasterize), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(preRasterizeQuality), .attributes = {{"advanced", "True"}}}})

private:
    void initializePreRasterizer();

    FrameBufferRenderer preRasterizer;
};

class ModifiedTextureLayerModifierClassGenerator;

// A layer modifier whose output is the modified-texture block its class
// names in "shader": "ModifiedTextureLayerModifier(X)" applies the block X
// to its (possibly pre-rasterized) input.
class ModifiedTextureLayerModifier : public ShaderHost<PreRasterizableLayerModifier, ModifiedTexture>
{
public:
    // None without input texture, pre-rasterized copy or block.
    Texture* modify(const LayerTexture& input) override;

    QIX_CLASS(ModifiedTextureLayerModifier, PreRasterizableLayerModifier, .abstract = true,
              .templates = {{.name = "ModifiedTextureLayerModifier",
                             .create = &qix::makeGenerator<ModifiedTextureLayerModifierClassGenerator>}})
};

class ModifiedTextureLayerModifierClassGenerator : public OneParameterClassGenerator<ModifiedTextureLayerModifier>
{
public:
    using ModifiedTextureLayerModifierClass = GeneratedClass;
    ModifiedTextureLayerModifierClassGenerator() : OneParameterClassGenerator("ModifiedTextureLayerModifier", "shader")
    {
    }
};
} // namespace kavel
