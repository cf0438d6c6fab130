#pragma once

#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/Color/BrightnessContrastGammaColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/ColorLevelCurve.kglsl.h>
#include <Plugins/Layer/Modifier/Color/ExposureColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/GrayscaleColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/InvertColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/RedGreenBlueColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/TextureChannelFlags.kglsl.h>

#include <qix/values/Color.h>
#include <qix/values/GammaCorrection.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

// The tonal colour blocks, the layer and fragment modifiers made from them,
// and the two structs other colour blocks embed. A layer or fragment class
// is declared on "ColorLayerModifier(<block>)" or "ColorFragmentModifier(
// <block>)" and takes all its block's members as its own.

namespace kavel
{
// Which channels of a colour an effect applies to.
class TextureChannelFlags : public qix::Object
{
public:
    qix::Boolean red{true}, green{true}, blue{true}, alpha{false};

    QIX_CLASS(TextureChannelFlags, Object,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_TextureChannelFlags},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Color/TextureChannelFlags.kglsl\""}},
              .members = {{QIX_MEMBER(red), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(green), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(blue), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(alpha), .attributes = {{"default", "False"}}}})
};

// Input levels (black point, gamma, white point) and output levels of one
// channel.
class ColorLevelCurve : public qix::Object
{
public:
    qix::Percentage inputBlack;
    qix::PositiveReal inputGamma{1.0};
    qix::Percentage inputWhite{1.0};
    qix::Percentage outputBlack;
    qix::Percentage outputWhite{1.0};

    QIX_CLASS(ColorLevelCurve, Object,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_ColorLevelCurve},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Color/ColorLevelCurve.kglsl\""},
                             {"deprecated", "True"}},
              .members = {{QIX_MEMBER(inputBlack)},
                          {QIX_MEMBER(inputGamma), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(inputWhite), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(outputBlack)},
                          {QIX_MEMBER(outputWhite), .attributes = {{"default", "1.0"}}}})
};

class BrightnessContrastGammaColorModifier : public ColorModifier
{
public:
    qix::SignedPercentage brightness, contrast, gamma;

    QIX_CLASS(BrightnessContrastGammaColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode",
                              shadersource::LayerModifier_Color_BrightnessContrastGammaColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/BrightnessContrastGammaColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(brightness), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(contrast), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(gamma), .attributes = {{"oftenAnimated", "True"}}}})
};

class BrightnessContrastGammaLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(BrightnessContrastGammaLayerModifier, ColorLayerModifier)
};

class InvertColorModifier : public ColorModifier
{
public:
    QIX_CLASS(InvertColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_InvertColorModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Color/InvertColorModifier.kglsl\""}})
};

class InvertLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(InvertLayerModifier, ColorLayerModifier)
};

class GrayscaleColorModifier : public ColorModifier
{
public:
    qix::Percentage redPower{0.2989}, greenPower{0.587}, bluePower{0.114};

    QIX_CLASS(GrayscaleColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_GrayscaleColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/GrayscaleColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(redPower), .attributes = {{"default", "0.2989"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(greenPower), .attributes = {{"default", "0.587"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(bluePower), .attributes = {{"default", "0.114"}, {"oftenAnimated", "True"}}}})
};

class GrayscaleLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(GrayscaleLayerModifier, ColorLayerModifier)
};

class RedGreenBlueColorModifier : public ColorModifier
{
public:
    qix::Color color{1.0, 1.0, 1.0};

    QIX_CLASS(RedGreenBlueColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_RedGreenBlueColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/RedGreenBlueColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=1., green=1., blue=1.}"}}}})
};

class RedGreenBlueLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(RedGreenBlueLayerModifier, ColorLayerModifier)
};

class ExposureColorModifier : public ColorModifier
{
public:
    ExposureColorModifier();

    qix::Real exposure;
    qix::SignedPercentage offset;
    // The shader reads it as (red, green, blue).
    qix::GammaCorrection gamma;

    QIX_CLASS(ExposureColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_ExposureColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/ExposureColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(exposure),
                           .attributes = {{"oftenAnimated", "True"}, {"minimum", "-20.0"}, {"maximum", "20.0"}}},
                          {QIX_MEMBER(offset), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(gamma), .attributes = {{"default", "{red = 1.0, green = 1.0, blue = 1.0}"}}}})
};

class ExposureLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(ExposureLayerModifier, ColorLayerModifier)
};

class ExposureFragmentModifier : public ColorFragmentModifier
{
public:
    QIX_CLASS(ExposureFragmentModifier, ColorFragmentModifier)
};
} // namespace kavel
