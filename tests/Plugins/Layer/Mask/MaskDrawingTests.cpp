// The masks drawn on the GPU through a mask compositor into its grayscale
// target and read back against the C++ references of their formulas.

#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/Mask/MaskTestSupport.h"

#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/PolygonalMask.h>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using masktest::MaskImage;
using masktest::Sides;

// One step of the 8-bit target, and a little for rounding.
constexpr float step = 1.0f / 255.0f;
constexpr float tolerance = 1.5f * step;

class MaskDrawingOnGpu : public masktest::MaskDrawing
{
};

// Within a pixel of the canvas line x = at or y = at.
bool nearLine(float value, float at, float pixels, int size)
{
    return std::abs(value - at) < pixels / static_cast<float>(size);
}

TEST_F(MaskDrawingOnGpu, APlacementMaskKeepsItsSquareWithItsSoftEdgesGammaAndDithering)
{
    struct Case
    {
        const char* what;
        Sides sides;
        float gamma;
        float dithering;
        float tolerance;
    };
    const Case cases[] = {
        {"hard edges", {}, 1.0f, 0.0f, tolerance},
        {"left 0.2", {0.0f, 0.0f, 0.2f, 0.0f}, 1.0f, 0.0f, tolerance},
        {"left 0.2, gamma 2", {0.0f, 0.0f, 0.2f, 0.0f}, 2.0f, 0.0f, tolerance},
        {"all sides", {0.1f, 0.3f, 0.2f, 0.05f}, 1.0f, 0.0f, tolerance},
        {"dithered", {0.1f, 0.3f, 0.2f, 0.05f}, 1.0f, 1.0f, tolerance + step},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto area = makeArea();
        auto* mask = add<kavel::PlacementMask>(*area, "PlacementMask");
        ASSERT_NE(mask, nullptr);
        // Without placement the square is the canvas.
        mask->placement.set(nullptr, false);
        kavel::PlacementMaskTexture& texture = *mask->getMemberTexture();
        masktest::setSides(texture.feather, c.sides);
        texture.gamma.setValue(c.gamma, false);
        texture.dithering.setValue(c.dithering, false);
        const MaskImage image = drawMasks(*area);
        EXPECT_TRUE(masktest::matchesReference(
            image, [&](const glm::vec2& p) { return masktest::placementValue(p.x, p.y, c.sides, c.gamma); },
            c.tolerance));
    }
    // The reference itself at the points the cases turn on.
    const Sides left{0.0f, 0.0f, 0.2f, 0.0f};
    EXPECT_EQ(masktest::placementValue(0.0f, 0.5f, left), 0.0f);
    EXPECT_NEAR(masktest::placementValue(0.1f, 0.5f, left), 0.5f, 1e-6f);
    EXPECT_EQ(masktest::placementValue(0.2f, 0.5f, left), 1.0f);
    const float quarter = 0.2f * std::sqrt(0.5f) / 2.0f;
    EXPECT_NEAR(masktest::placementValue(quarter, 0.5f, left), 0.25f, 1e-6f);
    EXPECT_NEAR(masktest::placementValue(quarter, 0.5f, left, 2.0f), 0.5f, 1e-6f);
}

TEST_F(MaskDrawingOnGpu, APlacementMaskDrawsOnlyItsQuadUnlessInverted)
{
    const auto text = "{scale = => 'ScaleFactorPlacement2dScale {scaleFactor = {width = 0.5, height = 0.5, "
                      "linked = True, ratio = 1.}}}";
    const auto inside = [](const glm::vec2& p) { return p.x > 0.25f && p.x < 0.75f && p.y > 0.25f && p.y < 0.75f; };
    const auto onEdge = [](const glm::vec2& p) {
        return nearLine(p.x, 0.25f, 1.0f, 200) || nearLine(p.x, 0.75f, 1.0f, 200) || nearLine(p.y, 0.25f, 1.0f, 100)
               || nearLine(p.y, 0.75f, 1.0f, 100);
    };
    struct Case
    {
        const char* what;
        bool underneath;
        bool inverse;
        float insideValue;
        float outsideValue;
    };
    // Under a first mask of 0.5 everywhere, a replace placement mask.
    const Case cases[] = {{"alone", false, false, 1.0f, 0.0f},
                          {"replacing, not inverted", true, false, 1.0f, 0.5f},
                          {"replacing, inverted", true, true, 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto area = makeArea();
        if (c.underneath)
        {
            auto* under = add<kavel::PlacementMask>(*area, "PlacementMask");
            ASSERT_NE(under, nullptr);
            under->placement.set(nullptr, false);
            under->opacity.setValue(0.5, false);
        }
        auto* mask = add<kavel::PlacementMask>(*area, "PlacementMask");
        ASSERT_NE(mask, nullptr);
        ASSERT_NE(mask->placement.get(), nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*mask->placement.get(), text));
        mask->blendingMode.setValue(kavel::MaskBlendingMode::replace);
        mask->inverse.setValue(c.inverse, false);
        const MaskImage image = drawMasks(*area);
        EXPECT_TRUE(masktest::matchesReference(
            image, [&](const glm::vec2& p) { return inside(p) ? c.insideValue : c.outsideValue; }, tolerance, onEdge));
    }
}

