// The widget tree on the CPU: input routed topmost child first, the grabbing
// child, the further notifications, updates and drawing in list order,
// loading as children come and go, and the coordinates of nested widgets.

#include "KavelSDK/Graphics/Widget/WidgetTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Type/VectorMath.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using widgettest::mouseAt;
using widgettest::ProbeWidget;

// A root over the children a, b, c in list order (c is the topmost).
class WidgetTreeTest : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        root = std::make_unique<ProbeWidget>("root", log);
        for (const char* label : {"a", "b", "c"})
        {
            children.push_back(std::make_unique<ProbeWidget>(label, log));
            root->addChild(children.back().get(), false);
        }
    }

    void TearDown() override
    {
        root.reset();
        children.clear();
        SdkRootTest::TearDown();
    }

    ProbeWidget& child(int i) { return *children[static_cast<size_t>(i)]; }

    // Sets each child from a letter: h hit, A accepting, H hit and accepting,
    // - hidden (hit and accepting), d disabled (hit and accepting), . nothing.
    void configure(const char* spec)
    {
        for (int i = 0; i < 3; ++i)
        {
            ProbeWidget& c = child(i);
            const char k = spec[i];
            c.hit = k == 'h' || k == 'H' || k == '-' || k == 'd';
            c.accepts = k == 'A' || k == 'H' || k == '-' || k == 'd';
            c.visible.setValue(k != '-', false);
            c.disabled = k == 'd';
        }
        log.clear();
    }

    // The log's entries from the children, without the root's.
    juce::String childrenLog() const
    {
        juce::StringArray kept;
        for (const juce::String& entry : log)
            if (!entry.startsWith("root "))
                kept.add(entry);
        return kept.joinIntoString(", ");
    }

    juce::StringArray log;
    std::unique_ptr<ProbeWidget> root;
    std::vector<std::unique_ptr<ProbeWidget>> children;
};

TEST_F(WidgetTreeTest, HitTestingAndPressesGoTopmostFirstAndTheTakerGrabsTheDrag)
{
    struct Case
    {
        const char* spec;
        const char* found;    // the widget findWidgetAt answers, "" for none
        const char* taker;    // the child that takes the press, "" for none
        const char* pressLog; // the children the press reached
    };
    const Case cases[] = {
        {"HHH", "c", "c", "c down"},
        {"HH-", "b", "b", "b down"},
        {"H.d", "c", "a", "b down, a down"},
        {"hhh", "c", "", "c down, b down, a down"},
        {"A..", "", "a", "c down, b down, a down"},
        {"---", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spec);
        configure(c.spec);
        kavel::GraphicsWidget* found = root->findWidgetAt(mouseAt(3.0f, 4.0f));
        EXPECT_EQ(found != nullptr ? static_cast<ProbeWidget*>(found)->label : juce::String(), c.found);

        log.clear();
        const bool taken = root->mouseDown(mouseAt(3.0f, 4.0f));
        EXPECT_EQ(taken, juce::String(c.taker).isNotEmpty());
        EXPECT_EQ(childrenLog(), c.pressLog);
        auto* grabber = static_cast<ProbeWidget*>(root->mouseGrabber.get());
        EXPECT_EQ(grabber != nullptr ? grabber->label : juce::String(), c.taker);

        log.clear();
        root->mouseDrag(mouseAt(5.0f, 6.0f));
        root->mouseUp(mouseAt(5.0f, 6.0f));
        const juce::String taker(c.taker);
        EXPECT_EQ(childrenLog(), taker.isEmpty() ? juce::String() : taker + " drag, " + taker + " up");
        EXPECT_EQ(root->mouseGrabber.get(), nullptr) << "released after the up";
        log.clear();
        root->mouseDrag(mouseAt(7.0f, 8.0f));
        EXPECT_EQ(childrenLog(), "") << "no drag after the release";
    }
}

TEST_F(WidgetTreeTest, TheCursorIsTheHitChildsUnlessItOrTheTreeIsDisabled)
{
    configure("h..");
    EXPECT_EQ(root->getMouseCursor(mouseAt(0.0f, 0.0f)), juce::MouseCursor::CrosshairCursor);
    configure("d..");
    EXPECT_EQ(root->getMouseCursor(mouseAt(0.0f, 0.0f)), juce::MouseCursor::NormalCursor);
    configure("...");
    EXPECT_EQ(root->getMouseCursor(mouseAt(0.0f, 0.0f)), juce::MouseCursor::NormalCursor);
    configure("h..");
    root->disabled = true;
    EXPECT_EQ(root->getMouseCursor(mouseAt(0.0f, 0.0f)), juce::MouseCursor::NormalCursor);
}

