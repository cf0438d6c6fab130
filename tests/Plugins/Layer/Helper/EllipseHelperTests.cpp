// The ellipse editor over a document with history, driven by mouse events
// made without a window: its four handles, the drags of the handles and of
// the ellipse, Shift linking the size, and the presses it leaves alone.

#include "KavelSDK/Graphics/Widget/WidgetTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <Plugins/Layer/Helper/EllipseHelpers.h>
#include <Plugins/Layer/Helper/LayerHelperLibrary.h>

#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Canvas.h>

#include <graphics/GraphicsLibrary.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr float outputSide = 1000.0f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A canvas of a ratio the test sets.
class SheetCanvas : public kavel::Canvas
{
public:
    float ratio = 1.0f;

    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return glm::vec2(0.0f); }
    float getAspectRatio() const override { return ratio; }
    qix::Object* getObject() const override { return nullptr; }
};

// The document: an ellipse on a canvas of its own.
class Sheet : public qix::Object, public kavel::CanvasProvider
{
public:
    kavel::Ellipse ellipse;
    SheetCanvas canvas;

    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    QIX_CLASS(Sheet, Object, .name = "HelperTestSheet", .members = {{QIX_MEMBER(ellipse)}})
};

class SheetLibrary : public qix::Library
{
public:
    SheetLibrary() { declare<Sheet>(); }
    juce::String getName() const override { return "EllipseHelperTests"; }
};

juce::ModifierKeys keys(int32_t button, bool shift)
{
    int flags = widgettest::buttonKeys(button).getRawFlags();
    if (shift)
        flags |= juce::ModifierKeys::shiftModifier;
    return juce::ModifierKeys(flags);
}

// An event at the window position, the press having been at `down`.
juce::MouseEvent mouseAt(glm::vec2 at, glm::vec2 down, int32_t button = kavel::MouseEventType::leftButton,
                         bool shift = false)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {at.x, at.y}, keys(button, shift), 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, nullptr, nullptr, juce::Time(), {down.x, down.y}, juce::Time(), 1,
                            false);
}

juce::MouseEvent mouseAt(glm::vec2 at, int32_t button = kavel::MouseEventType::leftButton, bool shift = false)
{
    return mouseAt(at, at, button, shift);
}

juce::MouseEvent shiftAt(glm::vec2 at, bool shift)
{
    return mouseAt(at, kavel::MouseEventType::none, shift);
}

// The editor on the document's ellipse, the root widget of an output of
// 1000 x 1000 pixels: under its identity transform a canvas point p lies at
// the pixel 1000 p.
class EllipseEditing : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(kavel::createLayerHelperLibrary());
        return new SheetLibrary();
    }
    qix::Object* createRootObject() override
    {
        sheet = make<Sheet>("HelperTestSheet");
        return sheet;
    }

    void SetUp() override
    {
        EditingFixture::SetUp();
        output = std::make_unique<widgettest::FixedSizeOutput>(static_cast<int32_t>(outputSide),
                                                               static_cast<int32_t>(outputSide));
        helper = new kavel::EllipseEditionHelper();
        helper->setTarget(&ellipse(), true);
        output->host(helper);
    }

    void TearDown() override
    {
        output.reset();
        EditingFixture::TearDown();
    }

    kavel::Ellipse& ellipse() const { return sheet->ellipse; }
    glm::vec2 center() const { return ellipse().center.getPoint(); }
    glm::vec2 size() const { return ellipse().size.getSize(); }
    double rotation() const { return ellipse().rotation.getValue(); }

    static glm::vec2 pixel(glm::vec2 canvasPoint) { return canvasPoint * outputSide; }
    glm::vec2 handlePixel(const kavel::Ellipse2dPointHelper& handle) const
    {
        return glm::vec2(helper->widgetToWindow(glm::vec3(handle.get2dPosition(), 0.0f)));
    }

    // Sets the ellipse without recording an undo step.
    void shape(glm::vec2 c, glm::vec2 halfAxes, double r, bool linked)
    {
        const qix::ScopedVolatileTransaction quiet(&ellipse());
        ellipse().size.linked.setValue(false, true);
        ellipse().center.setPoint(c, true);
        ellipse().size.setSize(halfAxes.x, halfAxes.y, true);
        ellipse().rotation.setValue(r, true);
        ellipse().size.linked.setValue(linked, true);
    }

    // Press, three drag steps and the release of the left button, from one
    // pixel to another.
    void drag(glm::vec2 from, glm::vec2 to, bool shift = false)
    {
        constexpr int32_t left = kavel::MouseEventType::leftButton;
        ASSERT_TRUE(helper->mouseDown(mouseAt(from, left, shift))) << from.x << ", " << from.y;
        for (float t : {0.25f, 0.5f, 1.0f})
            helper->mouseDrag(mouseAt(from + (to - from) * t, from, left, shift));
        helper->mouseUp(mouseAt(to, from, left, shift));
    }

    static void expectPoint(glm::vec2 actual, glm::vec2 expected, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }

    Sheet* sheet = nullptr;
    std::unique_ptr<widgettest::FixedSizeOutput> output;
    kavel::EllipseEditionHelper* helper = nullptr;
};

