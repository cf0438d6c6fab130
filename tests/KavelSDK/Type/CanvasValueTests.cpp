#include "TypeTestSupport.h"

#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/CanvasValue.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <graphics/Vector.h>

#include <qix/values/Integer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::CanvasUnit;
using kavel::CanvasValue;
using typetest::CanvasHolder;
using typetest::TypeTest;

namespace
{
// Draws nothing (the dummy renderer); remembers what it was asked to draw.
class RecordingRenderer : public kavel::DummyGraphicsRenderer
{
public:
    bool beginUniformColorDraw(const glm::vec4&) override { return true; }
    void endColorDraw() override {}
    void drawLine(const glm::vec3& from, const glm::vec3& to) override
    {
        calls.push_back("line " + text(from) + " " + text(to));
    }
    void drawPoint(const glm::vec3& point, float size) override
    {
        calls.push_back("point " + text(point) + " " + qix::formatStreamNumber(size));
    }
    void drawArc(const glm::vec3&, const glm::vec3&, const glm::vec3&, float, float) override {}
    void pushWindowMatrix(const glm::mat4&) override {}
    void popWindowMatrix() override {}

    std::vector<juce::String> calls;

private:
    static juce::String text(const glm::vec3& v)
    {
        return "(" + qix::formatStreamNumber(v.x) + "," + qix::formatStreamNumber(v.y) + ","
               + qix::formatStreamNumber(v.z) + ")";
    }
};

// The values and the canvas they are measured against.
struct OnCanvas
{
    CanvasHolder holder;
    kavel::HorizontalCanvasValue x;
    kavel::VerticalCanvasValue y;
    kavel::ClampedHorizontalCanvasValue clampedX;
    kavel::ClampedVerticalCanvasValue clampedY;

    OnCanvas(float pixelsWide, float pixelsHigh, float metersWide, float metersHigh)
    {
        holder.canvas.setResolution(pixelsWide, pixelsHigh);
        holder.canvas.setSize(metersWide, metersHigh);
        for (qix::Object* value : {static_cast<qix::Object*>(&x), static_cast<qix::Object*>(&y),
                                   static_cast<qix::Object*>(&clampedX), static_cast<qix::Object*>(&clampedY)})
            holder.hold(*value);
    }
};
} // namespace

