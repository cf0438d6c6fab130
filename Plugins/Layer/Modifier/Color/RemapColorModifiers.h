#pragma once

#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/Color/ColorizeColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/FunctionColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/TritoneColorModifier.kglsl.h>

#include <Plugins/Layer/Mask/ColorSelectors.h>

#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>

// The colour blocks that remap a colour through a level: colorize (a
// selected level through a gradient), tritone (a channel through a level
// curve onto three colours) and the function block (chosen channels through
// a scalar function), with the layer and fragment modifiers made from them.

namespace kavel
{
class ColorizeColorModifier : public ColorModifier
{
public:
    ColorizeColorModifier();

    qix::OwnedPointer<ColorSelector> colorSelector;
    qix::OwnedPointer<Function> gradient;

    static constexpr const char* gradientClassExpression =
        "OwnedPointer(Function({input=Percentage,output=ColorWithAlpha}))";

    QIX_CLASS(ColorizeColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_ColorizeColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/ColorizeColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(colorSelector), .attributes = {{"default", "=> 'ChannelColorSelector void"}}},
                          {QIX_MEMBER(gradient), .type = gradientClassExpression,
                           .attributes = {{"default", "=> 'TritoneColorFunction void"}}}})
};

// Older documents kept a colour mask under "mask" where the block's
// selector now stands: it is read into a selector of the same kind.
class ColorizeLayerModifier : public ColorLayerModifier
{
public:
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(ColorizeLayerModifier, ColorLayerModifier)
};

class ColorizeFragmentModifier : public ColorFragmentModifier
{
public:
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(ColorizeFragmentModifier, ColorFragmentModifier)
};

class TritoneColorModifier : public ColorModifier
{
public:
    TextureChannel channel{TextureChannel::luminance};
    ColorLevelCurve level;
    qix::Percentage threshold{0.5};
    qix::ColorWithAlpha lowColor{0.0, 0.0, 0.0, 1.0};
    qix::ColorWithAlpha mediumColor{0.5, 0.5, 0.5, 1.0};
    qix::ColorWithAlpha highColor{1.0, 1.0, 1.0, 1.0};

    QIX_CLASS(TritoneColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_TritoneColorModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Color/TritoneColorModifier.kglsl\""}},
              .members = {
                  {QIX_MEMBER(channel), .attributes = {{"default", "\"luminance\""}}},
                  {QIX_MEMBER(level)},
                  {QIX_MEMBER(threshold), .attributes = {{"default", "0.5"}}},
                  {QIX_MEMBER(lowColor), .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"}}},
                  {QIX_MEMBER(mediumColor), .attributes = {{"default", "{red=0.5, green=0.5, blue=0.5, alpha=1.}"}}},
                  {QIX_MEMBER(highColor), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}}}})
};

class TritoneLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(TritoneLayerModifier, ColorLayerModifier)
};

class FunctionColorModifier : public ColorModifier
{
public:
    FunctionColorModifier();

    TextureChannelFlags channels;
    qix::OwnedPointer<Function> function;

    static constexpr const char* functionClassExpression =
        "OwnedPointer(Function({input=Percentage,output=Percentage}))";

    QIX_CLASS(
        FunctionColorModifier, ColorModifier,
        .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_FunctionColorModifier},
                       {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Color/FunctionColorModifier.kglsl\""}},
        .members = {{QIX_MEMBER(channels), .type = "TextureChannelFlags"},
                    {QIX_MEMBER(function), .type = functionClassExpression,
                     .attributes = {{"default", "=> 'ColorLevelFunction void"}, {"propagateChildrenChanges", "True"}}}})
};

class ColorFunctionLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(ColorFunctionLayerModifier, ColorLayerModifier)
};

class ColorFunctionFragmentModifier : public ColorFragmentModifier
{
public:
    QIX_CLASS(ColorFunctionFragmentModifier, ColorFragmentModifier)
};
} // namespace kavel