TEST_F(EllipseEditing, AFreshEditorHasItsFourHandlesOnTheAxesOfTheDefaultEllipse)
{
    const qix::Ref<qix::Object> made(qix::findClass("EllipseEditionHelper")->createObject());
    auto* fresh = dynamic_cast<kavel::EllipseEditionHelper*>(made.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name.getValue(), "");
    EXPECT_FALSE(fresh->isShiftPressed.getValue());
    EXPECT_FALSE(fresh->linkedBeforeShift);
    EXPECT_EQ(fresh->dragButton, kavel::MouseEventType::leftButton);
    EXPECT_EQ(fresh->children.size(), 0) << "the handles join at initialisation";

    struct Row
    {
        kavel::Ellipse2dPointHelper kavel::EllipseEditionHelper::*handle;
        glm::vec2 local;
        glm::vec2 canvas;
    };
    const Row rows[] = {{&kavel::EllipseEditionHelper::left, {-1.0f, 0.0f}, {0.0f, 0.5f}},
                        {&kavel::EllipseEditionHelper::right, {1.0f, 0.0f}, {1.0f, 0.5f}},
                        {&kavel::EllipseEditionHelper::top, {0.0f, 1.0f}, {0.5f, 0.0f}},
                        {&kavel::EllipseEditionHelper::bottom, {0.0f, -1.0f}, {0.5f, 1.0f}}};
    for (const Row& row : rows)
    {
        const kavel::Ellipse2dPointHelper& handle = fresh->*row.handle;
        EXPECT_EQ(handle.localPosition.getVector(), row.local);
        EXPECT_EQ(handle.name.getValue(), "Ellipse Handle");
        EXPECT_EQ(handle.getTarget(), nullptr);
    }

    helper->load();
    ASSERT_EQ(helper->children.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        kavel::Ellipse2dPointHelper& handle = helper->*rows[i].handle;
        EXPECT_EQ(helper->children.getElement(i), &handle) << i;
        EXPECT_EQ(handle.getTarget(), &ellipse()) << i;
        expectPoint(handle.get2dPosition(), rows[i].canvas);
    }
    const juce::MouseEvent anywhere = mouseAt({0.0f, 0.0f});
    EXPECT_EQ(helper->getMouseCursor(anywhere), juce::MouseCursor::DraggingHandCursor);
    EXPECT_EQ(helper->right.getMouseCursor(anywhere), juce::MouseCursor::UpDownLeftRightResizeCursor);

    // Initialised again, the handles are there once.
    helper->unload();
    EXPECT_EQ(helper->children.size(), 0);
    helper->load();
    EXPECT_EQ(helper->children.size(), 4);

    // Without a target the handles join but edit nothing.
    fresh->load();
    EXPECT_EQ(fresh->children.size(), 4);
    EXPECT_EQ(fresh->left.getTarget(), nullptr);
    EXPECT_EQ(fresh->findWidgetAt(mouseAt({0.0f, 0.0f})), nullptr);
}