// With a accepting, b accepting but disabled, c visible but refusing and a
// hidden accepting d on top.
TEST_F(WidgetTreeTest, FurtherNotificationsReachChildrenAsEachOneIsRouted)
{
    children.push_back(std::make_unique<ProbeWidget>("d", log));
    root->addChild(children.back().get(), false);
    configure("Ad.");
    child(3).accepts = true;
    child(3).visible.setValue(false, false);
    child(0).answer = false;
    root->answer = false;

    const juce::MouseEvent e = mouseAt(1.0f, 1.0f);
    const juce::MouseWheelDetails wheel{};
    const juce::var dropped("dropped");
    struct Case
    {
        const char* name;
        std::function<bool()> send;
        bool expected;
        const char* reached;
    };
    const Case cases[] = {
        {"1",
         [&] {
             root->mouseMove(e);
             return false;
         },
         false, "c 1, a 1"},
        {"2", [&] { return root->mouseDoubleClick(e); }, true, "c 2, a 2"},
        {"3", [&] { return root->mouseWheelMove(e, wheel); }, true, "c 3, a 3"},
        {"4",
         [&] {
             root->mouseEnter(e);
             return false;
         },
         false, "c 4, a 4"},
        {"5",
         [&] {
             root->mouseExit(e);
             return false;
         },
         false, "c 5, a 5"},
        {"6", [&] { return root->keyPressed(juce::KeyPress('x')); }, true, "c 6, a 6"},
        {"7", [&] { return root->keyStateChanged(true); }, true, "c 7, a 7"},
        {"8", [&] { return root->isInterestedInDrop(e, dropped); }, true, "c 8, a 8"},
        // The first child interested in the drop answers it: a says no.
        {"9", [&] { return root->itemDropped(e, dropped); }, false, "c 8, a 8, a 9"},
        {"10",
         [&] {
             root->cancelInteraction();
             return false;
         },
         false, "c 10, b 10, a 10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(c.send(), c.expected);
        EXPECT_EQ(childrenLog(), c.reached);
    }

    // Nobody accepting: the stopping notifications answer false after asking every enabled child.
    child(0).accepts = false;
    log.clear();
    EXPECT_FALSE(root->keyPressed(juce::KeyPress('x')));
    EXPECT_FALSE(root->itemDropped(e, dropped));
    EXPECT_EQ(childrenLog(), "c 6, a 6, c 8, a 8");
}

TEST_F(WidgetTreeTest, UpdatesAndDrawingGoInListOrderToVisibleChildrenDisabledOnesIncluded)
{
    configure(".d-");
    kavel::FrameInformation frame;
    root->update(frame);
    EXPECT_EQ(childrenLog(), "a update, b update");

    const qix::Ref<kavel::DummyGraphicsRenderer> renderer(new kavel::DummyGraphicsRenderer());
    log.clear();
    root->render(*renderer);
    // Rendering loads the tree first: every child, the hidden one too.
    EXPECT_EQ(log.joinIntoString(", "), "root load, a load, b load, c load, root draw, a draw, b draw");
}

TEST_F(WidgetTreeTest, LoadingReachesEveryChildAndChildrenAddedLater)
{
    configure("..-");
    EXPECT_FALSE(root->isLoaded());
    ProbeWidget early("early", log);
    root->addChild(&early, true);
    EXPECT_FALSE(early.isLoaded()) << "the parent is not loaded yet";

    root->findWidgetAt(mouseAt(0.0f, 0.0f));
    EXPECT_TRUE(root->isLoaded());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(child(i).isLoaded()) << i;
    EXPECT_TRUE(early.isLoaded());

    ProbeWidget late("late", log);
    log.clear();
    root->addChild(&late, true);
    EXPECT_TRUE(late.isLoaded());
    EXPECT_EQ(log.joinIntoString(", "), "late load");
    log.clear();
    root->load();
    EXPECT_EQ(log.joinIntoString(", "), "") << "loading twice does nothing";

    // Duplicates are kept.
    root->addChild(&late, true);
    EXPECT_EQ(root->children.size(), 6);

    log.clear();
    root->clearChildren(true);
    EXPECT_EQ(root->children.size(), 0);
    EXPECT_TRUE(root->isLoaded());
    EXPECT_FALSE(late.isLoaded());
    EXPECT_FALSE(child(2).isLoaded());
    EXPECT_EQ(log.joinIntoString(", "), "a unload, b unload, c unload, early unload, late unload");
}

TEST_F(WidgetTreeTest, UnloadingUnloadsTheChildrenAndLetsThemGo)
{
    root->load();
    log.clear();
    root->unload();
    EXPECT_FALSE(root->isLoaded());
    EXPECT_EQ(log.joinIntoString(", "), "root unload, a unload, b unload, c unload");
    EXPECT_EQ(root->children.size(), 0);
    log.clear();
    root->unload();
    EXPECT_EQ(log.joinIntoString(", "), "") << "unloading twice does nothing";
}

// A root on a 640 x 360 output, a child it owns (scaled and moved) and a
// grandchild the child owns (rotated and moved in depth).
class WidgetCoordinatesTest : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        output = std::make_unique<widgettest::FixedSizeOutput>(640, 360);
        root = new ProbeWidget("root", log);
        output->host(root);
        child = std::make_unique<ProbeWidget>("child", log);
        child->setOwner(root);
        grandchild = std::make_unique<ProbeWidget>("grandchild", log);
        grandchild->setOwner(child.get());
    }

    void TearDown() override
    {
        grandchild.reset();
        child.reset();
        output.reset();
        SdkRootTest::TearDown();
    }

    static void expectNear(const glm::vec3& a, const glm::vec3& b, float tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

    juce::StringArray log;
    std::unique_ptr<widgettest::FixedSizeOutput> output;
    ProbeWidget* root = nullptr;
    std::unique_ptr<ProbeWidget> child;
    std::unique_ptr<ProbeWidget> grandchild;
};