TEST_F(MaskDrawingOnGpu, ALinearMaskRampsAlongItsSegment)
{
    struct Case
    {
        const char* what;
        glm::vec2 begin;
        glm::vec2 end;
    };
    const Case cases[] = {{"the default segment", {0.5f, 0.0f}, {0.5f, 1.0f}},
                          {"a slanted one", {0.2f, 0.3f}, {0.9f, 0.6f}},
                          {"one of no length", {0.4f, 0.4f}, {0.4f, 0.4f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto area = makeArea();
        auto* mask = add<kavel::LinearMask>(*area, "LinearMask");
        ASSERT_NE(mask, nullptr);
        mask->segment.begin.setPoint(c.begin, false);
        mask->segment.end.setPoint(c.end, false);
        const MaskImage image = drawMasks(*area);
        EXPECT_TRUE(masktest::matchesReference(
            image, [&](const glm::vec2& p) { return masktest::linearValue(p, c.begin, c.end); }, tolerance));
    }
}

TEST_F(MaskDrawingOnGpu, ARadialMaskKeepsItsEllipseWithASoftEdgeGoingRoundIt)
{
    struct Case
    {
        const char* what;
        Sides sides;
        bool fillOutside;
        float opacity;
    };
    const Case cases[] = {{"hard", {}, false, 1.0f},
                          {"filling outside", {0.1f, 0.1f, 0.1f, 0.1f}, true, 1.0f},
                          {"four widths", {0.05f, 0.2f, 0.4f, 0.1f}, false, 1.0f},
                          {"at half opacity", {0.05f, 0.2f, 0.4f, 0.1f}, false, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto area = makeArea();
        auto* mask = add<kavel::RadialMask>(*area, "RadialMask");
        ASSERT_NE(mask, nullptr);
        kavel::RadialMaskTexture& texture = *mask->getMemberTexture();
        masktest::setSides(texture.feather, c.sides);
        texture.fillOutside.setValue(c.fillOutside, false);
        mask->opacity.setValue(c.opacity, false);
        mask->blendingMode.setValue(kavel::MaskBlendingMode::replace);
        const glm::mat3 toEllipse = glm::inverse(texture.ellipse.getTransform());
        const MaskImage image = drawMasks(*area);
        const auto reference = [&](const glm::vec2& p) {
            return c.opacity * masktest::radialValue(masktest::inEllipseFrame(toEllipse, p), c.sides, c.fillOutside);
        };
        // A hard outline leaves its pixels to either side.
        const auto onOutline = [&](const glm::vec2& p) {
            return c.sides.left == 0.0f && std::abs(glm::length(masktest::inEllipseFrame(toEllipse, p)) - 1.0f) < 0.03f;
        };
        EXPECT_TRUE(masktest::matchesReference(image, reference, tolerance, onOutline));
    }
    // The reference at the points the Part names: the outline, 0.9 and 1.1
    // radii with fillOutside, and t = 4 (the -x axis) taking `left`.
    const Sides tenth{0.1f, 0.1f, 0.1f, 0.1f};
    EXPECT_EQ(masktest::radialValue({1.0f, 0.0f}, tenth, true), 0.0f);
    EXPECT_NEAR(masktest::radialValue({0.9f, 0.0f}, tenth, true), 1.0f, 1e-5f);
    EXPECT_NEAR(masktest::radialValue({1.1f, 0.0f}, tenth, true), 1.0f, 1e-5f);
    const Sides leftOnly{0.01f, 0.01f, 0.4f, 0.01f};
    EXPECT_NEAR(masktest::radialValue({-0.8f, 0.0f}, leftOnly, false), masktest::smoothFeather(0.2f / 0.4f), 1e-5f);
}

TEST_F(MaskDrawingOnGpu, APolygonalMaskKeepsItsPolygonWithASoftInnerEdgeInPixels)
{
    const std::vector<glm::vec2> squarePoints{{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
    struct Case
    {
        const char* what;
        std::vector<glm::vec2> points;
        bool closed;
        float feather;
    };
    const Case cases[] = {{"square", squarePoints, true, 0.0f},
                          {"square, feather 100", squarePoints, true, 100.0f},
                          {"open square, feather 100", squarePoints, false, 100.0f},
                          {"two points", {{0.25f, 0.25f}, {0.75f, 0.75f}}, true, 100.0f}};
    constexpr int side = 1000;
    const auto onEdge = [](const glm::vec2& p) {
        return nearLine(p.x, 0.25f, 1.0f, side) || nearLine(p.x, 0.75f, 1.0f, side) || nearLine(p.y, 0.25f, 1.0f, side)
               || nearLine(p.y, 0.75f, 1.0f, side);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto area = makeArea(side, side);
        auto* mask = add<kavel::PolygonalMask>(*area, "PolygonalMask");
        ASSERT_NE(mask, nullptr);
        for (const glm::vec2& p : c.points)
        {
            auto* point = new kavel::Canvas2dPosition();
            point->setPoint(p, false);
            mask->points.append(point, false);
        }
        mask->closed.setValue(c.closed, false);
        mask->feather.setValue(c.feather, false);
        const MaskImage image = drawMasks(*area);
        EXPECT_TRUE(masktest::matchesReference(
            image,
            [&](const glm::vec2& p) {
                return masktest::polygonalValue(p, c.points, c.closed, c.feather, glm::vec2(side));
            },
            tolerance, onEdge));
        if (c.points.size() > 2 && c.feather > 0.0f && !image.values.empty())
        {
            // The centre, 50 pixels from the nearest edge, and an edge.
            EXPECT_NEAR(image.at(500, 500), 1.0f, tolerance);
            EXPECT_NEAR(image.at(500, 300), 0.5f, 2.0f * step);
            EXPECT_NEAR(image.at(500, 250), 0.0f, 2.0f * step);
        }
    }
}

TEST_F(MaskDrawingOnGpu, ALonePolygonalMaskIsDrawnIntoTheCompositorsTargetRatherThanHandedOn)
{
    // The compositor tells the polygonal mask by its class's name: alone and
    // adding, any other mask's own texture would go on to the modifier.
    constexpr int side = 8;
    const auto area = makeArea(side, side);
    auto* mask = add<kavel::PolygonalMask>(*area, "PolygonalMask");
    ASSERT_NE(mask, nullptr);
    for (const glm::vec2& p :
         {glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 1.0f)})
    {
        auto* point = new kavel::Canvas2dPosition();
        point->setPoint(p, false);
        mask->points.append(point, false);
    }
    mask->closed.setValue(true, false);
    mask->feather.setValue(0.0, false);
    mask->blendingMode.setValue(kavel::MaskBlendingMode::add);
    mask->opacity.setValue(0.6, false);

    kavel::MaskCompositor compositor;
    compositor.frameBuffer.initialize(&gpu(), nullptr, "mask test", false);
    kavel::SimpleCanvas canvas;
    canvas.resolution = glm::vec2(static_cast<float>(side));
    const kavel::LayerTexture input{nullptr, nullptr, &canvas};
    gpu().resetRenderState();
    kavel::Texture* composite = compositor.getCompositeTexture(input, area->masks, 1.0);
    ASSERT_EQ(composite, &compositor.normalizeMask);
    EXPECT_NE(compositor.frameBuffer.frameBuffer, nullptr) << "drawn";
    ASSERT_FALSE(compositor.frameBuffer.outputTextures.empty());
    EXPECT_EQ(compositor.normalizeMask.maskTexture.get(), compositor.frameBuffer.outputTextures.front().get());
    EXPECT_NE(mask->lastMaskTexture.get(), nullptr);
    EXPECT_NE(compositor.normalizeMask.maskTexture.get(), mask->lastMaskTexture.get());
    EXPECT_FALSE(compositor.normalizeMask.invert.getValue());

    // The polygon covers the target: the mask's opacity everywhere.
    layertest::PipelineMaskProbe probe;
    probe.mask.set(composite, false);
    const std::vector<float> values = renderFloat(&probe, side, side);
    ASSERT_EQ(values.size(), static_cast<size_t>(side * side));
    for (const float value : values)
        EXPECT_NEAR(value, 0.6f, 0.01f);
    compositor.frameBuffer.release();
}

TEST_F(MaskDrawingOnGpu, DivisionsByZeroGiveNoNaN)
{
    // A segment of no length, and a side of width 0 whose line the only
    // pixel's centre lies on.
    kavel::LinearMaskTexture linear;
    linear.segment.begin.setPoint({0.5f, 0.5f}, false);
    linear.segment.end.setPoint({0.5f, 0.5f}, false);
    kavel::PlacementMaskTexture placement;
    placement.transform.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f, -0.5f, 0.0f)));
    struct Case
    {
        const char* what;
        kavel::Texture* texture;
        float expected;
    };
    const Case cases[] = {{"linear", &linear, 0.0f}, {"placement", &placement, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<float> values = renderFloat(c.texture, 1, 1);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_FALSE(std::isnan(values[0]));
        EXPECT_EQ(values[0], c.expected);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
