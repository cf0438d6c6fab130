#pragma once

#include <Plugins/Layer/Modifier/Blur/AntiAliasingModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Type/Canvas2d.h>

namespace kavel
{
// FXAA in its reduced form: the edge direction from four diagonal
// neighbours, the colour smoothed along it; the alpha passes through.
// `size` is the sampling step, one pixel by default.
class AntiAliasingModifiedTexture : public ModifiedTexture
{
public:
    AntiAliasingModifiedTexture();

    Canvas2dSize size;

    QIX_CLASS(AntiAliasingModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Blur_AntiAliasingModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Blur/AntiAliasingModifiedTexture.kglsl\""},
                             {"inputTextureNumLookups", "9"},
                             {"baseLookupCost", "3.0"}},
              .members = {{QIX_MEMBER(size),
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True, unit=\"pixels\"}"},
                                          {"advanced", "True"}}}})
};

class AntiAliasingLayerModifier : public ModifiedTextureLayerModifier
{
public:
    QIX_CLASS(AntiAliasingLayerModifier, ModifiedTextureLayerModifier)
};
} // namespace kavel
