// What the masks do on the processor: passing their inversion on, hit
// tests, older documents, validity, change counts, the polygon's buffers
// and the polygonal mask's helpers.

#include "KavelSDK/Type/RecordingRenderer.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/Mask/MaskTestSupport.h"

#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/PolygonalMask.h>
#include <Plugins/Layer/Mask/ShapeMask.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Layer/Shape2d.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class MaskBehaviour : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new masktest::MaskTestClasses(); }

    static qix::Ref<kavel::PolygonalMask> square(bool closed = true)
    {
        auto mask = layerplugintest::makeByName<kavel::PolygonalMask>("PolygonalMask");
        EXPECT_NE(mask.get(), nullptr);
        if (mask.get() == nullptr)
            return mask;
        for (const glm::vec2& p :
             {glm::vec2(0.25f, 0.25f), glm::vec2(0.75f, 0.25f), glm::vec2(0.75f, 0.75f), glm::vec2(0.25f, 0.75f)})
            addPoint(*mask, p);
        mask->closed.setValue(closed, false);
        return mask;
    }
    static void addPoint(kavel::PolygonalMask& mask, const glm::vec2& p)
    {
        auto* point = new kavel::Canvas2dPosition();
        point->setPoint(p, false);
        mask.points.append(point, true);
    }

    kavel::SimpleCanvas canvas;
    const kavel::LayerTexture input{nullptr, nullptr, &canvas};
};

// A recording renderer that also notes the blending modes pushed.
class BlendingRecorder : public typetest::RecordingRenderer
{
public:
    void pushBlendingMode(int32_t mode) override { calls.add("blend " + juce::String(mode)); }
    void popBlendingMode() override { calls.add("unblend"); }
};

TEST_F(MaskBehaviour, AMasksInversionReachesItsTextureAtItsNextTextureRequestOnly)
{
    for (const char* name : {"PlacementMask", "LinearMask", "RadialMask", "PolygonalMask", "ShapeMask"})
    {
        SCOPED_TRACE(name);
        const auto mask = layerplugintest::makeByName<kavel::Mask>(name);
        ASSERT_NE(mask.get(), nullptr);
        if (auto* shapeMask = dynamic_cast<kavel::ShapeMask*>(mask.get()))
            shapeMask->shape.set(layerplugintest::makeByName<kavel::Shape2d>("Ellipse2dShape").get(), false);
        auto* texture = dynamic_cast<kavel::MaskTexture*>(mask->getMaskTexture(input));
        ASSERT_NE(texture, nullptr);
        EXPECT_FALSE(texture->inverse.getValue());
        mask->inverse.setValue(true, true);
        EXPECT_FALSE(texture->inverse.getValue()) << "not before";
        EXPECT_EQ(mask->getMaskTexture(input), texture);
        EXPECT_TRUE(texture->inverse.getValue());
        mask->inverse.setValue(false, true);
        mask->getMaskTexture(input);
        EXPECT_FALSE(texture->inverse.getValue());
    }
}

