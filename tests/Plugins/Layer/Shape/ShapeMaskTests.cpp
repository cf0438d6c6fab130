// The ellipse shape and its shader object, and the shape mask: its texture,
// its visitor and its drawing.

#include "KavelSDK/Layer/LayerPipelineTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/Mask/MaskTestSupport.h"

#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/ShapeMask.h>
#include <Plugins/Layer/Shape/Shapes.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using masktest::MaskImage;

constexpr float tolerance = 1.5f / 255.0f;

using ShapeTestHelpersHost = layertest::RecordingHelpersHost;

class ShapeMasks : public masktest::MaskDrawing
{
protected:
    static kavel::Ellipse2dShape* giveEllipse(kavel::ShapeMask& mask)
    {
        auto shape = layerplugintest::makeByName<kavel::Ellipse2dShape>("Ellipse2dShape");
        EXPECT_NE(shape.get(), nullptr);
        mask.shape.set(shape.get(), false);
        return shape.get();
    }
};

TEST_F(ShapeMasks, AnEllipseShapeMakesItsShaderWhenItsEllipseIsFirstRead)
{
    // Made by its class, a shape copies its prototype's members, which makes
    // its shader: a new one has none yet.
    const qix::Ref<kavel::Ellipse2dShape> shape(new kavel::Ellipse2dShape());
    ASSERT_EQ(shape->getClass(), qix::findClass("Ellipse2dShape"));
    EXPECT_EQ(shape->getShaderIfMade(), nullptr);
    auto* ellipse = dynamic_cast<kavel::Ellipse*>(shape->getVariableByName("ellipse"));
    ASSERT_NE(ellipse, nullptr);
    auto* shader = dynamic_cast<kavel::Ellipse2dShapeSdf*>(shape->getShaderIfMade());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(ellipse, &shader->ellipse);
    EXPECT_EQ(ellipse->center.getPoint(), glm::vec2(0.5f));
    EXPECT_EQ(ellipse->size.getSize(), glm::vec2(0.5f));
    EXPECT_TRUE(ellipse->size.linked.getValue());
    EXPECT_EQ(ellipse->rotation.getValue(), 0.0);
}

TEST_F(ShapeMasks, AShapesShaderFollowsItsCanvasResolution)
{
    const auto area = makeArea(1920, 1080);
    auto* mask = add<kavel::ShapeMask>(*area, "ShapeMask");
    ASSERT_NE(mask, nullptr);
    kavel::Ellipse2dShape* shape = giveEllipse(*mask);
    kavel::Shape2dSdf* first = shape->getShape2dSdf();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->resolution.width.getValue(), 1920);
    EXPECT_EQ(first->resolution.height.getValue(), 1080);
    mask->resolution.setResolution(1280, 720);
    EXPECT_EQ(shape->getShape2dSdf(), first);
    EXPECT_EQ(first->resolution.width.getValue(), 1280);
    EXPECT_EQ(first->resolution.height.getValue(), 720);
}

TEST_F(ShapeMasks, AShapeMaskHasATextureOnlyWithAShapeAndShowsItToVisitorsAfterItself)
{
    const auto mask = layerplugintest::makeByName<kavel::ShapeMask>("ShapeMask");
    ASSERT_NE(mask.get(), nullptr);
    const kavel::LayerTexture input;
    EXPECT_EQ(mask->getMaskTexture(input), nullptr);
    ShapeTestHelpersHost visitor;
    mask->acceptMaskVisitor(visitor);
    EXPECT_EQ(visitor.added, std::vector<const qix::Object*>{mask.get()});

    kavel::Ellipse2dShape* shape = giveEllipse(*mask);
    kavel::Texture* texture = mask->getMaskTexture(input);
    ASSERT_EQ(texture, mask->getMemberTexture());
    EXPECT_EQ(mask->getMemberTexture()->shape.get(), shape->getShaderIfMade());
    visitor.clearHelpers();
    mask->acceptMaskVisitor(visitor);
    EXPECT_EQ(visitor.added, (std::vector<const qix::Object*>{mask.get(), shape}));
}

TEST_F(ShapeMasks, AShapeMaskIsOneOutsideItsShapeAndInvertsLikeTheOtherMasks)
{
    struct Case
    {
        const char* what;
        bool withShape;
        bool inverse;
    };
    const Case cases[] = {{"no shape", false, false}, {"an ellipse", true, false}, {"inverted", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto area = makeArea();
        // Under it, half everywhere.
        auto* under = add<kavel::PlacementMask>(*area, "PlacementMask");
        ASSERT_NE(under, nullptr);
        under->placement.set(nullptr, false);
        under->opacity.setValue(0.5, false);
        auto* mask = add<kavel::ShapeMask>(*area, "ShapeMask");
        ASSERT_NE(mask, nullptr);
        mask->blendingMode.setValue(kavel::MaskBlendingMode::replace);
        mask->inverse.setValue(c.inverse, false);
        glm::mat3 toEllipse(1.0f);
        if (c.withShape)
        {
            kavel::Ellipse2dShape* shape = giveEllipse(*mask);
            toEllipse =
                glm::inverse(dynamic_cast<kavel::Ellipse*>(shape->getVariableByName("ellipse"))->getTransform());
        }
        const MaskImage image = drawMasks(*area);
        const auto distance = [&](const glm::vec2& p) {
            return glm::length(masktest::inEllipseFrame(toEllipse, p)) - 1.0f;
        };
        EXPECT_TRUE(masktest::matchesReference(
            image,
            [&](const glm::vec2& p) {
                if (!c.withShape)
                    return 0.5f;
                const float outside = distance(p) > 0.0f ? 1.0f : 0.0f;
                return c.inverse ? 1.0f - outside : outside;
            },
            tolerance, [&](const glm::vec2& p) { return c.withShape && std::abs(distance(p)) < 0.03f; }));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
