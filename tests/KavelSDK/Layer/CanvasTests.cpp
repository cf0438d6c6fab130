#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/CanvasValue.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::CanvasUnit;

// First in its suite, so that the two threads make the empty canvas.
TEST(Canvas, TheEmptyCanvasIsOneObjectWhicheverThreadAsksFirst)
{
    const kavel::EmptyCanvas* seen[2] = {};
    std::thread first([&] { seen[0] = &kavel::EmptyCanvas::getInstance(); });
    std::thread second([&] { seen[1] = &kavel::EmptyCanvas::getInstance(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &kavel::EmptyCanvas::getInstance());
    EXPECT_EQ(seen[0]->getObject(), nullptr);
    EXPECT_FLOAT_EQ(seen[0]->getAspectRatio(), 1.0f);
}

struct CanvasCase
{
    const char* name;
    glm::vec2 size, resolution;
    float aspectRatio;
    int64_t preferredUnit;
    std::array<bool, 3> supports; // percents, pixels, meters
    glm::vec2 pixelSize, physicalSize, pixelExtent;
    float halfWidthFractionInPixels;
};

TEST(Canvas, AnswersFromWhatItKnowsOfItsSizeAndResolution)
{
    const CanvasCase cases[] = {
        {"size alone",
         {2, 1},
         {0, 0},
         2.0f,
         CanvasUnit::meters,
         {true, false, true},
         {0.001f, 0.001f},
         {2, 1},
         {0, 0},
         0.0f},
        {"resolution alone",
         {0, 0},
         {1920, 1080},
         1920.0f / 1080.0f,
         CanvasUnit::pixels,
         {true, true, false},
         {0.001f, 0.001f},
         {1.92f, 1.08f},
         {1920, 1080},
         960.0f / 1920.0f},
        {"nothing known",
         {0, 0},
         {0, 0},
         1.0f,
         CanvasUnit::percents,
         {true, false, false},
         {0.001f, 0.001f},
         {1, 1},
         {0, 0},
         0.0f},
        {"both",
         {4, 2},
         {2000, 1000},
         2.0f,
         CanvasUnit::meters,
         {true, true, true},
         {0.002f, 0.002f},
         {4, 2},
         {2000, 1000},
         0.48f},
        {"one side unknown",
         {3, 0},
         {640, 0},
         1.0f,
         CanvasUnit::percents,
         {true, false, false},
         {0.001f, 0.001f},
         {1, 1},
         {640, 0},
         960.0f / 640.0f},
        {"size NaN counts as known",
         {NAN, 1},
         {0, 0},
         NAN,
         CanvasUnit::meters,
         {true, false, true},
         {0.001f, 0.001f},
         {NAN, 1},
         {0, 0},
         0.0f},
    };
    for (const CanvasCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::SimpleCanvas canvas;
        canvas.size = c.size;
        canvas.resolution = c.resolution;
        if (std::isnan(c.aspectRatio))
            EXPECT_TRUE(std::isnan(canvas.getAspectRatio()));
        else
            EXPECT_FLOAT_EQ(canvas.getAspectRatio(), c.aspectRatio);
        EXPECT_TRUE(canvas.hasAspectRatio());
        EXPECT_EQ(canvas.getPreferredUnit(), c.preferredUnit);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::percents), c.supports[0]);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::pixels), c.supports[1]);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::meters), c.supports[2]);
        EXPECT_FALSE(canvas.supportsUnit(7));
        EXPECT_FLOAT_EQ(canvas.getPixelSize().x, c.pixelSize.x);
        EXPECT_FLOAT_EQ(canvas.getPixelSize().y, c.pixelSize.y);
        if (std::isnan(c.physicalSize.x))
            EXPECT_TRUE(std::isnan(canvas.getPhysicalSize().x));
        else
            EXPECT_FLOAT_EQ(canvas.getPhysicalSize().x, c.physicalSize.x);
        EXPECT_FLOAT_EQ(canvas.getPhysicalSize().y, c.physicalSize.y);
        EXPECT_EQ(canvas.getUnitExtent(CanvasUnit::pixels), c.pixelExtent);
        EXPECT_EQ(canvas.getUnitExtent(CanvasUnit::percents), glm::vec2(100.0f));
        EXPECT_EQ(canvas.getUnitExtent(-1), glm::vec2(0.0f));
        EXPECT_FLOAT_EQ(canvas.toUnitFraction(960.0f, CanvasUnit::pixels, 0), c.halfWidthFractionInPixels);
        EXPECT_EQ(canvas.getRenderingQuality(), nullptr);
        EXPECT_EQ(canvas.getReferenceUnit(), CanvasUnit::percents);
        EXPECT_TRUE(canvas.isReady());
    }
}