TEST_F(MaskBehaviour, MasksPushTheBlendingModeTheirModeMapsTo)
{
    struct Case
    {
        int64_t mode;
        int32_t drawnWith;
    };
    const Case cases[] = {{kavel::MaskBlendingMode::add, kavel::BlendingMode::linearDodge},
                          {kavel::MaskBlendingMode::remove, kavel::BlendingMode::subtract},
                          {kavel::MaskBlendingMode::multiply, kavel::BlendingMode::multiply},
                          {kavel::MaskBlendingMode::replace, kavel::BlendingMode::replace}};
    for (const char* name : {"LinearMask", "RadialMask", "PlacementMask"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(juce::String(name) + " " + juce::String(c.mode));
            const auto mask = layerplugintest::makeByName<kavel::Mask>(name);
            ASSERT_NE(mask.get(), nullptr);
            mask->blendingMode.setValue(c.mode);
            BlendingRecorder renderer;
            mask->draw(renderer, input);
            ASSERT_GE(renderer.calls.size(), 2);
            EXPECT_EQ(renderer.calls[0], "blend " + juce::String(c.drawnWith));
            EXPECT_EQ(renderer.calls[renderer.calls.size() - 1], "unblend");
            EXPECT_NE(mask->lastMaskTexture.get(), nullptr);
        }
}

TEST_F(MaskBehaviour, HitTestsAnswerWhetherAndWhereAPointHits)
{
    const auto placement = layerplugintest::makeByName<kavel::PlacementMask>("PlacementMask");
    const auto radial = layerplugintest::makeByName<kavel::RadialMask>("RadialMask");
    const auto polygon = square();
    const auto shape = layerplugintest::makeByName<kavel::ShapeMask>("ShapeMask");
    ASSERT_NE(placement.get(), nullptr);
    ASSERT_NE(radial.get(), nullptr);
    ASSERT_NE(shape.get(), nullptr);
    // Without placement the square is the canvas.
    placement->placement.set(nullptr, false);
    struct Case
    {
        const char* what;
        std::function<bool(const glm::vec3&, glm::vec3&)> hitTest;
        glm::vec3 point;
        bool hits;
        glm::vec3 out;
    };
    const Case cases[] = {
        {"placement inside",
         [&](auto& p, auto& o) { return placement->hitTest(p, o); },
         {0.3f, 0.6f, 0.0f},
         true,
         {0.3f, 0.6f, 0.0f}},
        {"placement outside",
         [&](auto& p, auto& o) { return placement->hitTest(p, o); },
         {1.2f, 0.5f, 0.0f},
         false,
         {}},
        {"radial centre",
         [&](auto& p, auto& o) { return radial->hitTest(p, o); },
         {0.5f, 0.5f, 0.0f},
         true,
         {0.0f, 0.0f, 0.0f}},
        {"radial outline",
         [&](auto& p, auto& o) { return radial->hitTest(p, o); },
         {1.0f, 0.5f, 0.0f},
         true,
         {1.0f, 0.0f, 0.0f}},
        {"radial outside", [&](auto& p, auto& o) { return radial->hitTest(p, o); }, {0.9f, 0.9f, 0.0f}, false, {}},
        {"square centre",
         [&](auto& p, auto& o) { return polygon->hitTest(p, o); },
         {0.5f, 0.5f, 0.0f},
         true,
         {0.5f, 0.5f, 0.0f}},
        {"square outside", [&](auto& p, auto& o) { return polygon->hitTest(p, o); }, {0.1f, 0.5f, 0.0f}, false, {}},
        {"shape", [&](auto& p, auto& o) { return shape->hitTest(p, o); }, {0.5f, 0.5f, 0.0f}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        glm::vec3 out(-7.0f);
        EXPECT_EQ(c.hitTest(c.point, out), c.hits);
        if (c.hits)
        {
            EXPECT_NEAR(out.x, c.out.x, 1e-5f);
            EXPECT_NEAR(out.y, c.out.y, 1e-5f);
            EXPECT_NEAR(out.z, c.out.z, 1e-5f);
        }
        else
            EXPECT_EQ(out, glm::vec3(-7.0f)) << "untouched";
    }
}

TEST_F(MaskBehaviour, APlacementMaskIsInvalidOnlyUnderAWarpingPlacement)
{
    const auto mask = layerplugintest::makeByName<kavel::PlacementMask>("PlacementMask");
    ASSERT_NE(mask.get(), nullptr);
    EXPECT_TRUE(mask->isValid()) << "the parametric placement";
    mask->placement.set(nullptr, false);
    EXPECT_TRUE(mask->isValid()) << "no placement";
    mask->placement.set(layerplugintest::makeByName<kavel::Placement2d>("MaskTestWarpPlacement").get(), false);
    ASSERT_NE(mask->placement.get(), nullptr);
    EXPECT_FALSE(mask->isValid());
}

TEST_F(MaskBehaviour, OlderDocumentsLoadTheLinearSegmentAndThePolygonalPath)
{
    const auto linear = layerplugintest::makeByName<kavel::LinearMask>("LinearMask");
    ASSERT_NE(linear.get(), nullptr);
    ASSERT_TRUE(layerplugintest::loadText(*linear, "{end={x=1.0, y=0.5}}"));
    EXPECT_EQ(linear->segment.end.getPoint(), glm::vec2(1.0f, 0.5f));
    EXPECT_EQ(linear->segment.begin.getPoint(), glm::vec2(0.5f, 0.0f));
    ASSERT_TRUE(layerplugintest::loadText(*linear, "{begin={x=0.25, y=0.75}}"));
    EXPECT_EQ(linear->segment.begin.getPoint(), glm::vec2(0.25f, 0.75f));

    // The path's members, grouped as older documents grouped them.
    const auto source = square();
    const qix::StatePtr full = qix::exportObjectToState(*source, 0);
    ASSERT_NE(full->findVariable("points"), nullptr);
    qix::StatePtr path(new qix::State());
    path->addVariable("points", full->findVariable("points"));
    path->addVariable("closed", full->findVariable("closed"));
    qix::StatePtr legacy(new qix::State());
    legacy->addVariable("path", path);
    const auto loaded = layerplugintest::makeByName<kavel::PolygonalMask>("PolygonalMask");
    ASSERT_NE(loaded.get(), nullptr);
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *legacy));
    ASSERT_EQ(loaded->points.size(), 4);
    EXPECT_EQ(loaded->points[2]->getPoint(), glm::vec2(0.75f, 0.75f));
    EXPECT_TRUE(loaded->closed.getValue());

    // A "path" that holds no variables is refused.
    const auto refused = layerplugintest::makeByName<kavel::PolygonalMask>("PolygonalMask");
    EXPECT_FALSE(layerplugintest::loadText(*refused, "{path=\"square\"}"));
    EXPECT_EQ(refused->points.size(), 0);
}