TEST_F(EllipseEditing, AHandleDragTurnsTheEllipseAndSetsItsHalfAxisInOneStep)
{
    constexpr double halfPi = glm::half_pi<double>();
    struct Row
    {
        kavel::Ellipse2dPointHelper kavel::EllipseEditionHelper::*handle;
        float ratio;
        bool linked;
        glm::vec2 to;
        // Unchanged ellipses expect the default and record nothing.
        glm::vec2 halfAxes;
        double rotation;
        bool changes = true;
    };
    const Row rows[] = {
        {&kavel::EllipseEditionHelper::right, 1.0f, true, {0.75f, 0.5f}, {0.25f, 0.25f}, 0.0},
        {&kavel::EllipseEditionHelper::right, 1.0f, true, {0.5f, 0.25f}, {0.25f, 0.25f}, -halfPi},
        {&kavel::EllipseEditionHelper::top, 1.0f, false, {0.5f, 0.2f}, {0.5f, 0.3f}, 0.0},
        {&kavel::EllipseEditionHelper::left, 1.0f, false, {0.2f, 0.5f}, {0.3f, 0.5f}, 0.0},
        {&kavel::EllipseEditionHelper::bottom, 2.0f, false, {0.5f, 0.9f}, {0.5f, 0.4f}, 0.0},
        // The half-width is measured in heights of the canvas.
        {&kavel::EllipseEditionHelper::right, 2.0f, false, {0.5f, 0.25f}, {0.125f, 0.5f}, -halfPi},
        {&kavel::EllipseEditionHelper::right,
         0.5f,
         false,
         {0.75f, 0.75f},
         {std::sqrt(0.3125f), 0.5f},
         halfPi - std::atan(0.5)},
        {&kavel::EllipseEditionHelper::top, 1.0f, true, {0.5f, 0.8f}, {0.3f, 0.3f}, glm::pi<double>()},
        // A canvas without a ratio changes nothing.
        {&kavel::EllipseEditionHelper::right, 0.0f, false, {0.75f, 0.5f}, {0.5f, 0.5f}, 0.0, false},
        {&kavel::EllipseEditionHelper::top, nan, true, {0.5f, 0.2f}, {0.5f, 0.5f}, 0.0, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "ratio " << row.ratio << " to " << row.to.x << ", " << row.to.y);
        sheet->canvas.ratio = row.ratio;
        shape({0.5f, 0.5f}, {0.5f, 0.5f}, 0.0, row.linked);
        helper->load();
        kavel::Ellipse2dPointHelper& handle = helper->*row.handle;
        const int steps = numSteps();
        drag(handlePixel(handle), pixel(row.to));
        EXPECT_EQ(helper->mouseGrabber.get(), nullptr) << "the release ends the capture";
        expectPoint(size(), row.halfAxes);
        EXPECT_NEAR(rotation(), row.rotation, 1e-6);
        expectPoint(center(), {0.5f, 0.5f});
        if (!row.changes)
        {
            EXPECT_EQ(numSteps(), steps);
            continue;
        }
        // The handle ends under the mouse.
        expectPoint(handle.get2dPosition(), row.to);
        EXPECT_EQ(numSteps(), steps + 1);
        EXPECT_EQ(lastStepName(), "Move Ellipse Handle");
    }
}

TEST_F(EllipseEditing, ShiftOverTheEditorLinksTheSizeAndItsReleaseGivesTheFlagBack)
{
    for (const bool linked : {false, true})
    {
        SCOPED_TRACE(linked ? "linked" : "not linked");
        shape({0.5f, 0.5f}, {0.5f, 0.5f}, 0.0, linked);
        const int steps = numSteps();
        const size_t sent = target.batches.size();
        const glm::vec2 inside = pixel({0.5f, 0.5f});
        EXPECT_EQ(helper->findWidgetAt(shiftAt(inside, true)), helper);
        EXPECT_TRUE(helper->isShiftPressed.getValue());
        EXPECT_TRUE(ellipse().size.linked.getValue());
        // Held on, it is still the flag from before Shift that comes back.
        helper->findWidgetAt(shiftAt(inside, true));
        EXPECT_EQ(helper->linkedBeforeShift, linked);
        EXPECT_EQ(helper->findWidgetAt(shiftAt(inside, false)), helper);
        EXPECT_FALSE(helper->isShiftPressed.getValue());
        EXPECT_EQ(ellipse().size.linked.getValue(), linked);
        EXPECT_EQ(numSteps(), steps) << "neither change is an undo step";
        if (!linked)
        {
            EXPECT_GT(target.batches.size(), sent) << "both reach the other side";
        }
    }

    // Held over a handle it counts too, and the handle drag keeps the proportions.
    shape({0.5f, 0.5f}, {0.5f, 0.25f}, 0.0, false);
    helper->load();
    const glm::vec2 top = handlePixel(helper->top);
    ASSERT_EQ(helper->findWidgetAt(shiftAt(top, true)), &helper->top);
    const int steps = numSteps();
    drag(top, pixel({0.5f, 0.1f}), true);
    expectPoint(size(), {0.8f, 0.4f});
    EXPECT_EQ(numSteps(), steps + 1);
    helper->findWidgetAt(shiftAt(pixel({0.0f, 0.0f}), false));
    EXPECT_FALSE(ellipse().size.linked.getValue());

    // Without a target there is nothing to link.
    kavel::EllipseEditionHelper untargeted;
    untargeted.findWidgetAt(shiftAt(pixel({0.5f, 0.5f}), true));
    EXPECT_FALSE(untargeted.isShiftPressed.getValue());
}