TEST_F(TypeTest, TypedTextBecomesAFractionOfTheCanvas)
{
    struct Case
    {
        const char* text;
        double x, y, clampedX;
    };
    // A canvas of 1920 × 1080 pixels, 2 × 4 meters.
    const Case cases[] = {
        {"25%", 0.25, 0.25, 0.25},
        {"480px", 0.25, 480.0 / 1080.0, 0.25},
        {"0.5m", 0.25, 0.125, 0.25},
        {"120", 1.2, 1.2, 1.0}, // the display unit: percents
        {" 50 % ", 0.5, 0.5, 0.5},
        {"150%", 1.5, 1.5, 1.0},
        {"-20%", -0.2, -0.2, 0.0},
        {"abc%", 0.0, 0.0, 0.0},
        {"1920px", 1.0, 1920.0 / 1080.0, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        OnCanvas on(1920, 1080, 2, 4);
        juce::String error;
        EXPECT_TRUE(on.x.fromString(c.text, error));
        EXPECT_TRUE(on.y.fromString(c.text, error));
        EXPECT_TRUE(on.clampedX.fromString(c.text, error));
        EXPECT_DOUBLE_EQ(on.x.getValue(), c.x);
        EXPECT_DOUBLE_EQ(on.y.getValue(), c.y);
        EXPECT_DOUBLE_EQ(on.clampedX.getValue(), c.clampedX);
        EXPECT_FALSE(on.x.isWaiting());
    }
}

TEST_F(TypeTest, CanvasValuesShowInPercentsWithoutAnEngine)
{
    OnCanvas on(1920, 1080, 2, 4);
    on.x.setValue(0.25, true);
    EXPECT_EQ(on.x.getDisplayUnit(), CanvasUnit::percents);
    EXPECT_EQ(on.x.getUnit(), "%");
    EXPECT_EQ(on.x.toString(), "25");
    EXPECT_DOUBLE_EQ(on.x.getIncrement(), 0.001);
    EXPECT_DOUBLE_EQ(on.x.getResolution(), 0.000001 / 100.0);
    EXPECT_DOUBLE_EQ(on.x.getValueInPixels(), 480.0);
    EXPECT_FALSE(on.x.isBounded());
    EXPECT_FALSE(on.clampedX.isBounded()) << "clamped, yet not bounded";
    EXPECT_DOUBLE_EQ(on.x.constrain(7.0), 7.0);
    EXPECT_DOUBLE_EQ(on.clampedY.constrain(7.0), 1.0);
    on.x.setNumericValue(0.5);
    EXPECT_DOUBLE_EQ(on.x.getValue(), 0.5);
}

TEST_F(TypeTest, GraduationsComeFromTheUnitsTables)
{
    struct Case
    {
        int64_t unit;
        double magnitude, graduation, subdivisions;
    };
    const Case cases[] = {
        {CanvasUnit::pixels, 70.0, 50.0, 2.0},     {CanvasUnit::pixels, 75.0, 100.0, 2.0},
        {CanvasUnit::pixels, 1e9, 10000.0, 2.0},   {CanvasUnit::pixels, 0.001, 0.01, 10.0},
        {CanvasUnit::meters, 0.0007, 0.0005, 2.0}, {CanvasUnit::meters, 3.0, 5.0, 2.0},
        {CanvasUnit::meters, 1e6, 500.0, 2.0},
    };
    for (const Case& c : cases)
    {
        double subdivisions = 0.0;
        EXPECT_DOUBLE_EQ(kavel::pickCanvasGraduation(c.unit, c.magnitude, subdivisions), c.graduation)
            << c.unit << " " << c.magnitude;
        EXPECT_DOUBLE_EQ(subdivisions, c.subdivisions) << c.unit << " " << c.magnitude;
    }
    double subdivisions = 0.0;
    EXPECT_DOUBLE_EQ(kavel::pickCanvasGraduation(CanvasUnit::pixels, 0.0, subdivisions), 0.01)
        << "no magnitude: the first entry";
}

TEST_F(TypeTest, CanvasesTellWhichUnitsTheyExpress)
{
    struct Case
    {
        float pixels, meters;
        bool percents, px, m;
    };
    const Case cases[] = {
        {0, 0, true, false, false},
        {100, 0, true, true, false},
        {0, 2, true, false, true},
        {100, 2, true, true, true},
    };
    for (const Case& c : cases)
    {
        typetest::FakeCanvas canvas;
        canvas.setResolution(c.pixels, c.pixels);
        canvas.setSize(c.meters, c.meters);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::percents), c.percents);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::pixels), c.px);
        EXPECT_EQ(canvas.supportsUnit(CanvasUnit::meters), c.m);
    }
    qix::Real orphan;
    EXPECT_EQ(kavel::CanvasProvider::findCanvas(&orphan).getResolution(), glm::vec2(0.0f));
    EXPECT_EQ(kavel::CanvasProvider::findCanvas(nullptr).getObject(), nullptr);
}

TEST_F(TypeTest, AValueWaitsWhileItsCanvasHasNoExtent)
{
    OnCanvas on(0, 0, 0, 0);
    on.x.setValue(0.1, true);
    on.x.setValueInUnit(480, CanvasUnit::pixels);
    EXPECT_TRUE(on.x.isWaiting());
    EXPECT_EQ(on.x.getResolveAttempts(), 1u);
    EXPECT_DOUBLE_EQ(on.x.getValue(), 0.1) << "the previous fraction stays meanwhile";

    // Copies carry the request, not the stale fraction.
    kavel::HorizontalCanvasValue copy;
    on.holder.hold(copy);
    on.x.copyTo(copy);
    EXPECT_TRUE(copy.isWaiting());
    EXPECT_EQ(copy.getPendingUnit(), CanvasUnit::pixels);
    EXPECT_DOUBLE_EQ(copy.getPendingAmount(), 480.0);

    on.holder.canvas.setResolution(1920, 1080);
    EXPECT_DOUBLE_EQ(on.x.getResolvedValue(), 0.25) << "reading resolves a waiting value";
    EXPECT_FALSE(on.x.isWaiting());

    kavel::HorizontalCanvasValue resolvedCopy;
    on.x.copyTo(resolvedCopy);
    EXPECT_DOUBLE_EQ(resolvedCopy.getValue(), 0.25);
    EXPECT_FALSE(resolvedCopy.isWaiting());

    copy.setValue(0.5, true);
    EXPECT_FALSE(copy.isWaiting()) << "setting the fraction ends waiting";
    EXPECT_EQ(copy.getResolveAttempts(), 0u);
}

