#pragma once

#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Node/NodeClassGenerator.h>

#include <Plugins/Layer/Modifier/ColorFragmentModifier.kglsl.h>
#include <Plugins/Layer/Modifier/ColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/ModifyColorTexture.kglsl.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

namespace kavel
{
// A colour block: a shader object turning one colour, read at a texture
// coordinate, into another. Its behaviour is its dialect source; its members
// are that source's uniforms.
class ColorModifier : public qix::Object
{
public:
    QIX_CLASS(ColorModifier, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_ColorModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/ColorModifier.kglsl\""}})
};

// The input texture recoloured through a colour block, mixed with the input
// by the first channel of the mask texture. It owns none of the three.
class ModifyColorTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> maskTexture;
    qix::WeakPointer<ColorModifier> colorModifier;

    // The input's and the mask's, while the colour block reads no picture
    // of its own (it holds no sampler, pointer or list).
    bool collectSamePositionReads(std::vector<const Sampler2dTexture*>& reads) const override;

    QIX_CLASS(ModifyColorTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_ModifyColorTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/ModifyColorTexture.kglsl\""}},
              .members = {{QIX_MEMBER(inputTexture)}, {QIX_MEMBER(maskTexture)}, {QIX_MEMBER(colorModifier)}})
};

class ColorLayerModifierClassGenerator;

// A layer modifier that recolours its input through the colour block its
// class names in "shader": "ColorLayerModifier(X)" is the modifier of the
// block class X. Every modify rewires its one texture and returns it.
class ColorLayerModifier : public ShaderHost<LayerModifier, ColorModifier>
{
public:
    // The input (set even when the input has no texture: drawing an unset
    // input is refused by the shading chain), the modifier's mask and the
    // hosted block.
    Texture* modify(const LayerTexture& input) override;

    ModifyColorTexture& getModifyColorTexture() noexcept { return modified; }

private:
    ModifyColorTexture modified;

    QIX_CLASS(ColorLayerModifier, LayerModifier, .abstract = true,
              .templates = {
                  {.name = "ColorLayerModifier", .create = &qix::makeGenerator<ColorLayerModifierClassGenerator>}})
};

class ColorLayerModifierClassGenerator : public OneParameterClassGenerator<ColorLayerModifier>
{
public:
    using ColorLayerModifierClass = GeneratedClass;
    ColorLayerModifierClassGenerator() : OneParameterClassGenerator("ColorLayerModifier", "shader") {}
};

class ColorFragmentModifierClassGenerator;

// A fragment modifier that recolours every fragment a renderer draws through
// the colour block its class names in "shader", mixed by its intensity
// (unclamped). The element itself is the shader object: its two members
// are the uniforms.
class ColorFragmentModifier : public ShaderHost<FragmentModifier, ColorModifier>
{
public:
    qix::WeakPointer<ColorModifier> colorModifier;
    qix::Percentage intensity{1.0};

    // Makes the hosted block and points `colorModifier` at it.
    bool onPreload() override;

    QIX_CLASS(ColorFragmentModifier, FragmentModifier, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_ColorFragmentModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/ColorFragmentModifier.kglsl\""},
                             {"mainValue", "\"intensity\""}},
              .members = {{QIX_MEMBER(colorModifier), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(intensity), .attributes = {{"default", "1.0"}}}},
              .templates = {{.name = "ColorFragmentModifier",
                             .create = &qix::makeGenerator<ColorFragmentModifierClassGenerator>}})
};

class ColorFragmentModifierClassGenerator : public OneParameterClassGenerator<ColorFragmentModifier>
{
public:
    using ColorFragmentModifierClass = GeneratedClass;
    ColorFragmentModifierClassGenerator() : OneParameterClassGenerator("ColorFragmentModifier", "shader") {}
};
} // namespace kavel
