// The signed-distance shapes of documents: the hosted shader object made
// once, its resolution following the canvas the shape finds at every call
// and held in range whatever the canvas says, a class without a usable
// shader answering none, and the helpers of the shape's variables drawn.

#include "KavelSDK/Layer/LayerShadingTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Layer/Shape2d.h>
#include <KavelSDK/Type/Shapes.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A handwritten shape whose variable draws helpers of its own.
class TestSegmentShape : public kavel::ShaderBased2dShape
{
public:
    kavel::Segment2d segment;

    QIX_CLASS(TestSegmentShape, ShaderBased2dShape, .abstract = false, .members = {{QIX_MEMBER(segment)}})
};

class Shape2dTestClasses : public qix::Library
{
public:
    Shape2dTestClasses()
    {
        declare<layertest::TestCircleSdf>();
        declare<TestSegmentShape>();
    }
    juce::String getName() const override { return "Shape2dTest"; }
};

class Shape2dShapes : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new Shape2dTestClasses(); }

    // A shape of the class expression, owned by the canvas owner (none: no owner).
    static qix::Ref<kavel::Shape2d> makeShape(const juce::String& expression, qix::Object* owner)
    {
        qix::Class* c = qix::findClass(expression);
        EXPECT_NE(c, nullptr) << expression;
        return qix::Ref<kavel::Shape2d>(c != nullptr ? qix::Object::castTo<kavel::Shape2d>(c->createObject(owner))
                                                     : nullptr);
    }

    static glm::ivec2 resolutionOf(const kavel::Shape2dSdf& sdf)
    {
        return {sdf.resolution.width.getValue(), sdf.resolution.height.getValue()};
    }
};

TEST_F(Shape2dShapes, TheShaderIsMadeOnceAndItsResolutionFollowsTheCanvasAtEveryCall)
{
    layertest::TestCanvasOwner owner;
    owner.canvas.resolution = {1920.0f, 1080.0f};
    const auto shape = makeShape("ShaderBased2dShape(TestCircleSdf)", &owner);
    ASSERT_NE(shape.get(), nullptr);
    kavel::Shape2dSdf* sdf = shape->getShape2dSdf();
    ASSERT_NE(sdf, nullptr);
    EXPECT_EQ(sdf->getClass(), qix::findClass("TestCircleSdf"));
    EXPECT_EQ(resolutionOf(*sdf), glm::ivec2(1920, 1080));
    EXPECT_EQ(shape->getShape2dSdf(), sdf) << "the same object at every call";

    owner.canvas.resolution = {1280.0f, 720.0f};
    const uint64_t before = sdf->resolution.getNumChanges();
    EXPECT_EQ(shape->getShape2dSdf(), sdf);
    EXPECT_EQ(resolutionOf(*sdf), glm::ivec2(1280, 720));
    EXPECT_GT(sdf->resolution.getNumChanges(), before) << "written with notification";
    EXPECT_TRUE(shape->status.isSuccess());
}

// A canvas computed from a document can give any float; the resolution is
// truncated and held within what its pixel counts hold.
TEST_F(Shape2dShapes, TheCanvasResolutionIsTruncatedAndHeldInRange)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        glm::vec2 canvas;
        glm::ivec2 expected;
    } cases[] = {
        {"fractions", {99.9f, 0.5f}, {99, 0}},
        {"negative", {-5.0f, -0.5f}, {0, 0}},
        {"not a number", {nan, 720.0f}, {0, 720}},
        {"too large", {1e12f, 2147483520.0f}, {INT_MAX, 2147483520}},
        {"infinite", {infinity, -infinity}, {INT_MAX, 0}},
    };
    layertest::TestCanvasOwner owner;
    const auto shape = makeShape("ShaderBased2dShape(TestCircleSdf)", &owner);
    ASSERT_NE(shape.get(), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        owner.canvas.resolution = c.canvas;
        kavel::Shape2dSdf* sdf = shape->getShape2dSdf();
        ASSERT_NE(sdf, nullptr);
        EXPECT_EQ(resolutionOf(*sdf), c.expected);
    }

    // Without a provider among its owners a shape measures on the empty canvas.
    const auto alone = makeShape("ShaderBased2dShape(TestCircleSdf)", nullptr);
    ASSERT_NE(alone.get(), nullptr);
    ASSERT_NE(alone->getShape2dSdf(), nullptr);
    EXPECT_EQ(resolutionOf(*alone->getShape2dSdf()), glm::ivec2(0, 0));
}

TEST_F(Shape2dShapes, AClassWithoutAUsableShaderAnswersNoneAndWritesNothing)
{
    layertest::TestCanvasOwner owner;
    owner.canvas.resolution = {640.0f, 480.0f};
    for (const char* expression : {"ShaderBased2dShape(Percentage)", "TestSegmentShape"})
    {
        SCOPED_TRACE(expression);
        const auto shape = makeShape(expression, &owner);
        ASSERT_NE(shape.get(), nullptr);
        EXPECT_EQ(shape->getShape2dSdf(), nullptr);
        EXPECT_EQ(shape->getShape2dSdf(), nullptr);
        auto* host = qix::Object::castTo<kavel::ShaderBased2dShape>(shape.get());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->getShaderIfMade(), nullptr);
        EXPECT_TRUE(shape->status.isError());
    }
}

// The shape lets its shader object go with itself (LeakSanitizer watches
// the rest).
TEST_F(Shape2dShapes, TheShaderObjectGoesWithItsShape)
{
    layertest::TestCanvasOwner owner;
    qix::WeakPointer<kavel::Shape2dSdf> watched;
    {
        const auto shape = makeShape("ShaderBased2dShape(TestCircleSdf)", &owner);
        ASSERT_NE(shape.get(), nullptr);
        watched.set(shape->getShape2dSdf(), false);
        ASSERT_NE(watched.get(), nullptr);
    }
    EXPECT_EQ(watched.get(), nullptr);
}

TEST_F(Shape2dShapes, AShapeDrawsTheBuiltinHelpersOfItsVariables)
{
    layertest::TestCanvasOwner owner;
    owner.canvas.resolution = {640.0f, 480.0f};
    owner.canvas.size = {2.0f, 1.5f};
    const auto shape = makeShape("TestSegmentShape", &owner);
    ASSERT_NE(shape.get(), nullptr);
    auto& segment = static_cast<TestSegmentShape*>(shape.get())->segment;
    segment.begin.setPoint({0.25f, 0.5f}, false);
    segment.end.setPoint({0.75f, 0.25f}, false);

    typetest::RecordingRenderer direct;
    segment.renderBuiltinHelpers(direct, true);
    ASSERT_FALSE(direct.calls.isEmpty()) << "a segment draws helpers";
    typetest::RecordingRenderer throughShape;
    kavel::BuiltinHelpersRenderer& helpers = *shape;
    helpers.renderBuiltinHelpers(throughShape, true);
    EXPECT_EQ(throughShape.calls, direct.calls);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