TEST_F(EllipseEditing, ADragInsideMovesTheCentreLiveAndItsReleaseRecordsTheWholeMove)
{
    // The canvas drawn over the middle of the output at half size: a canvas
    // point p lies at the pixel 250 + 500 p, and 10 pixels are 0.02.
    helper->transform.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.25f, 0.0f))
                                * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f)));
    helper->name.setValue("Mask Ellipse", false);
    const glm::vec2 from(500.0f, 500.0f);
    const int steps = numSteps();
    ASSERT_EQ(helper->findWidgetAt(mouseAt(from)), helper);
    ASSERT_TRUE(helper->mouseDown(mouseAt(from)));
    ASSERT_NE(helper->dragStartState.get(), nullptr);
    EXPECT_EQ(helper->dragStartState->getOwner(), sheet);
    for (int i = 1; i <= 20; ++i)
    {
        const auto k = static_cast<float>(i);
        helper->mouseDrag(mouseAt(from + glm::vec2(10.0f * k, -5.0f * k), from));
        expectPoint(center(), {0.5f + 0.02f * k, 0.5f - 0.01f * k});
        ASSERT_EQ(numSteps(), steps) << "the preview is no step of its own";
    }
    helper->mouseUp(mouseAt(from + glm::vec2(100.0f, -50.0f), from));
    expectPoint(center(), {0.7f, 0.4f});
    expectPoint(size(), {0.5f, 0.5f});
    ASSERT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Move Mask Ellipse");
    history->undo();
    expectPoint(center(), {0.5f, 0.5f});
    history->redo();
    expectPoint(center(), {0.7f, 0.4f});

    // The editor's own name is empty by default.
    helper->name.setValue("", false);
    drag({600.0f, 450.0f}, {590.0f, 450.0f});
    expectPoint(center(), {0.68f, 0.4f});
    EXPECT_EQ(lastStepName(), "Move ");
}

TEST_F(EllipseEditing, PressesItDoesNotTakeAndDragsThatRecordNothing)
{
    const glm::vec2 inside = pixel({0.5f, 0.5f});
    const int steps = numSteps();

    // The right button inside, and the left one outside the ellipse.
    EXPECT_FALSE(helper->mouseDown(mouseAt(inside, kavel::MouseEventType::rightButton)));
    EXPECT_EQ(helper->dragStartState.get(), nullptr);
    EXPECT_EQ(helper->mouseGrabber.get(), nullptr);
    helper->mouseUp(mouseAt(inside, kavel::MouseEventType::rightButton));
    EXPECT_FALSE(helper->mouseDown(mouseAt(pixel({0.9f, 0.9f}))));
    EXPECT_EQ(helper->dragStartState.get(), nullptr);
    helper->mouseUp(mouseAt(pixel({0.9f, 0.9f})));
    EXPECT_EQ(numSteps(), steps);

    // A drag that ends where it began.
    ASSERT_TRUE(helper->mouseDown(mouseAt(inside)));
    helper->mouseDrag(mouseAt(inside + glm::vec2(40.0f, 30.0f), inside));
    expectPoint(center(), {0.54f, 0.53f});
    helper->mouseDrag(mouseAt(inside, inside));
    helper->mouseUp(mouseAt(inside, inside));
    expectPoint(center(), {0.5f, 0.5f});
    EXPECT_EQ(numSteps(), steps);
}

