// Object and point helpers over a document with history: hit testing within
// 7 pixels, a drag that is one undo step whatever its number of steps, the
// presses and releases that record nothing, colours, the disabled state,
// following the target, and finding the helper class of an object.

#include "KavelSDK/Graphics/Widget/WidgetTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <KavelSDK/Graphics/Widget/ObjectHelper.h>
#include <KavelSDK/Graphics/Widget/PointHelper.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/values/Color.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using widgettest::mouseAt;

// A document root with a colour label, a point and a point users may not edit.
class Place : public qix::Object
{
public:
    qix::Color colorLabel;
    kavel::Canvas2dPosition spot;
    kavel::Canvas2dPosition fixedSpot;

    QIX_CLASS(Place, Object, .name = "WidgetTestPlace",
              .members = {{QIX_MEMBER(colorLabel)}, {QIX_MEMBER(spot)}, {QIX_MEMBER(fixedSpot), .readOnly = true}})
};

// Targets and the helper classes registered for them.
class Spot : public qix::Object
{
    QIX_CLASS(Spot, Object, .name = "WidgetTestSpot")
};
class SpotPointHelper : public kavel::Canvas2dPositionPointHelper
{
    QIX_CLASS(SpotPointHelper, Canvas2dPositionPointHelper, .name = "WidgetTestSpotPointHelper")
};
class PinPoint : public qix::Object
{
    QIX_CLASS(PinPoint, Object, .name = "WidgetTestPinPoint")
};
class PinPointHelper : public kavel::Canvas2dPositionPointHelper
{
    QIX_CLASS(PinPointHelper, Canvas2dPositionPointHelper, .name = "WidgetTestPinPointHelper")
};
class Mark : public qix::Object
{
    QIX_CLASS(Mark, Object, .name = "WidgetTestMark")
};
class MarkHelper : public kavel::Helper<qix::Object>
{
    QIX_CLASS(MarkHelper, ObjectHelper, .name = "WidgetTestMarkHelper")
};
class Shade : public qix::Object
{
    QIX_CLASS(Shade, Object, .name = "WidgetTestShade")
};
class ShadePointHelper : public kavel::Canvas2dPositionPointHelper
{
    QIX_CLASS(ShadePointHelper, Canvas2dPositionPointHelper, .name = "WidgetTestShadePointHelper", .abstract = true)
};
// A subclass of a target with a helper of its own finds that one first.
class RoundSpot : public Spot
{
    QIX_CLASS(RoundSpot, Spot, .name = "WidgetTestRoundSpot")
};
class RoundSpotPointHelper : public kavel::Canvas2dPositionPointHelper
{
    QIX_CLASS(RoundSpotPointHelper, Canvas2dPositionPointHelper, .name = "WidgetTestRoundSpotPointHelper")
};

class HelperTestLibrary : public qix::Library
{
public:
    HelperTestLibrary()
    {
        declare<Place>();
        declare<Spot>();
        declare<SpotPointHelper>();
        declare<PinPoint>();
        declare<PinPointHelper>();
        declare<Mark>();
        declare<MarkHelper>();
        declare<Shade>();
        declare<ShadePointHelper>();
        declare<RoundSpot>();
        declare<RoundSpotPointHelper>();
    }
    juce::String getName() const override { return "WidgetHelperTests"; }
};

// A point helper named "Spot" on the document's point at (0.5, 0.5), the
// root widget of an output of 640 x 360: its handle lies at (320, 180).
class PointHelperTest : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        return new HelperTestLibrary();
    }
    qix::Object* createRootObject() override
    {
        place = make<Place>("WidgetTestPlace");
        place->spot.setPoint({0.5f, 0.5f}, false);
        return place;
    }

    void SetUp() override
    {
        EditingFixture::SetUp();
        output = std::make_unique<widgettest::FixedSizeOutput>(640, 360);
        helper = new kavel::Canvas2dPositionPointHelper(&place->spot, "Spot");
        output->host(helper);
    }

    void TearDown() override
    {
        output.reset();
        EditingFixture::TearDown();
    }

    glm::vec2 spot() const { return place->spot.getPoint(); }

    static void expectPoint(const glm::vec2& actual, const glm::vec2& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    }

    Place* place = nullptr;
    std::unique_ptr<widgettest::FixedSizeOutput> output;
    kavel::Canvas2dPositionPointHelper* helper = nullptr;
};