TEST_F(WidgetCoordinatesTest, TheRootSpaceIsTheUnitSquareOverItsOutput)
{
    EXPECT_EQ(root->getOutputSize(), (std::pair<int32_t, int32_t>(640, 360)));
    EXPECT_EQ(grandchild->getOutputSize(), (std::pair<int32_t, int32_t>(640, 360)));
    expectNear(root->widgetToWindow({1.0f, 1.0f, 0.0f}), {640.0f, 360.0f, 0.0f}, 1e-3f);
    expectNear(root->windowToWidget({320.0f, 90.0f, 0.0f}), {0.5f, 0.25f, 0.0f}, 1e-6f);
    EXPECT_NEAR(root->getPixelSizeAt({0.3f, 0.6f, 0.0f}), (1.0f / 640.0f + 1.0f / 360.0f) / 2.0f, 1e-7f);

    const auto [near, far] = root->windowPointToRay({320.0f, 90.0f});
    expectNear(near, {0.5f, 0.25f, -1.0f}, 1e-6f);
    expectNear(far, {0.5f, 0.25f, 1.0f}, 1e-6f);
}

TEST_F(WidgetCoordinatesTest, NestedTransformsRoundTrip)
{
    child->transform.setMatrix(
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.5f, 0.0f)), glm::vec3(0.5f, 0.25f, 1.0f)));
    grandchild->transform.setMatrix(
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0.2f, 0.3f)), 0.7f, glm::vec3(0.2f, 0.3f, 1.0f)));
    // The child's corner lies at a quarter across, half down.
    expectNear(child->widgetToWindow({0.0f, 0.0f, 0.0f}), {160.0f, 180.0f, 0.0f}, 1e-3f);
    expectNear(child->widgetToWindow({1.0f, 1.0f, 0.0f}), {480.0f, 270.0f, 0.0f}, 1e-3f);
    const glm::vec3 points[] = {{0.0f, 0.0f, 0.0f}, {0.3f, -0.8f, 0.2f}, {1.5f, 2.0f, -1.0f}, {-4.0f, 0.5f, 3.0f}};
    for (const glm::vec3& p : points)
    {
        for (ProbeWidget* w : {root, child.get(), grandchild.get()})
        {
            SCOPED_TRACE(w->label);
            expectNear(w->windowToWidget(w->widgetToWindow(p)), p, 1e-4f);
        }
        // The grandchild's window point is the child's for its transformed point.
        const glm::vec3 inChild = kavel::transformPointProjective(grandchild->transform.getMatrix(), p);
        expectNear(grandchild->widgetToWindow(p), child->widgetToWindow(inChild), 1e-3f);
    }
}

TEST_F(WidgetCoordinatesTest, WithoutAnOutputTheSpaceCollapsesToTheWindowOrigin)
{
    ProbeWidget loose("loose", log);
    EXPECT_EQ(loose.getOutputSize(), (std::pair<int32_t, int32_t>(0, 0)));
    expectNear(loose.widgetToWindow({0.7f, 0.2f, 0.0f}), {0.0f, 0.0f, 0.0f}, 0.0f);
    expectNear(loose.widgetToWindow({1.0f, 1.0f, 0.0f}), {0.0f, 0.0f, 0.0f}, 0.0f);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