TEST_F(MaskBehaviour, APolygonalMaskReportsItsFirstFailingRule)
{
    struct Case
    {
        const char* what;
        int points;
        bool closed;
        double feather;
        bool withResolution;
        const char* message;
    };
    const Case cases[] = {
        {"feather without resolution", 0, false, 10.0, false, "Resolution of area is null: feather is normalized"},
        {"no points", 0, false, 10.0, true, "No points: select \"edit on\" and create with ctrl+click"},
        {"no points, no feather", 0, false, 0.0, false, "No points: select \"edit on\" and create with ctrl+click"},
        {"open", 4, false, 0.0, true, "Path is not closed"},
        {"closed", 4, true, 10.0, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto mask =
            c.points > 0 ? square(c.closed) : layerplugintest::makeByName<kavel::PolygonalMask>("PolygonalMask");
        ASSERT_NE(mask.get(), nullptr);
        mask->closed.setValue(c.closed, false);
        mask->feather.setValue(c.feather, false);
        const qix::Ref<masktest::MaskTestArea> area(new masktest::MaskTestArea());
        area->pixels = c.withResolution ? glm::vec2(1000.0f) : glm::vec2(0.0f);
        area->masks.append(mask.get(), false);
        qix::SuccessStatus status;
        EXPECT_EQ(mask->checkValidity(status), c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_EQ(status.state.getValue(), qix::SuccessState::warning);
            EXPECT_EQ(status.message.getValue(), c.message);
        }
    }
}

TEST_F(MaskBehaviour, APolygonalMaskFillsItsBuffersFromItsPointsAndCountsTheirChanges)
{
    const auto mask = square();
    ASSERT_NE(mask.get(), nullptr);
    const qix::Ref<masktest::MaskTestArea> area(new masktest::MaskTestArea());
    area->pixels = {1000.0f, 500.0f};
    area->masks.append(mask.get(), false);
    mask->feather.setValue(30.0, false);
    auto* texture = dynamic_cast<kavel::PolygonalMaskTexture*>(mask->getMaskTexture(input));
    ASSERT_EQ(texture, &mask->getPolygonalTexture());
    ASSERT_EQ(texture->polygonXPositions.size(), 4);
    ASSERT_EQ(texture->polygonYPositions.size(), 4);
    EXPECT_EQ(texture->polygonXPositions[1], 0.75f);
    EXPECT_EQ(texture->polygonYPositions[2], 0.75f);
    EXPECT_EQ(texture->featherInPixel.getValue(), 30.0);
    EXPECT_TRUE(texture->closed.getValue());
    EXPECT_EQ(texture->normalizedToPixelMatrix.getMatrix(),
              glm::mat4(glm::vec4(1000.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 500.0f, 0.0f, 0.0f),
                        glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)));
    const double cost = texture->getLookupCost();
    EXPECT_DOUBLE_EQ(cost, 0.9 + 4.0);

    addPoint(*mask, {0.5f, 0.9f});
    EXPECT_EQ(mask->getMaskTexture(input), texture);
    EXPECT_EQ(texture->polygonXPositions.size(), 5);
    EXPECT_EQ(texture->polygonYPositions.size(), 5);
    EXPECT_EQ(texture->polygonYPositions[4], 0.9f);
    EXPECT_DOUBLE_EQ(texture->getLookupCost(), cost + 1.0);

    // Moving a point is a change of the mask.
    const uint64_t before = mask->getChangeCount();
    mask->points[0]->x.setValue(0.2, true);
    EXPECT_GT(mask->getChangeCount(), before);
}