TEST(Canvas, ConvertsBetweenUnitsOnlyWhereItCanMeasure)
{
    kavel::SimpleCanvas hd;
    hd.resolution = {1920, 1080};
    const kavel::Canvas& empty = kavel::EmptyCanvas::getInstance();
    EXPECT_FLOAT_EQ(hd.convertUnit(50, CanvasUnit::percents, CanvasUnit::pixels, 0), 960.0f);
    EXPECT_FLOAT_EQ(hd.convertUnit(50, CanvasUnit::percents, CanvasUnit::pixels, 1), 540.0f);
    EXPECT_FLOAT_EQ(hd.convertUnit(540, CanvasUnit::pixels, CanvasUnit::percents, 1), 50.0f);
    EXPECT_FLOAT_EQ(hd.convertUnit(3, CanvasUnit::meters, CanvasUnit::meters, 0), 3.0f) << "same unit: unchanged";
    EXPECT_FLOAT_EQ(hd.convertUnit(50, CanvasUnit::percents, CanvasUnit::meters, 0), 0.0f) << "no size";
    EXPECT_FLOAT_EQ(empty.convertUnit(50, CanvasUnit::percents, CanvasUnit::pixels, 0), 0.0f);
    EXPECT_EQ(hd.toUnitFraction(glm::vec2(960, 270), CanvasUnit::pixels), glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(empty.toUnitFraction(glm::vec2(960, 270), CanvasUnit::pixels), glm::vec2(0.0f));
    EXPECT_EQ(hd.fromUnitFraction(glm::vec2(0.5f, 0.25f), CanvasUnit::pixels), glm::vec2(960, 270));
    EXPECT_EQ(empty.fromUnitFraction(glm::vec2(0.5f), CanvasUnit::pixels), glm::vec2(0.0f));
}

TEST(Canvas, RendersAtItsWholePixelsOrASquareFallback)
{
    const std::pair<glm::vec2, glm::ivec2> cases[] = {
        {{1920.7f, 1080.2f}, {1920, 1080}}, {{0, 720}, {1024, 1024}},   {{720, 0}, {1024, 1024}},
        {{0.5f, 720}, {1024, 1024}},        {{NAN, 720}, {1024, 1024}}, {{1e30f, 720}, {1024, 1024}},
    };
    for (const auto& [resolution, expected] : cases)
    {
        kavel::SimpleCanvas canvas;
        canvas.resolution = resolution;
        EXPECT_EQ(kavel::getRenderResolution(canvas), expected) << resolution.x << " x " << resolution.y;
    }
}

// A canvas whose own values are given in another unit than percents.
class ReferenceUnitCanvas : public kavel::SimpleCanvas
{
public:
    int64_t reference = CanvasUnit::percents;
    int64_t getReferenceUnit() const override { return reference; }
};

TEST(Canvas, SupportsAUnitByWhatItsReferenceUnitNeedsToReachIt)
{
    struct Case
    {
        int64_t reference;
        bool size, resolution;
        std::array<bool, 3> supports; // percents, pixels, meters
    };
    const Case cases[] = {
        {CanvasUnit::percents, false, false, {true, false, false}},
        {CanvasUnit::percents, true, true, {true, true, true}},
        {CanvasUnit::pixels, false, false, {false, true, false}},
        {CanvasUnit::pixels, false, true, {true, true, false}},
        {CanvasUnit::pixels, true, false, {false, true, false}},
        {CanvasUnit::pixels, true, true, {true, true, true}},
        {CanvasUnit::meters, false, false, {false, false, true}},
        {CanvasUnit::meters, true, false, {true, false, true}},
        {CanvasUnit::meters, false, true, {false, false, true}},
        {CanvasUnit::meters, true, true, {true, true, true}},
        {5, true, true, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "reference " << c.reference << " size " << c.size << " resolution "
                                        << c.resolution);
        ReferenceUnitCanvas canvas;
        canvas.reference = c.reference;
        canvas.size = c.size ? glm::vec2(2, 1) : glm::vec2(0);
        canvas.resolution = c.resolution ? glm::vec2(200, 100) : glm::vec2(0);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::percents), c.supports[0]);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::pixels), c.supports[1]);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::meters), c.supports[2]);
    }
}

