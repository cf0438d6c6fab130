#pragma once

#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/values/Real.h>

#include <glm/vec2.hpp>

namespace kavel
{
// The canvas resolution, in pixels, of the composition that holds the
// object: its owner when that is a composition, else the nearest
// composition among its owner's owners; (0, 0) without one.
glm::vec2 findEnclosingCanvasResolution(const qix::Object& object);

// A plane that matches the canvas of the enclosing composition: its size is
// the canvas resolution times `pitch` (millimetres per pixel), along X and Z,
// and its grid has one vertex every `pixelsSpacing` canvas pixels. The grid
// follows a change of the spacing made on the rendering thread while the
// generator is active; the size follows every rebuild of the local matrix,
// among them a new target resolution of the renderer asking for the plane.
class AutoResolutionPlaneNodeGenerator : public ParametricNodeGenerator
{
public:
    AutoResolutionPlaneNodeGenerator();

    Size2d pixelsSpacing;
    Size2d pitch;

    // diag(width, 1, height, 1), in metres.
    glm::mat4 getBaseMatrix() const override;
    Geometry* createGeometry(GraphicsRenderer& renderer) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The plane's counts for a canvas and a spacing: one cell every spacing
    // pixels, at least 1 and at most ParametricGeometry::maximumPrecision.
    static glm::ivec2 getGridCounts(const glm::vec2& resolution, const glm::vec2& spacing);
    glm::ivec2 getLastTargetResolution() const noexcept { return lastTargetResolution; }

    class AutoResolutionPlaneNodeGeneratorClass;
    static qix::Class* createAutoResolutionPlaneNodeGeneratorClass();

    QIX_CLASS(AutoResolutionPlaneNodeGenerator, ParametricNodeGenerator,
              .attributes = {{"requiresAncestorOfClass", "CompoBasedLayerModifier"}},
              .members = {{QIX_MEMBER(pixelsSpacing), .type = "Size2d(Pixels)",
                           .attributes = {{"default", "{width=10.0, height=10.0, linked=True}"}}},
                          {QIX_MEMBER(pitch), .type = "Size2d(PositiveMillimeters)",
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}}}})

private:
    glm::ivec2 lastTargetResolution{0, 0};
};

// A projection of the physical canvas of the enclosing composition (its
// resolution times `pitch`), blended from orthographic at a
// perspectiveAmount of 0 to a 170-degree angle at 1; whatever the angle, the
// plane z = 0 of the canvas's size fills the image.
class AutoResolutionFrustum : public Frustum
{
public:
    AutoResolutionFrustum();

    Size2d pitch;
    qix::Percentage perspectiveAmount{0.5};

    // The canvas in metres.
    glm::vec2 getSize() const override;
    // Width over height, 1 for a canvas of no height.
    float getAspectRatio() const override;
    bool isPerspective() const override { return perspectiveAmount.getValue() > 0.0; }
    // The canvas widened, never narrowed, to the aspect ratio; the identity
    // for a ratio of 0 or not finite.
    glm::mat4 computeProjectionMatrix(float aspectRatio) const override;
    bool affectsProjection(const qix::Object* variable) const override;
    // The cached projection follows the canvas as well: a change of the
    // composition's resolution is seen at the next update.
    void update(const FrameInformation& frame) override;

    class AutoResolutionFrustumClass;
    static qix::Class* createAutoResolutionFrustumClass();

    QIX_CLASS(AutoResolutionFrustum, Frustum, .attributes = {{"requiresAncestorOfClass", "CompoBasedLayerModifier"}},
              .members = {{QIX_MEMBER(pitch), .type = "Size2d(PositiveMillimeters)",
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}}},
                          {QIX_MEMBER(perspectiveAmount), .attributes = {{"default", "0.5"}}}})

private:
    // The canvas size the cached projection was last refreshed for.
    glm::vec2 projectedSize{0.0f};
};
} // namespace kavel