TEST_F(MaskBehaviour, APolygonalMaskDrawsItsPathInItsColourWhenSelected)
{
    struct Case
    {
        const char* what;
        bool closed;
        bool selected;
        bool canBegin;
        std::vector<juce::String> calls;
    };
    const Case cases[] = {
        {"closed",
         true,
         true,
         true,
         {"begin 1 0.5 0 1", "line (0.25,0.25,0) (0.75,0.25,0)", "line (0.75,0.25,0) (0.75,0.75,0)",
          "line (0.75,0.75,0) (0.25,0.75,0)", "point (0.25,0.25,0) 10", "point (0.75,0.25,0) 5",
          "point (0.75,0.75,0) 5", "point (0.25,0.75,0) 5", "line (0.25,0.75,0) (0.25,0.25,0)", "end"}},
        {"open",
         false,
         true,
         true,
         {"begin 1 0.5 0 1", "line (0.25,0.25,0) (0.75,0.25,0)", "line (0.75,0.25,0) (0.75,0.75,0)",
          "line (0.75,0.75,0) (0.25,0.75,0)", "point (0.25,0.25,0) 10", "point (0.75,0.25,0) 5",
          "point (0.75,0.75,0) 5", "point (0.25,0.75,0) 5", "end"}},
        {"not selected", true, false, true, {}},
        {"no colour draw", true, true, false, {"begin 1 0.5 0 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto mask = square(c.closed);
        ASSERT_NE(mask.get(), nullptr);
        mask->colorLabel.setRGB(1.0, 0.5, 0.0);
        typetest::RecordingRenderer renderer;
        renderer.canBegin = c.canBegin;
        mask->renderBuiltinHelpers(renderer, c.selected);
        EXPECT_EQ(std::vector<juce::String>(renderer.calls.begin(), renderer.calls.end()), c.calls);
    }
    // No points, nothing at all.
    const auto empty = layerplugintest::makeByName<kavel::PolygonalMask>("PolygonalMask");
    typetest::RecordingRenderer renderer;
    empty->renderBuiltinHelpers(renderer, true);
    EXPECT_TRUE(renderer.calls.isEmpty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