TEST_F(PointHelperTest, TheHandleIsHitStrictlyWithinSevenPixels)
{
    struct Case
    {
        float x, y;
        bool hit;
    };
    const Case cases[] = {{320.0f, 180.0f, true},  {326.99f, 180.0f, true}, {327.0f, 180.0f, false},
                          {320.0f, 173.01f, true}, {320.0f, 173.0f, false}, {324.9f, 184.9f, true},
                          {325.0f, 185.0f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(helper->findWidgetAt(mouseAt(c.x, c.y)) == helper, c.hit) << c.x << ", " << c.y;
    EXPECT_EQ(helper->getMouseCursor(mouseAt(320.0f, 180.0f)), juce::MouseCursor::PointingHandCursor);

    kavel::Canvas2dPositionPointHelper untargeted;
    EXPECT_EQ(untargeted.findWidgetAt(mouseAt(0.0f, 0.0f)), nullptr) << "no target, no hit";
}

TEST_F(PointHelperTest, ADragOfManyStepsIsOneUndoStepNamedAfterTheHelper)
{
    const int steps = numSteps();
    ASSERT_TRUE(helper->mouseDown(mouseAt(320.0f, 180.0f)));
    ASSERT_NE(helper->dragStartState.get(), nullptr);
    EXPECT_EQ(helper->dragStartState->getOwner(), place);
    EXPECT_EQ(helper->dragStartPosition, glm::vec3(0.5f, 0.5f, 0.0f));
    for (int i = 1; i <= 30; ++i)
    {
        helper->mouseDrag(mouseAt(320.0f + static_cast<float>(i), 180.0f - 3.0f * static_cast<float>(i)));
        expectPoint(spot(),
                    {(320.0f + static_cast<float>(i)) / 640.0f, (180.0f - 3.0f * static_cast<float>(i)) / 360.0f});
        ASSERT_EQ(numSteps(), steps) << "the preview is no step of its own";
    }
    helper->mouseUp(mouseAt(320.0f, 90.0f));
    expectPoint(spot(), {0.5f, 0.25f});
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Move Spot");

    history->undo();
    expectPoint(spot(), {0.5f, 0.5f});
    history->redo();
    expectPoint(spot(), {0.5f, 0.25f});
}

TEST_F(PointHelperTest, PressesAndReleasesThatRecordNothing)
{
    const int steps = numSteps();
    // A mouse-up before any drag.
    helper->mouseUp(mouseAt(320.0f, 90.0f));
    // A click without movement.
    ASSERT_TRUE(helper->mouseDown(mouseAt(321.0f, 181.0f)));
    helper->mouseUp(mouseAt(321.0f, 181.0f));
    expectPoint(spot(), {0.5f, 0.5f});
    EXPECT_EQ(numSteps(), steps);

    // A release with another button keeps the preview and records nothing.
    ASSERT_TRUE(helper->mouseDown(mouseAt(320.0f, 180.0f)));
    helper->mouseDrag(mouseAt(320.0f, 90.0f));
    helper->mouseUp(mouseAt(320.0f, 90.0f, kavel::MouseEventType::rightButton));
    expectPoint(spot(), {0.5f, 0.25f});
    EXPECT_EQ(numSteps(), steps);

    // A press away from the handle is not taken.
    EXPECT_FALSE(helper->mouseDown(mouseAt(100.0f, 100.0f)));
}

TEST_F(PointHelperTest, AnotherButtonGoesToTheChildren)
{
    juce::StringArray log;
    widgettest::ProbeWidget child("child", log);
    child.accepts = true;
    helper->addChild(&child, false);
    const int steps = numSteps();

    EXPECT_TRUE(helper->mouseDown(mouseAt(320.0f, 180.0f, kavel::MouseEventType::middleButton)));
    EXPECT_EQ(helper->mouseGrabber.get(), &child);
    EXPECT_EQ(helper->dragStartState.get(), nullptr) << "no drag began";
    helper->mouseDrag(mouseAt(320.0f, 90.0f, kavel::MouseEventType::middleButton));
    helper->mouseUp(mouseAt(320.0f, 90.0f, kavel::MouseEventType::middleButton));
    EXPECT_EQ(log.joinIntoString(", "), "child down, child drag, child up");
    expectPoint(spot(), {0.5f, 0.5f});
    EXPECT_EQ(numSteps(), steps);
    helper->clearChildren(false);
}

TEST_F(PointHelperTest, ARayAlongTheHelpersPlaneMovesNothing)
{
    // Turned a quarter about x: the window's depth runs along the helper's plane.
    helper->transform.setMatrix(glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f)));
    const glm::vec3 handle = helper->widgetToWindow(helper->getPosition());
    ASSERT_NEAR(handle.x, 320.0f, 1e-3f);
    const int steps = numSteps();
    ASSERT_TRUE(helper->mouseDown(mouseAt(handle.x, handle.y)));
    helper->mouseDrag(mouseAt(320.0f, 90.0f));
    helper->mouseUp(mouseAt(320.0f, 90.0f));
    expectPoint(spot(), {0.5f, 0.5f});
    EXPECT_EQ(numSteps(), steps);
}