TEST_F(TypeTest, DeferredConversionsRunOnTheServiceThatWasCurrent)
{
    auto program = std::make_unique<qix::Program>("type tests");
    auto service = std::make_unique<qix::Service>("data");
    program->addService(service.get());
    qix::Integer configuration(0);
    ASSERT_TRUE(service->start(&configuration));

    OnCanvas on(1920, 1080, 0, 0);
    const auto onService = [&](auto&& read) {
        decltype(read()) result{};
        service->runOnServiceThread([&] { result = read(); });
        return result;
    };

    // The canvas knows its resolution only after a few frames.
    on.holder.canvas.unknownResolutionQueries = 5;
    service->runOnServiceThread([&] { on.x.setValueInUnit(960, CanvasUnit::pixels); });
    EXPECT_TRUE(servicetest::eventually([&] { return onService([&] { return !on.x.isWaiting(); }); }));
    EXPECT_EQ(on.holder.canvas.unknownResolutionQueries.load(), 0) << "it was asked again until it knew";
    EXPECT_DOUBLE_EQ(onService([&] { return on.x.getValue(); }), 0.5);

    // A canvas that never knows its size: the value gives up after 100 attempts.
    service->runOnServiceThread([&] {
        on.y.setValue(0.3, true);
        on.y.setValueInUnit(2.0, CanvasUnit::meters);
    });
    EXPECT_TRUE(servicetest::eventually(
        [&] { return onService([&] { return !on.y.isWaiting() && on.y.getResolveAttempts() == 100u; }); }));
    service->runOnServiceThread([&] {
        EXPECT_DOUBLE_EQ(on.y.getValue(), 0.3);
        kavel::VerticalCanvasValue copy;
        on.y.copyTo(copy);
        EXPECT_EQ(copy.getPendingUnit(), CanvasUnit::meters) << "copies still carry the amount";
        EXPECT_DOUBLE_EQ(copy.getPendingAmount(), 2.0);
    });

    // The retries of a waiting side are no change of that side: a linked
    // size does not rescale its other side on them.
    CanvasHolder unknown;
    auto size = make<kavel::Canvas2dSize>("Canvas2dSize");
    ASSERT_NE(size.get(), nullptr);
    unknown.hold(*size);
    service->runOnServiceThread([&] {
        size->setSize(0.3, 0.6, true);
        size->linked.setValue(true, true);
        kavel::setNumber(size->getHeight(), 0.7, false); // a side written without notification
        size->getWidthValueObject()->setValueInUnit(10.0, CanvasUnit::meters);
    });
    EXPECT_TRUE(servicetest::eventually(
        [&] { return onService([&] { return size->getWidthValueObject()->getResolveAttempts() == 100u; }); }));
    service->runOnServiceThread([&] {
        EXPECT_DOUBLE_EQ(size->getWidthValue(), 0.3);
        EXPECT_DOUBLE_EQ(size->getHeightValue(), 0.7);
    });
    size->setOwner(nullptr);

    service->stop(20000);
    service.reset();
    program.reset();
}

