#pragma once

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <graphics/Matrix.h>

#include <qix/values/Color.h>
#include <qix/values/Real.h>

#include <cstdint>

namespace kavel
{
// The band around a placed unit square: four quads of a triangle strip, one
// for each side of non-zero thickness, laid off along the placed edges'
// directions. `centering` puts the band inside the square (-1), on its edge
// (0) or outside it (1). Its 8 vertices lie in the space `targetMatrix` maps
// the square to.
class BorderEdgesGeometry : public ParametricGeometry
{
public:
    BorderEdgesGeometry();

    BorderParameters thickness;
    qix::SignedPercentage centering;
    graphics::Matrix3d targetMatrix;

    void buildVertices() override;
    void buildPrimitives() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // How often the vertices were built.
    uint64_t getNumBuilds() const noexcept { return numBuilds; }

private:
    uint64_t numBuilds = 0;

    QIX_CLASS(BorderEdgesGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(thickness),
                           .attributes = {{"default", "{topPx=1, bottomPx=1, leftPx=1, rightPx=1, link=\"all\"}"}}},
                          {QIX_MEMBER(centering), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(targetMatrix), .readOnly = true, .attributes = {{"internal", "True"}}}})
};

// Draws a band of one colour around the layer, after it: the border
// geometry's parameters are the effect's own.
class BorderLayerRendererEffect : public LayerRendererEffect
{
public:
    BorderLayerRendererEffect();
    ~BorderLayerRendererEffect() override;

    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};

    BorderEdgesGeometry& getEmbeddedObject() noexcept { return geometry; }
    BorderEdgesGeometry& getGeometry() noexcept { return geometry; }

    void draw(GraphicsRenderer& renderer, Texture* texture, bool afterLayer, const glm::mat4& matrix) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Gives the geometry's buffers back to the graphics context.
    void onUnload() override;

    static qix::Class* createBorderLayerRendererEffectClass();

private:
    BorderEdgesGeometry geometry;

    QIX_CLASS(
        BorderLayerRendererEffect, LayerRendererEffect,
        .attributes = {{"mainValue", "\"color\""}, {"secondValue", "\"thickness\""}, {"thirdValue", "\"centering\""}},
        .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=1.0, green=1.0, blue=1.0, alpha=1.0}"}}}})
};
} // namespace kavel
