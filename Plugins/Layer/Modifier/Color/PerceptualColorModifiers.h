#pragma once

#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/Color/BalanceColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/HueSaturationLuminanceColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/TemperatureColorModifier.kglsl.h>
#include <Plugins/Layer/Modifier/Color/VibranceColorModifier.kglsl.h>

#include <qix/values/Color.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

// The colour blocks that shift colours perceptually (hue, saturation and
// lightness; vibrance; temperature; colour balance) and the layer and
// fragment modifiers made from them, which take all their block's members
// as their own.

namespace kavel
{
class HueSaturationLuminanceColorModifier : public ColorModifier
{
public:
    qix::Angle hue;
    qix::SignedPercentage saturation, luminance;

    QIX_CLASS(HueSaturationLuminanceColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode",
                              shadersource::LayerModifier_Color_HueSaturationLuminanceColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/HueSaturationLuminanceColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(hue), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(saturation), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(luminance), .attributes = {{"oftenAnimated", "True"}}}})
};

class HueSaturationLuminanceLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(HueSaturationLuminanceLayerModifier, ColorLayerModifier)
};

class HueSaturationLuminanceFragmentModifier : public ColorFragmentModifier
{
public:
    QIX_CLASS(HueSaturationLuminanceFragmentModifier, ColorFragmentModifier)
};

class VibranceColorModifier : public ColorModifier
{
public:
    qix::SignedPercentage vibrance{0.5};

    QIX_CLASS(VibranceColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_VibranceColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/VibranceColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(vibrance), .attributes = {{"default", ".5"}, {"oftenAnimated", "True"}}}})
};

class VibranceLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(VibranceLayerModifier, ColorLayerModifier)
};

class VibranceFragmentModifier : public ColorFragmentModifier
{
public:
    QIX_CLASS(VibranceFragmentModifier, ColorFragmentModifier)
};

class TemperatureColorModifier : public ColorModifier
{
public:
    qix::Percentage red{0.5}, green{0.5}, blue{0.5};
    qix::Boolean preserveLuminosity{true};

    QIX_CLASS(TemperatureColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_TemperatureColorModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Color/TemperatureColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(red), .attributes = {{"default", "0.5"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(green), .attributes = {{"default", "0.5"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(blue), .attributes = {{"default", "0.5"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(preserveLuminosity), .attributes = {{"default", "True"}}}})
};

class TemperatureLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(TemperatureLayerModifier, ColorLayerModifier)
};

class TemperatureFragmentModifier : public ColorFragmentModifier
{
public:
    QIX_CLASS(TemperatureFragmentModifier, ColorFragmentModifier)
};

// The shifts reach the shader as (cyanRed, magentaGreen, yellowBlue).
class BalanceColorModifier : public ColorModifier
{
public:
    qix::ColorShift shadows, midtones, highlights;
    qix::Boolean preserveLuminosity{true};
    qix::PositiveReal overallMultiplier{1.0};

    QIX_CLASS(BalanceColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_BalanceColorModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Color/BalanceColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(shadows), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(midtones), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(highlights), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(preserveLuminosity), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(overallMultiplier), .attributes = {{"default", "1.0"}}}})
};

class ColorBalanceLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(ColorBalanceLayerModifier, ColorLayerModifier)
};

class ColorBalanceFragmentModifier : public ColorFragmentModifier
{
public:
    QIX_CLASS(ColorBalanceFragmentModifier, ColorFragmentModifier)
};
} // namespace kavel