TEST_F(PointHelperTest, HandlesAreRedOrGreenAndObjectHelpersTakeTheLabelColour)
{
    EXPECT_EQ(helper->getHandleColor(), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    helper->selected.setValue(true, false);
    EXPECT_EQ(helper->getHandleColor(), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));

    const glm::vec4 fallback = kavel::getDefaultHelperColor();
    kavel::Helper<qix::Object> onPlace(place, "Place");
    struct Case
    {
        qix::Color label;
        glm::vec4 expected;
    };
    const Case cases[] = {{qix::Color(0.0, 0.0, 0.0), fallback},
                          {qix::Color(1.0, 0.0, 0.0), {1.0f, 0.0f, 0.0f, fallback.a}},
                          {qix::Color(0.25, 0.5, 0.75), {0.25f, 0.5f, 0.75f, fallback.a}}};
    for (const Case& c : cases)
    {
        c.label.copyTo(place->colorLabel);
        EXPECT_EQ(onPlace.getColor(), c.expected) << c.label.toString();
    }
    // A target without a label, and no target.
    EXPECT_EQ(helper->getColor(), fallback);
    EXPECT_EQ(kavel::Helper<qix::Object>().getColor(), fallback);
}

TEST_F(PointHelperTest, ATargetThatCannotBeEditedDisablesTheHelper)
{
    EXPECT_FALSE(helper->isDisabled());
    kavel::Canvas2dPositionPointHelper onFixed(&place->fixedSpot, "Fixed");
    EXPECT_TRUE(onFixed.isDisabled());
    EXPECT_FALSE(kavel::Canvas2dPositionPointHelper().isDisabled());
    // A disabled helper takes no press from its parent.
    kavel::Canvas2dPositionPointHelper parent;
    parent.addChild(&onFixed, false);
    place->fixedSpot.setPoint({0.5f, 0.5f}, false);
    EXPECT_FALSE(parent.mouseDown(mouseAt(0.0f, 0.0f)));
    parent.clearChildren(false);
}

TEST_F(PointHelperTest, TheBindingFollowsTheTargetAndEmptiesWhenItIsDeleted)
{
    kavel::Canvas2dPositionPointHelper follower;
    EXPECT_EQ(follower.getTarget(), nullptr);
    {
        qix::Ref<kavel::Canvas2dPosition> loose(new kavel::Canvas2dPosition({0.1f, 0.2f}));
        follower.target.set(loose.get(), true);
        EXPECT_EQ(follower.getTarget(), loose.get());
        EXPECT_EQ(follower.getObservedTarget(), loose.get()) << "a new target is observed at once";
        EXPECT_EQ(follower.get2dPosition(), glm::vec2(0.1f, 0.2f));
        follower.load();
    }
    EXPECT_EQ(follower.getTarget(), nullptr);
    EXPECT_EQ(follower.getColor(), kavel::getDefaultHelperColor());
    EXPECT_FALSE(follower.isDisabled());
    EXPECT_EQ(follower.findWidgetAt(mouseAt(0.0f, 0.0f)), nullptr);
}

