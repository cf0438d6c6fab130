#pragma once

#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Type/Shapes.h>

#include <Plugins/Layer/Mask/LinearMaskTexture.kglsl.h>
#include <Plugins/Layer/Mask/MaskTexture.h>
#include <Plugins/Layer/Mask/PlacementMaskTexture.kglsl.h>
#include <Plugins/Layer/Mask/RadialMaskTexture.kglsl.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Real.h>

#include <glm/glm.hpp>

namespace kavel
{
// A placement's unit square with a soft edge on each side, a gamma curve
// and dithering; `transform` takes a canvas point onto the square.
class PlacementMaskTexture : public MaskTexture
{
public:
    FeatherParameters feather;
    qix::PositiveReal gamma{1.0};
    qix::Percentage dithering;
    graphics::Matrix4d transform;

    QIX_CLASS(PlacementMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_PlacementMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/PlacementMaskTexture.kglsl\""}},
              .members = {{QIX_MEMBER(feather)},
                          {QIX_MEMBER(gamma), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(dithering), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(transform), .attributes = {{"dynamic", "True"}}}})
};

// Keeps the rectangle its placement puts on the canvas. Its soft edge, gamma
// and dithering are its texture's. Not inverted, it draws only the
// placement's quad, through a copy of its texture.
class PlacementMask : public Mask
{
public:
    PlacementMask();
    ~PlacementMask() override;

    qix::OwnedPointer<Placement2d> placement;

    Texture* getMaskTexture(const LayerTexture& input) override;
    void draw(GraphicsRenderer& renderer, const LayerTexture& input) override;
    // False for a placement that warps rather than moves its square.
    bool isValid() const override;
    // Whether the canvas point falls on the placement's square; `hitPoint`
    // is then the point on the square.
    bool hitTest(const glm::vec3& point, glm::vec3& hitPoint);

    // The mask's texture, the one getMaskTexture answers; none once the
    // mask is being destroyed.
    PlacementMaskTexture* getMemberTexture() noexcept { return destroying ? nullptr : &texture; }
    // The copy that a non-inverted draw draws.
    PlacementMaskTexture& getDrawingTexture() noexcept { return drawingTexture; }

    static qix::Class* createPlacementMaskClass();

private:
    // Canvas onto the placement's square; the identity without placement.
    glm::mat4 getCanvasToSquare();

    bool destroying = false;
    // Last, so that they go first.
    PlacementMaskTexture texture;
    PlacementMaskTexture drawingTexture;

    QIX_CLASS(PlacementMask, Mask,
              .members = {{QIX_MEMBER(placement), .attributes = {{"default", "=> 'Parametric2dPlacement void"}}},
                          {.name = "feather", .type = "FeatherParameters"},
                          {.name = "gamma", .type = "PositiveReal", .attributes = {{"default", "1.0"}}},
                          {.name = "dithering", .type = "Percentage", .attributes = {{"advanced", "True"}}}})
};

// A ramp along a segment: 0 at its begin, 1 at its end.
class LinearMaskTexture : public MaskTexture
{
public:
    Segment2d segment;

    QIX_CLASS(LinearMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_LinearMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/LinearMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.6"}},
              .members = {{QIX_MEMBER(segment)}})
};

// A linear ramp from 0 to 1 along its segment.
class LinearMask : public Mask
{
public:
    LinearMask();

    Segment2d segment;

    Texture* getMaskTexture(const LayerTexture& input) override;
    // Older documents stored the segment's "begin" and "end" on the mask.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // The segment's, when selected.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override
    {
        renderVariablesBuiltinHelpers(renderer, selected);
    }

private:
    LinearMaskTexture texture;

    QIX_CLASS(LinearMask, Mask,
              .members = {
                  {QIX_MEMBER(segment), .attributes = {{"default", "{begin={x=0.5, y=0.0}, end={x=0.5, y=1.0}}"}}}})
};

// An ellipse with a soft edge whose width goes round it from side to side.
class RadialMaskTexture : public MaskTexture
{
public:
    FeatherParameters feather;
    Ellipse ellipse;
    qix::Boolean fillOutside;

    QIX_CLASS(RadialMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_RadialMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/RadialMaskTexture.kglsl\""}},
              .members = {{QIX_MEMBER(feather)},
                          {QIX_MEMBER(ellipse)},
                          {QIX_MEMBER(fillOutside), .attributes = {{"default", "False"}}}})
};

// Keeps an ellipse of the canvas; its members are its texture's.
class RadialMask : public Mask
{
public:
    RadialMask();
    ~RadialMask() override;

    Texture* getMaskTexture(const LayerTexture& input) override;
    // Whether the canvas point lies in the ellipse or on its outline;
    // `hitPoint` is then the point in the ellipse's frame.
    bool hitTest(const glm::vec3& point, glm::vec3& hitPoint);
    // The ellipse's, when selected.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override
    {
        renderVariablesBuiltinHelpers(renderer, selected);
    }

    RadialMaskTexture* getMemberTexture() noexcept { return destroying ? nullptr : &texture; }

    static qix::Class* createRadialMaskClass();

private:
    bool destroying = false;
    RadialMaskTexture texture;

    QIX_CLASS(RadialMask, Mask,
              .members = {{.name = "ellipse", .type = "Ellipse"},
                          {.name = "feather", .type = "FeatherParameters"},
                          {.name = "fillOutside", .type = "Boolean", .attributes = {{"default", "False"}}}})
};
} // namespace kavel
