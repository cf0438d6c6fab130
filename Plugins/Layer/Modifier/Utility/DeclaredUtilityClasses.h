#pragma once

#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/values/EnumerationTypes.h>

// The pixel utilities and the frame-history modifiers of the utility
// family, with their blocks: registered in their places, they resolve and
// can be made and stored; they have no members or shading of their own yet
// and modify nothing. The hosting modifiers are declared on their block's
// generated class.

namespace kavel
{
#define KAVEL_DECLARED_UTILITY_CLASS(Name, Base, ...)                                                                  \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base __VA_OPT__(, ) __VA_ARGS__)                                                               \
    };

// A modifier of the family that answers none for now.
#define KAVEL_DECLARED_UTILITY_MODIFIER(Name, Base, ...)                                                               \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        Texture* modify(const LayerTexture& /*input*/) override { return nullptr; }                                    \
        QIX_CLASS(Name, Base __VA_OPT__(, ) __VA_ARGS__)                                                               \
    };

KAVEL_DECLARED_UTILITY_CLASS(DiscardAlphaColorModifier, ColorModifier)
KAVEL_DECLARED_UTILITY_CLASS(DiscardAlphaLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_UTILITY_CLASS(AlphaChokerModifiedTexture, ModifiedTexture, .attributes = {{"baseLookupCost", "1.5"}})
KAVEL_DECLARED_UTILITY_CLASS(AlphaChokerLayerModifier, ModifiedTextureLayerModifier)
KAVEL_DECLARED_UTILITY_CLASS(DepthToNormalModifiedTexture, ModifiedTexture,
                             .attributes = {{"baseLookupCost", "3.0"}, {"inputTextureNumLookups", "3"}})
KAVEL_DECLARED_UTILITY_CLASS(DepthToNormalLayerModifier, ModifiedTextureLayerModifier)
KAVEL_DECLARED_UTILITY_CLASS(ColorSpaceConverterColorModifier, ColorModifier)
KAVEL_DECLARED_UTILITY_CLASS(ColorSpaceConverterLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_UTILITY_CLASS(OverlayModifiedTexture, ModifiedTexture, .attributes = {{"baseLookupCost", "1.5"}})
KAVEL_DECLARED_UTILITY_MODIFIER(OverlayLayerModifier, PreRasterizableLayerModifier,
                                .attributes = {{"secondValue", "\"blendingMode\""}})

// Keeps the previous frame of its input for its subclasses.
class FrameDelayBasedLayerModifier : public LayerModifier
{
public:
    QIX_CLASS(FrameDelayBasedLayerModifier, LayerModifier, .abstract = true)
};

KAVEL_DECLARED_UTILITY_CLASS(FrameDelayModifiedTexture, ModifiedTexture)
KAVEL_DECLARED_UTILITY_MODIFIER(FrameDelayLayerModifier, FrameDelayBasedLayerModifier,
                                .attributes = {{"secondValue", "\"blendingMode\""}})
KAVEL_DECLARED_UTILITY_CLASS(OpticalFlowModifiedTexture, Texture)
KAVEL_DECLARED_UTILITY_MODIFIER(OpticalFlowLayerModifier, FrameDelayBasedLayerModifier)

#undef KAVEL_DECLARED_UTILITY_MODIFIER
#undef KAVEL_DECLARED_UTILITY_CLASS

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
} // namespace kavel