TEST_F(PointHelperTest, HelperClassesAreFoundByTheTargetsClassAndRole)
{
    struct Case
    {
        const char* targetClass;
        const char* pointHelper; // what createPointHelper makes, none when null
        const char* role;
        const char* helper; // what createHelper makes for the role, none when null
    };
    const Case cases[] = {
        {"WidgetTestSpot", "WidgetTestSpotPointHelper", "PointHelper", "WidgetTestSpotPointHelper"},
        {"WidgetTestRoundSpot", "WidgetTestRoundSpotPointHelper", "PointHelper", "WidgetTestRoundSpotPointHelper"},
        // Found as its "Helper", whose name ends with "PointHelper".
        {"WidgetTestPinPoint", "WidgetTestPinPointHelper", "Helper", "WidgetTestPinPointHelper"},
        // A "Helper" that is no point helper.
        {"WidgetTestMark", nullptr, "Helper", "WidgetTestMarkHelper"},
        // An abstract one makes nothing.
        {"WidgetTestShade", nullptr, "PointHelper", nullptr},
        {"Canvas2dPosition", "Canvas2dPositionPointHelper", "PointHelper", "Canvas2dPositionPointHelper"},
        {"WidgetTestPlace", nullptr, "Helper", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.targetClass);
        qix::Class* targetClass = qix::findClass(c.targetClass);
        ASSERT_NE(targetClass, nullptr);
        const qix::Ref<qix::Object> target(targetClass->createObject());
        ASSERT_NE(target.get(), nullptr);

        EXPECT_EQ(kavel::hasPointHelper(target.get()), c.pointHelper != nullptr);
        const qix::Ref<kavel::PointHelper> point(kavel::createPointHelper(target.get()));
        if (c.pointHelper == nullptr)
            EXPECT_EQ(point.get(), nullptr);
        else
        {
            ASSERT_NE(point.get(), nullptr);
            EXPECT_EQ(point->getClass()->getName(), c.pointHelper);
            EXPECT_EQ(point->getTarget(), target.get());
            EXPECT_EQ(point->getObservedTarget(), target.get());
            EXPECT_EQ(point->getOwner(), nullptr);
        }

        EXPECT_EQ(kavel::hasHelper(target.get(), c.role), c.helper != nullptr);
        const qix::Ref<kavel::ObjectHelper> made(kavel::createHelper(target.get(), c.role));
        if (c.helper == nullptr)
            EXPECT_EQ(made.get(), nullptr);
        else
        {
            ASSERT_NE(made.get(), nullptr);
            EXPECT_EQ(made->getClass()->getName(), c.helper);
            EXPECT_EQ(made->getTarget(), target.get());
        }
    }
    EXPECT_EQ(kavel::createPointHelper(nullptr), nullptr);
    EXPECT_FALSE(kavel::hasHelper(nullptr, "Helper"));
}

TEST(ResizeCursor, EightDirectionsWithWindowYDownAndAHandForNone)
{
    struct Case
    {
        glm::vec2 direction;
        kavel::GraphicsWidget::Cursor expected;
    };
    using C = juce::MouseCursor;
    const Case cases[] = {
        {{1.0f, 0.0f}, C::RightEdgeResizeCursor},
        {{0.0f, -1.0f}, C::TopEdgeResizeCursor},
        {{-1.0f, 0.0f}, C::LeftEdgeResizeCursor},
        {{0.0f, 1.0f}, C::BottomEdgeResizeCursor},
        {{0.0f, 0.0f}, C::PointingHandCursor},
        {{2.0f, -2.0f}, C::TopRightCornerResizeCursor},
        {{-3.0f, -3.0f}, C::TopLeftCornerResizeCursor},
        {{-0.5f, 0.5f}, C::BottomLeftCornerResizeCursor},
        {{1.0f, 1.0f}, C::BottomRightCornerResizeCursor},
        {{-1.0f, -0.0f}, C::LeftEdgeResizeCursor},
        {{10.0f, -1.0f}, C::RightEdgeResizeCursor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kavel::getResizeCursor(c.direction), c.expected) << c.direction.x << ", " << c.direction.y;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
