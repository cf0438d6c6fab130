#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <Plugins/Layer/Effect/DropShadowTexture.kglsl.h>
#include <Plugins/Layer/Effect/SoftEdgesTexture.kglsl.h>
#include <Plugins/Layer/Placement/RemappingPlacements.h>

#include <qix/values/Color.h>
#include <qix/values/Real.h>

namespace kavel
{
// Soft edges in one colour: a band fading inwards from the layer's edges
// (`innerSoft`, fractions of the layer's size) and one fading outwards from
// them (`outerSoft`), drawn over the layer's square grown by the outer band.
class SoftEdgesTexture : public Texture
{
public:
    FeatherParameters innerSoft;
    FeatherParameters outerSoft;
    qix::Percentage softDithering;
    qix::ColorWithAlpha color{0.0, 0.0, 0.0, 1.0};

    QIX_CLASS(SoftEdgesTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerEffect_SoftEdgesTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Effect/SoftEdgesTexture.kglsl\""},
                             {"baseLookupCost", "2.5"}},
              .members = {{QIX_MEMBER(innerSoft)},
                          {QIX_MEMBER(outerSoft)},
                          {QIX_MEMBER(softDithering), .attributes = {{"default", "0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(color),
                           .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"}, {"advanced", "True"}}}})
};

// Draws the soft edges after the layer; the block's members are the
// effect's own.
class FrameEdgesLayerRendererEffect : public LayerRendererEffect
{
public:
    FrameEdgesLayerRendererEffect();
    ~FrameEdgesLayerRendererEffect() override;

    SoftEdgesTexture& getEmbeddedObject() noexcept { return edges; }

    void draw(GraphicsRenderer& renderer, Texture* texture, bool afterLayer, const glm::mat4& matrix) override;

    static qix::Class* createFrameEdgesLayerRendererEffectClass();

private:
    SoftEdgesTexture edges;

    QIX_CLASS(FrameEdgesLayerRendererEffect, LayerRendererEffect,
              .attributes = {
                  {"mainValue", "\"color\""}, {"secondValue", "\"innerSoft\""}, {"thirdValue", "\"outerSoft\""}})
};

// A soft rectangle with rounded corners of the layer's displayed aspect
// ratio (`aspectRatio`, set by the effect), fading over `blur` of the
// shorter side.
class DropShadowTexture : public Texture
{
public:
    qix::PositiveReal aspectRatio;
    qix::ColorWithAlpha color{0.0, 0.0, 0.0, 0.4};
    qix::Percentage blur{0.26};
    qix::PositiveReal blurExponent{1.59};

    QIX_CLASS(DropShadowTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerEffect_DropShadowTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Effect/DropShadowTexture.kglsl\""}},
              .members = {{QIX_MEMBER(aspectRatio), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(color), .attributes = {{"default", "{red=0., green=0., blue=0., alpha=0.4}"}}},
                          {QIX_MEMBER(blur), .attributes = {{"default", "0.26"}}},
                          {QIX_MEMBER(blurExponent),
                           .attributes = {{"default", "1.59"}, {"minimum", "1.0"}, {"maximum", "6.0"}}}})
};

// Draws, before the layer, a shadow of the layer's shape offset by its
// placement; "opacity" names the shadow colour's alpha.
class DropShadowLayerRendererEffect : public LayerRendererEffect
{
public:
    DropShadowLayerRendererEffect();
    ~DropShadowLayerRendererEffect() override;

    PolarCoordinates2dPlacement placement;

    DropShadowTexture& getEmbeddedObject() noexcept { return shadow; }

    void draw(GraphicsRenderer& renderer, Texture* texture, bool afterLayer, const glm::mat4& matrix) override;
    qix::Object* getVariableByName(const juce::String& name) const override;

    static qix::Class* createDropShadowLayerRendererEffectClass();

private:
    DropShadowTexture shadow;

    QIX_CLASS(DropShadowLayerRendererEffect, LayerRendererEffect,
              .attributes = {{"mainValue", "\"opacity\""}, {"secondValue", "\"color\""}, {"thirdValue", "\"blur\""}},
              .members = {{QIX_MEMBER(placement), .attributes = {{"default", "{angle = 0.7853981634, distance = 0.2, "
                                                                             "scale = {width = 1.0, height = 1.0}}"}}}})
};
} // namespace kavel
