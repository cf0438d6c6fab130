#pragma once

#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <Plugins/Layer/Mask/MaskTexture.h>
#include <Plugins/Layer/Mask/PolygonalMaskTexture.kglsl.h>

#include <graphics/Matrix.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Real.h>

#include <glm/glm.hpp>

namespace kavel
{
// A feathered polygon whose vertices reach the shader as two buffers of
// floats, x and y.
class PolygonalMaskTexture : public MaskTexture
{
public:
    qix::PositivePixels featherInPixel;
    graphics::Matrix4d normalizedToPixelMatrix;
    qix::Boolean closed;
    qix::Float32Buffer polygonXPositions;
    qix::Float32Buffer polygonYPositions;

    // One read of each vertex per edge: the base cost plus the vertex count.
    double getLookupCost() override;

    QIX_CLASS(PolygonalMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_PolygonalMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/PolygonalMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.9"}},
              .members = {{QIX_MEMBER(featherInPixel)},
                          {QIX_MEMBER(normalizedToPixelMatrix)},
                          {QIX_MEMBER(closed)},
                          {QIX_MEMBER(polygonXPositions)},
                          {QIX_MEMBER(polygonYPositions)}})
};

// Keeps the inside of a polygon drawn point by point on the canvas, with a
// soft inner edge `feather` pixels wide.
class PolygonalMask : public Mask
{
public:
    qix::OwnedVector<Canvas2dPosition> points;
    qix::Boolean closed;
    qix::PositivePixels feather;

    Texture* getMaskTexture(const LayerTexture& input) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // The points' own counts too: moving a point redraws.
    uint64_t getChangeCount() const override;
    // Older documents grouped the members under "path".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // Whether the canvas point lies inside the polygon, by the even-odd
    // rule; `hitPoint` is then the point on the canvas.
    bool hitTest(const glm::vec3& point, glm::vec3& hitPoint);
    // The path and its points, when selected.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    PolygonalMaskTexture& getPolygonalTexture() noexcept { return texture; }

private:
    PolygonalMaskTexture texture;

    QIX_CLASS(PolygonalMask, Mask,
              .members = {
                  {QIX_MEMBER(points), .attributes = {{"propagateChildrenChanges", "True"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(closed)},
                  {QIX_MEMBER(feather)}})
};
} // namespace kavel