TEST_F(TypeTest, PositionsLoadAmountsInTheirUnit)
{
    struct Case
    {
        const char* state;
        float x, y;
    };
    const Case cases[] = {
        {"{x=100, y=50, unit=\"pixels\"}", 0.5f, 0.5f},
        {"{x=0.5, y=0.5}", 0.5f, 0.5f},
        {"{x=25.0, y=75.0, unit=\"percents\"}", 0.25f, 0.75f},
        {"{x=1.0, y=0.5, unit=\"meters\"}", 0.25f, 0.25f},
        {"{x=0.1, y=0.2, z=0.3}", 0.1f, 0.2f},
        {"{y=10, unit=\"pixels\"}", 0.0f, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        CanvasHolder holder;
        holder.canvas.setResolution(200, 100);
        holder.canvas.setSize(4, 2);
        auto position = make<kavel::Canvas2dPosition>("Canvas2dPosition");
        ASSERT_NE(position.get(), nullptr);
        holder.hold(*position);
        EXPECT_TRUE(load(*position, c.state));
        EXPECT_FLOAT_EQ(position->getPoint().x, c.x);
        EXPECT_FLOAT_EQ(position->getPoint().y, c.y);
        position->setOwner(nullptr);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, PositionsConvertWithVectorsAndSetPixels)
{
    CanvasHolder holder;
    holder.canvas.setResolution(200, 100);
    kavel::Canvas2dPosition position({0.25f, 0.75f});
    holder.hold(position);
    graphics::Vector2d out;
    ASSERT_TRUE(position.canAssignTo(out));
    position.assignTo(out);
    EXPECT_EQ(out.getVector(), glm::vec2(0.25f, 0.75f));
    const graphics::Vector2d in(0.5, 0.125);
    ASSERT_TRUE(position.canConvertFrom(in));
    position.convertFrom(in);
    EXPECT_EQ(position.getPoint(), glm::vec2(0.5f, 0.125f));
    position.setPointInPixels(50, 25);
    EXPECT_EQ(position.getPoint(), glm::vec2(0.25f, 0.25f));
    EXPECT_EQ(position.getNumericComponent(0), &position.x);
    EXPECT_EQ(position.getNumericComponent(1), &position.y);
}

TEST_F(TypeTest, SizesGivenInPixelsWaitAndReloadAsTheSameRequest)
{
    CanvasHolder holder;
    auto size = make<kavel::Canvas2dSize>("Canvas2dSize");
    ASSERT_NE(size.get(), nullptr);
    holder.hold(*size);
    EXPECT_EQ(size->getClass()->getBaseClass(), qix::findClass("Size2d(UnboundedPercentage)"));
    ASSERT_TRUE(load(*size, "{width=4.0, height=4.0, linked=True, unit=\"pixels\"}"));
    EXPECT_TRUE(size->getWidthValueObject()->isWaiting()) << "no resolution yet";
    EXPECT_TRUE(size->linked.getValue());

    const juce::String saved = save(*size);
    auto reloaded = make<kavel::Canvas2dSize>("Canvas2dSize");
    holder.hold(*reloaded);
    ASSERT_TRUE(load(*reloaded, saved)) << saved;
    EXPECT_EQ(reloaded->getWidthValueObject()->getPendingUnit(), CanvasUnit::pixels);
    EXPECT_DOUBLE_EQ(reloaded->getHeightValueObject()->getPendingAmount(), 4.0);
    EXPECT_TRUE(reloaded->linked.getValue());

    holder.canvas.setResolution(400, 200);
    EXPECT_EQ(reloaded->getSize(), glm::vec2(0.01f, 0.02f)) << "4 × 4 pixels of a 400 × 200 canvas";
    EXPECT_DOUBLE_EQ(reloaded->getRatio(), 0.5) << "the ratio follows the converted sides";
    EXPECT_FALSE(save(*reloaded).contains("unit")) << "once converted it saves fractions";

    size->setOwner(nullptr);
    reloaded->setOwner(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, SizesWithAWaitingSideReloadBothSides)
{
    // Each side either waits (its canvas could not tell its extent when the
    // amount came) or holds a fraction; a save and a load give both back.
    enum Side
    {
        fraction, // set directly
        pixels,   // waits for an amount in pixels
        meters    // waits for an amount in meters
    };
    struct Case
    {
        Side width, height;
        glm::vec2 expected; // on a 400 × 200 pixel, 4 × 2 m canvas
    };
    const Case cases[] = {
        {fraction, fraction, {0.3f, 0.6f}}, {pixels, fraction, {0.25f, 0.6f}}, {fraction, pixels, {0.3f, 0.25f}},
        {pixels, pixels, {0.25f, 0.25f}},   {pixels, meters, {0.25f, 0.75f}},  {meters, pixels, {0.5f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", height " << c.height);
        CanvasHolder holder;
        holder.canvas.setResolution(400, 200);
        holder.canvas.setSize(4, 2);
        auto size = make<kavel::Canvas2dSize>("Canvas2dSize");
        ASSERT_NE(size.get(), nullptr);
        holder.hold(*size);
        const auto set = [&holder](CanvasValue& value, Side side, double fractionValue) {
            if (side == fraction)
            {
                value.setValue(fractionValue, true);
                return;
            }
            // The canvas does not know its extent yet when the amount comes.
            holder.canvas.unknownResolutionQueries = 1;
            const glm::vec2 sizeInMeters = holder.canvas.getSize();
            holder.canvas.setSize(0, 0);
            if (side == pixels)
                value.setValueInUnit(dynamic_cast<kavel::HorizontalCanvasValue*>(&value) ? 100.0 : 50.0,
                                     CanvasUnit::pixels);
            else
                value.setValueInUnit(dynamic_cast<kavel::HorizontalCanvasValue*>(&value) ? 2.0 : 1.5,
                                     CanvasUnit::meters);
            holder.canvas.unknownResolutionQueries = 0;
            holder.canvas.setSize(sizeInMeters.x, sizeInMeters.y);
        };
        set(*size->getWidthValueObject(), c.width, 0.3);
        set(*size->getHeightValueObject(), c.height, 0.6);
        size->linked.setValue(true, true);
        EXPECT_EQ(size->getWidthValueObject()->isWaiting(), c.width != fraction);
        EXPECT_EQ(size->getHeightValueObject()->isWaiting(), c.height != fraction);

        const juce::String saved = save(*size);
        auto reloaded = make<kavel::Canvas2dSize>("Canvas2dSize");
        holder.hold(*reloaded);
        ASSERT_TRUE(load(*reloaded, saved)) << saved;
        EXPECT_EQ(size->getSize(), c.expected) << saved;
        EXPECT_EQ(reloaded->getSize(), c.expected) << saved;
        EXPECT_TRUE(reloaded->linked.getValue());
        size->setOwner(nullptr);
        reloaded->setOwner(nullptr);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, ASideTheWaitingUnitCannotExpressIsLeftOutOfTheSave)
{
    // No canvas extent at all: a height held as a fraction has no amount in
    // pixels, and no earlier amount of it stands in.
    CanvasHolder holder;
    auto size = make<kavel::Canvas2dSize>("Canvas2dSize");
    ASSERT_NE(size.get(), nullptr);
    holder.hold(*size);
    size->getHeightValueObject()->setValueInUnit(80.0, CanvasUnit::pixels);
    size->getHeightValueObject()->setValue(0.6, true);
    size->getWidthValueObject()->setValueInUnit(100.0, CanvasUnit::pixels);
    const juce::String saved = save(*size);
    EXPECT_TRUE(saved.contains("width = 100")) << saved;
    EXPECT_FALSE(saved.contains("height")) << saved;

    auto reloaded = make<kavel::Canvas2dSize>("Canvas2dSize");
    holder.hold(*reloaded);
    reloaded->getHeightValueObject()->setValue(0.6, true);
    ASSERT_TRUE(load(*reloaded, saved)) << saved;
    EXPECT_DOUBLE_EQ(reloaded->getHeightValue(), 0.6) << "the height is kept as it was";
    holder.canvas.setResolution(400, 200);
    EXPECT_EQ(reloaded->getSize(), glm::vec2(0.25f, 0.6f));
    size->setOwner(nullptr);
    reloaded->setOwner(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, SegmentsDrawALineAndTheirEnds)
{
    const kavel::Canvas2dPosition from({0.0f, 0.5f});
    const kavel::Canvas2dPosition to({1.0f, 0.25f});
    RecordingRenderer renderer;
    kavel::drawCanvas2dSegment(from, to, renderer);
    const std::vector<juce::String> expected{"line (0,0.5,0) (1,0.25,0)", "point (0,0.5,0) 3", "point (1,0.25,0) 3"};
    EXPECT_EQ(renderer.calls, expected);
}

TEST_F(TypeTest, AbstractCanvasValuesHaveNoInstances)
{
    qix::Class* c = qix::findClass("CanvasValue");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isAbstract());
    EXPECT_EQ(c->createObject(), nullptr);
    EXPECT_EQ(c->getTextAttribute("allowedCharacters"), "+-*/0123456789.%pxm");
    auto clamped = make<kavel::ClampedVerticalCanvasValue>("ClampedVerticalCanvasValue");
    ASSERT_NE(clamped.get(), nullptr);
    EXPECT_DOUBLE_EQ(clamped->getMaximum(), 1.0);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