// An object that provides a canvas of its own to what it owns, and another
// for what they place.
class CanvasSource : public qix::Object, public kavel::CanvasProvider
{
public:
    const kavel::Canvas* getCanvas(const qix::Object* child) const override
    {
        askedFor = child;
        return &canvas;
    }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return &placement; }

    kavel::SimpleCanvas canvas, placement;
    mutable const qix::Object* askedFor = nullptr;
};

// An element that passes on what it is provided.
class PassingElement : public kavel::DefaultCanvasProvider<kavel::Element>
{
};

using CanvasProviders = sdktest::SdkTest;

TEST_F(CanvasProviders, WithoutAProviderAboveBothCanvasesAreTheEmptyOne)
{
    qix::Real orphan;
    const kavel::Canvas* placement = nullptr;
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&orphan, &placement), &kavel::EmptyCanvas::getInstance());
    EXPECT_EQ(placement, &kavel::EmptyCanvas::getInstance());
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(nullptr), &kavel::EmptyCanvas::getInstance());

    // A provider that answers none for both is as good as none.
    PassingElement lone;
    qix::Real held;
    held.setOwner(&lone);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&held, &placement), &kavel::EmptyCanvas::getInstance());
    EXPECT_EQ(placement, &kavel::EmptyCanvas::getInstance());
}

TEST_F(CanvasProviders, AChildOfAPassingElementMeasuresAgainstWhatTheElementMeasuresAgainst)
{
    CanvasSource source;
    qix::Real inBetween;
    PassingElement element;
    qix::Real leaf, leafValue;
    inBetween.setOwner(&source);
    element.setOwner(&inBetween);
    leaf.setOwner(&element);
    leafValue.setOwner(&leaf);

    const kavel::Canvas* placement = nullptr;
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&leafValue, &placement), &source.canvas);
    EXPECT_EQ(placement, &source.placement);
    EXPECT_EQ(source.askedFor, &element) << "the passing element asks for itself";

    // Asked directly, the source hears of the object just below it.
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&inBetween), &source.canvas);
    EXPECT_EQ(source.askedFor, &inBetween);
}

TEST_F(CanvasProviders, InvalidatingFiresTheTriggerAndTellsTheOwners)
{
    qix::Real owner;
    PassingElement element;
    element.setOwner(&owner);
    const uint64_t elementChanges = element.getNumChanges();
    const uint64_t ownerChanges = owner.getNumChanges();
    EXPECT_EQ(element.canvasChanged.getCount(), 0u);
    element.invalidateCanvas();
    EXPECT_EQ(element.canvasChanged.getCount(), 1u);
    EXPECT_EQ(element.canvasChanged.getOwner(), &element);
    EXPECT_EQ(element.getNumChanges(), elementChanges + 1);
    EXPECT_EQ(owner.getNumChanges(), ownerChanges + 1);
    element.invalidateCanvas();
    EXPECT_EQ(element.canvasChanged.getCount(), 2u);
}

class CanvasTestRasterizer : public kavel::VideoRasterizer
{
public:
    bool rasterize(kavel::VideoRasterizerInfoMap&, kavel::GraphicsRenderer&) override { return true; }
};

TEST_F(CanvasProviders, ARasterizerIsTheCanvasOfWhatItOwns)
{
    CanvasTestRasterizer rasterizer;
    rasterizer.resolution.width.setValue(1280);
    rasterizer.resolution.height.setValue(720);
    EXPECT_EQ(rasterizer.getSize(), glm::vec2(0.0f));
    EXPECT_EQ(rasterizer.getResolution(), glm::vec2(1280, 720));
    EXPECT_FLOAT_EQ(rasterizer.getAspectRatio(), 16.0f / 9.0f);
    EXPECT_EQ(rasterizer.getRenderingQuality(), nullptr);
    EXPECT_EQ(rasterizer.getObject(), &rasterizer);

    qix::Real owned;
    owned.setOwner(&rasterizer);
    const kavel::Canvas* placement = nullptr;
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&owned, &placement), &rasterizer);
    EXPECT_EQ(placement, &rasterizer);
    EXPECT_FLOAT_EQ(
        kavel::CanvasProvider::findCanvas(&owned).convertUnit(50, CanvasUnit::percents, CanvasUnit::pixels, 1), 360.0f);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