TEST_F(EllipseEditing, APressOnAHandleGoesToTheHandleWhichTakesTheDragsAndTheRelease)
{
    shape({0.5f, 0.5f}, {0.5f, 0.5f}, 0.0, false);
    helper->load();
    const glm::vec2 right = handlePixel(helper->right);
    const int steps = numSteps();
    ASSERT_TRUE(helper->mouseDown(mouseAt(right)));
    EXPECT_EQ(helper->mouseGrabber.get(), &helper->right);
    EXPECT_EQ(helper->dragStartState.get(), nullptr) << "the editor itself took nothing";
    helper->mouseDrag(mouseAt(pixel({0.8f, 0.5f}), right));
    expectPoint(size(), {0.3f, 0.5f});
    expectPoint(center(), {0.5f, 0.5f});
    helper->mouseUp(mouseAt(pixel({0.7f, 0.5f}), right));
    EXPECT_EQ(helper->mouseGrabber.get(), nullptr);
    expectPoint(size(), {0.2f, 0.5f});
    expectPoint(center(), {0.5f, 0.5f});
    ASSERT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Move Ellipse Handle");
    history->undo();
    expectPoint(size(), {0.5f, 0.5f});
    history->redo();
    expectPoint(size(), {0.2f, 0.5f});
}

TEST_F(EllipseEditing, TheEditorIsUnderTheMouseInsideItsEllipseAndItsOutline)
{
    constexpr float halfPi = glm::half_pi<float>();
    const glm::mat4 identity(1.0f);
    const glm::mat4 middle =
        glm::translate(identity, glm::vec3(0.25f, 0.25f, 0.0f)) * glm::scale(identity, glm::vec3(0.5f, 0.5f, 1.0f));
    // Half-axes 0.25 and 0.125 about the canvas centre; points in pixels,
    // more than 7 pixels from a handle unless the row expects one.
    enum Found
    {
        nothing,
        editor,
        rightHandle
    };
    struct Row
    {
        float rotation;
        float ratio;
        glm::mat4 transform;
        glm::vec2 at;
        Found found;
    };
    const Row rows[] = {
        {0.0f, 1.0f, identity, {740.0f, 500.0f}, editor},
        {0.0f, 1.0f, identity, {760.0f, 500.0f}, nothing},
        {0.0f, 1.0f, identity, {500.0f, 615.0f}, editor},
        {0.0f, 1.0f, identity, {500.0f, 635.0f}, nothing},
        {0.0f, 1.0f, identity, {670.0f, 585.0f}, editor},
        {0.0f, 1.0f, identity, {680.0f, 590.0f}, nothing},
        // A handle on the outline wins over the inside.
        {0.0f, 1.0f, identity, {745.0f, 500.0f}, rightHandle},
        // Turned a quarter, the long axis is vertical.
        {halfPi, 1.0f, identity, {500.0f, 740.0f}, editor},
        {halfPi, 1.0f, identity, {740.0f, 500.0f}, nothing},
        {halfPi, 1.0f, identity, {615.0f, 500.0f}, editor},
        {halfPi, 1.0f, identity, {635.0f, 500.0f}, nothing},
        // On a canvas twice as wide, the long axis spans twice the height.
        {halfPi, 2.0f, identity, {500.0f, 990.0f}, editor},
        {halfPi, 2.0f, identity, {552.0f, 500.0f}, editor},
        {halfPi, 2.0f, identity, {575.0f, 500.0f}, nothing},
        // Through the editor's transform.
        {0.0f, 1.0f, middle, {610.0f, 500.0f}, editor},
        {0.0f, 1.0f, middle, {640.0f, 500.0f}, nothing},
        {0.0f, 1.0f, middle, {740.0f, 500.0f}, nothing},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "rotation " << row.rotation << " ratio " << row.ratio << " at " << row.at.x
                                        << ", " << row.at.y);
        sheet->canvas.ratio = row.ratio;
        shape({0.5f, 0.5f}, {0.25f, 0.125f}, row.rotation, false);
        helper->transform.setMatrix(row.transform);
        kavel::GraphicsWidget* const expected[] = {nullptr, helper, &helper->right};
        EXPECT_EQ(helper->findWidgetAt(mouseAt(row.at)), expected[row.found]);
    }

    // Outside of an output the editor has no extent: nothing is under the
    // mouse and a drag moves nothing.
    kavel::EllipseEditionHelper unhosted;
    unhosted.setTarget(&ellipse(), true);
    EXPECT_EQ(unhosted.findWidgetAt(mouseAt(pixel({0.5f, 0.5f}))), nullptr);
    EXPECT_FALSE(unhosted.mouseDown(mouseAt(pixel({0.5f, 0.5f}))));
    const qix::Ref<qix::Object> start(ellipse().clone());
    unhosted.applyDrag(mouseAt({10.0f, 10.0f}, {0.0f, 0.0f}), start.get());
    expectPoint(center(), {0.5f, 0.5f});
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
