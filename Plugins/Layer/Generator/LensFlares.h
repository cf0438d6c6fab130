#pragma once

#include <Plugins/Layer/Generator/LensFlareFragmentColorShader.kglsl.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Shapes.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>
#include <qix/values/Seed.h>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

namespace kavel
{
class GraphicsRenderer;

// The most copies one trail draws: a count a document makes huge draws no
// more, rather than holding the frame for billions of draws.
constexpr int largestTrailCount = 65536;

// A flare's image, corrected by gamma, brightness and contrast, its alpha
// scaled by the opacity, tinted by the colour.
class LensFlareFragmentColorShader : public FragmentColorShader
{
public:
    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};
    qix::SignedPercentage brightness;
    qix::SignedPercentage contrast;
    qix::SignedPercentage gamma;
    qix::WeakPointer<Texture> texture;
    qix::Percentage opacity{1.0};

    QIX_CLASS(LensFlareFragmentColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_LensFlareFragmentColorShader},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Generator/LensFlareFragmentColorShader.kglsl\""}},
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}}},
                          {QIX_MEMBER(brightness)},
                          {QIX_MEMBER(contrast)},
                          {QIX_MEMBER(gamma)},
                          {QIX_MEMBER(texture)},
                          {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}}}})
};

// Where one copy of a flare's image goes on a segment (canvas-relative
// points): at fraction `distance` of the way from begin to end, moved by
// `offset` (canvas heights) across the segment, measured where the canvas's
// x unit is stretched by its aspect ratio. A segment without length runs
// along x.
struct LensFlareCopyPlacement
{
    glm::vec2 position{0.0f};
    // The unit direction of the segment, aspect-corrected.
    glm::vec2 direction{1.0f, 0.0f};
    float length = 0.0f;
};
LensFlareCopyPlacement placeLensFlareCopy(const glm::vec2& begin, const glm::vec2& end, float aspectRatio,
                                          float distance, float offset);

// One element of a lens flare: the picture of the generator it owns, drawn
// along the lens flare's segment with its own blending mode and opacity.
// It provides canvases: its anchor measures against its image, anything
// else it owns against the lens flare's canvas.
class LensFlare : public DefaultCanvasProvider<AnnotatedElement>
{
public:
    LensFlare();

    qix::OwnedPointer<LayerGenerator> generator;
    BlendingMode blendingMode;
    qix::Percentage opacity{1.0};
    Canvas2dPosition anchor{glm::vec2(0.5f)};

    // Draws the flare's image into the renderer's current target.
    virtual void drawFlare(GraphicsRenderer& renderer, Texture& texture, const glm::vec2& begin,
                           const glm::vec2& end) = 0;

    const Canvas* getCanvas(const qix::Object* child) const override;
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

    // The aspect ratio of the canvas the flare lies on; 1 when it has none.
    float getFlareAspectRatio() const;
    // The matrix of the canvas plane that puts the image's anchor at the
    // position, turned by the angle (plus the segment's direction when
    // aligned) and scaled by the scale.
    glm::mat3 getCopyMatrix(const glm::vec2& begin, const glm::vec2& end, float distance, float offset, float angle,
                            bool alignToAxis, const glm::vec2& scale) const;
    const LensFlareFragmentColorShader& getColorShader() const { return colorShader; }

protected:
    // Sets the colour shader for a draw of the texture with the flare's
    // opacity and those corrections.
    void fillColorShader(Texture& texture, const qix::ColorWithAlpha& color, double brightness, double contrast,
                         double gamma);
    // The scale the pointer's object gives, (0, 0) without one.
    static glm::vec2 getScaleOf(const Placement2dScaleOwnedPointer& scale);

    LensFlareFragmentColorShader colorShader;

public:
    QIX_CLASS(LensFlare, AnnotatedElement, .abstract = true,
              .attributes = {{"mainValue", "\"opacity\""}, {"secondValue", "\"blendingMode\""}},
              .members = {{QIX_MEMBER(generator), .attributes = {{"default", "=> 'ReferencedImageLayerGenerator void"},
                                                                 {"displayInElementTree", "True"}}},
                          {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}},
                          {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}}}})
};

