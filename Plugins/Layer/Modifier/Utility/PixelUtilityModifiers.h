#pragma once

#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Modifier/Utility/AlphaChokerModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Utility/ColorSpaceConverterColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Utility/DepthToNormalModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Utility/DiscardAlphaColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Utility/OverlayModifiedTexture.kglsl.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

// The pixel utilities of the utility family: discard alpha, colour-space
// conversion, alpha choker, depth to normal and overlay, with their blocks.
// The colour and modified-texture hosts are declared on their block's
// generated class and take the block's members as their own.

namespace kavel
{
// The layer made opaque, its colour premultiplied by its alpha first when asked.
class DiscardAlphaColorModifier : public ColorModifier
{
public:
    qix::Boolean premultiplyByAlpha;

    QIX_CLASS(DiscardAlphaColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Utility_DiscardAlphaColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Utility/DiscardAlphaColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(premultiplyByAlpha), .attributes = {{"default", "False"}}}})
};

class DiscardAlphaLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(DiscardAlphaLayerModifier, ColorLayerModifier)
};

// The colour spaces the colour-space converter turns colours into.
class ColorConversion : public qix::Enumeration
{
public:
    enum : int32_t
    {
        RgbToCmyk = 0,
        RgbToYuvItu601 = 1,
        RgbToYuvItu601FullScale = 2,
        RgbToYuvItu709 = 3
    };

    QIX_ENUMERATION(ColorConversion, .elements = {{"RgbToCmyk", RgbToCmyk},
                                                  {"RgbToYuvItu601", RgbToYuvItu601},
                                                  {"RgbToYuvItu601FullScale", RgbToYuvItu601FullScale},
                                                  {"RgbToYuvItu709", RgbToYuvItu709}})
};

// RGB as CMY (black giving no ink at all) or as Y, U and V; alpha kept.
class ColorSpaceConverterColorModifier : public ColorModifier
{
public:
    ColorConversion conversionType;

    QIX_CLASS(ColorSpaceConverterColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Utility_ColorSpaceConverterColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Utility/ColorSpaceConverterColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(conversionType), .attributes = {{"default", "\"RgbToCmyk\""}}}})
};

class ColorSpaceConverterLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(ColorSpaceConverterLayerModifier, ColorLayerModifier)
};

// The alpha taken as the minimum (negative choke) or the maximum over a
// ring of `iterations` samples |choke| x `size` away; colour untouched.
class AlphaChokerModifiedTexture : public ModifiedTexture
{
public:
    AlphaChokerModifiedTexture();

    qix::Real choke{-1.0};
    qix::PositiveInteger iterations{8};
    Canvas2dSize size;

    // The input read once per sample and once more, the mask not counted:
    // taken again at every costing, as the iterations may have changed.
    void computeLookupInfo() override;

    QIX_CLASS(AlphaChokerModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Utility_AlphaChokerModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Utility/AlphaChokerModifiedTexture.kglsl\""},
                             {"baseLookupCost", "1.5"}},
              .members = {{QIX_MEMBER(choke), .attributes = {{"default", "-1.0"}}},
                          {QIX_MEMBER(iterations), .attributes = {{"default", "8"}}},
                          {QIX_MEMBER(size), .attributes = {{"default", "{width=1.0, height=1.0, linked=True, "
                                                                        "unit=\"pixels\"}"}}}})
};

// The block on the input itself and the modifier's mask: the input is
// never drawn first, whatever the pre-rasterization settings say.
class AlphaChokerLayerModifier : public ModifiedTextureLayerModifier
{
public:
    Texture* modify(const LayerTexture& input) override;

    QIX_CLASS(AlphaChokerLayerModifier, ModifiedTextureLayerModifier)
};

// A normal map from the depth in the input's red channel; the mask scales
// only the alpha. A smaller `softFactor` gives steeper normals.
class DepthToNormalModifiedTexture : public ModifiedTexture
{
public:
    qix::Percentage softFactor{0.1};

    QIX_CLASS(DepthToNormalModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Utility_DepthToNormalModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Utility/DepthToNormalModifiedTexture.kglsl\""},
                             {"baseLookupCost", "3.0"},
                             {"inputTextureNumLookups", "3"}},
              .members = {{QIX_MEMBER(softFactor), .attributes = {{"default", "0.1"}}}})
};

// As the alpha choker's host: the block on the input itself.
class DepthToNormalLayerModifier : public ModifiedTextureLayerModifier
{
public:
    Texture* modify(const LayerTexture& input) override;

    QIX_CLASS(DepthToNormalLayerModifier, ModifiedTextureLayerModifier)
};

// The modified texture over the input (under it with invertBlendingOrder)
// through the blending technique, both premultiplied and faded to their
// levels, the result un-premultiplied and mixed with the input by the mask
// weight times the mask texture's red channel.
class OverlayModifiedTexture : public ModifiedTexture
{
public:
    qix::Percentage inputLevel{1.0};
    qix::Percentage modifiedLevel{1.0};
    qix::Boolean invertBlendingOrder;
    qix::WeakPointer<Texture> modifiedTexture;
    qix::WeakPointer<BlendingModeTechnique> blendingMode;

    QIX_CLASS(OverlayModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Utility_OverlayModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Utility/OverlayModifiedTexture.kglsl\""},
                             {"baseLookupCost", "1.5"}},
              .members = {{QIX_MEMBER(inputLevel), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(modifiedLevel), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(invertBlendingOrder), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(modifiedTexture)},
                          {QIX_MEMBER(blendingMode)}})
};

// Its input through a modifier stack of its own, laid over the input with
// a blending mode. Its levels and blending order are its block's members.
class OverlayLayerModifier : public PreRasterizableLayerModifier
{
public:
    OverlayLayerModifier();

    qix::OwnedVector<LayerModifier> modifiers;
    BlendingMode blendingMode{BlendingMode::normal};

    // None without (pre-rasterized) input; a stack answering none overlays
    // the input on itself.
    Texture* modify(const LayerTexture& input) override;

    OverlayModifiedTexture& getOverlay() noexcept { return overlay; }

    class OverlayLayerModifierClass;
    static qix::Class* createOverlayLayerModifierClass();

    QIX_CLASS(OverlayLayerModifier, PreRasterizableLayerModifier, .attributes = {{"secondValue", "\"blendingMode\""}},
              .members = {{QIX_MEMBER(modifiers)},
                          {.name = "inputLevel", .type = "Percentage", .attributes = {{"default", "1.0"}}},
                          {.name = "modifiedLevel", .type = "Percentage", .attributes = {{"default", "1.0"}}},
                          {.name = "invertBlendingOrder", .type = "Boolean", .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}}})

private:
    OverlayModifiedTexture overlay;
};
} // namespace kavel