// One copy of the image at a fraction of the segment.
class LightLensFlare : public LensFlare
{
public:
    LightLensFlare();

    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};
    qix::SignedPercentage brightness;
    qix::SignedPercentage contrast;
    qix::SignedPercentage gamma;
    Placement2dScaleOwnedPointer scale;
    qix::Percentage distance{0.5};
    qix::SignedPercentage offset;
    qix::Angle angle;
    qix::Boolean alignToAxis;

    void drawFlare(GraphicsRenderer& renderer, Texture& texture, const glm::vec2& begin, const glm::vec2& end) override;

    QIX_CLASS(LightLensFlare, LensFlare,
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}}},
                          {QIX_MEMBER(brightness)},
                          {QIX_MEMBER(contrast)},
                          {QIX_MEMBER(gamma)},
                          {QIX_MEMBER(scale), .attributes = {{"default", "=> 'ScaleFactorPlacement2dScale void"},
                                                             {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(distance), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(offset)},
                          {QIX_MEMBER(angle)},
                          {QIX_MEMBER(alignToAxis)}})
};

// Copies of the image scattered about a point of the segment by seeded
// random spreads of distance, offset, angle and size: the same seed gives
// the same trail.
class TrailLensFlare : public LensFlare
{
public:
    TrailLensFlare();

    qix::Seed seed;
    qix::PositiveInteger count{5};
    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};
    qix::SignedPercentage brightness;
    qix::SignedPercentage contrast;
    qix::SignedPercentage gamma;
    Placement2dScaleOwnedPointer scale;
    qix::PositiveReal scaleRandom{1.0};
    qix::Percentage distance{0.5};
    qix::Percentage distanceRandom;
    qix::SignedPercentage offset;
    qix::SignedPercentage offsetRandom;
    qix::Angle angle;
    qix::Angle angleRandom;
    qix::Boolean alignToAxis;

    // One copy: where it lies on the segment, its turn and its size factor.
    struct Copy
    {
        double distance = 0.0;
        double offset = 0.0;
        double angle = 0.0;
        double sizeFactor = 1.0;
    };
    // The copies the members give, in drawing order.
    std::vector<Copy> computeCopies() const;

    void drawFlare(GraphicsRenderer& renderer, Texture& texture, const glm::vec2& begin, const glm::vec2& end) override;

    QIX_CLASS(TrailLensFlare, LensFlare,
              .members = {{QIX_MEMBER(seed)},
                          {QIX_MEMBER(count), .attributes = {{"default", "5"}}},
                          {QIX_MEMBER(color), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}}},
                          {QIX_MEMBER(brightness)},
                          {QIX_MEMBER(contrast)},
                          {QIX_MEMBER(gamma)},
                          {QIX_MEMBER(scale), .attributes = {{"default", "=> 'ScaleFactorPlacement2dScale void"},
                                                             {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(scaleRandom), .attributes = {{"default", "1."}}},
                          {QIX_MEMBER(distance), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(distanceRandom)},
                          {QIX_MEMBER(offset)},
                          {QIX_MEMBER(offsetRandom)},
                          {QIX_MEMBER(angle)},
                          {QIX_MEMBER(angleRandom)},
                          {QIX_MEMBER(alignToAxis)}})
};

// A lens flare: its flares drawn in list order along a segment of the
// canvas into a texture of the generator's resolution, rendered again only
// when the generator (flares included) changed.
class LensFlareLayerGenerator : public ConfigurableResolutionLayerGenerator
{
public:
    LensFlareLayerGenerator();

    Segment2d segment;
    qix::OwnedVector<LensFlare> flares;

    Texture* getTexture() override;
    bool onPreload() override;
    void onUnload() override;
    bool checkValidity(qix::SuccessStatus& result) override;

    const FrameBufferRenderer& getFrameBufferRenderer() const { return frameBuffer; }

private:
    FrameBufferRenderer frameBuffer;

public:
    QIX_CLASS(LensFlareLayerGenerator, ConfigurableResolutionLayerGenerator,
              .members = {
                  {QIX_MEMBER(segment), .attributes = {{"default", "{begin={x=0.0, y=0.0}, end={x=1.0, y=1.0}}"},
                                                       {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(flares)}})
};
} // namespace kavel
