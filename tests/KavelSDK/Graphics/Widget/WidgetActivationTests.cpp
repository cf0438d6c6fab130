// Widgets on a running rendering service: loading on the rendering thread
// activates the elements a widget holds, deactivating and destroying unload
// them, loading elsewhere leaves activation to the first render, and the
// output callback updates its widget with the engine's frame.

#include "KavelSDK/Graphics/Widget/WidgetTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Widget/WidgetGraphicsOutputCallback.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class HeldElement : public kavel::Element
{
    QIX_CLASS(HeldElement, Element, .name = "WidgetTestHeldElement")
};

// A widget with two elements among its members.
class ElementHolder : public kavel::GraphicsWidget
{
public:
    HeldElement first;
    qix::Boolean flag;
    HeldElement second;

    QIX_CLASS(ElementHolder, GraphicsWidget, .name = "WidgetTestElementHolder",
              .members = {{QIX_MEMBER(first)}, {QIX_MEMBER(flag)}, {QIX_MEMBER(second)}})
};

class WidgetActivationLibrary : public qix::Library
{
public:
    WidgetActivationLibrary()
    {
        declare<HeldElement>();
        declare<ElementHolder>();
    }
    juce::String getName() const override { return "WidgetActivationTests"; }
};

class WidgetActivationTest : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new WidgetActivationLibrary()); }

    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(kavel::isRenderingServiceThread());
        engine = kavel::findEngine(nullptr);
        ASSERT_NE(engine, nullptr);
    }

    static qix::Ref<ElementHolder> makeHolder()
    {
        return qix::Ref<ElementHolder>(
            dynamic_cast<ElementHolder*>(qix::findClass("WidgetTestElementHolder")->createObject()));
    }

    int registered() const { return engine->renderingContext.updatedElements.size(); }

    kavel::Engine* engine = nullptr;
};

TEST_F(WidgetActivationTest, LoadingOnTheRenderingThreadActivatesTheHeldElements)
{
    qix::Ref<ElementHolder> holder = makeHolder();
    ASSERT_NE(holder.get(), nullptr);
    const int before = registered();
    EXPECT_FALSE(holder->first.isLoaded());

    holder->load();
    EXPECT_TRUE(holder->isLoaded());
    EXPECT_TRUE(holder->isActive());
    for (HeldElement* e : {&holder->first, &holder->second})
    {
        EXPECT_TRUE(e->isLoaded());
        EXPECT_TRUE(e->isActive());
    }
    EXPECT_EQ(registered(), before + 2) << "registered for updates";

    holder->deactivate();
    EXPECT_FALSE(holder->isActive());
    EXPECT_TRUE(holder->isLoaded());
    EXPECT_FALSE(holder->first.isLoaded());
    EXPECT_FALSE(holder->second.isActive());
    EXPECT_EQ(registered(), before);

    // Loaded again on this thread: active again. Destruction deactivates.
    holder->unload();
    holder->load();
    EXPECT_TRUE(holder->second.isActive());
    EXPECT_EQ(registered(), before + 2);
    holder = {};
    EXPECT_EQ(registered(), before);
}

TEST_F(WidgetActivationTest, LoadingOnAnotherThreadLeavesActivationToTheFirstRender)
{
    qix::Ref<ElementHolder> holder = makeHolder();
    std::thread([&] { holder->load(); }).join();
    EXPECT_TRUE(holder->isLoaded());
    EXPECT_FALSE(holder->isActive());
    EXPECT_FALSE(holder->first.isLoaded());

    // The log outlives the output, whose widget notes its unloading as it goes.
    juce::StringArray log;
    widgettest::FixedSizeOutput output(640, 360);
    auto* root = new widgettest::ProbeWidget("root", log);
    kavel::WidgetGraphicsOutputCallback& callback = output.host(root);
    root->addChild(holder.get(), false);
    graphics::GraphicsContext* context = program->rendering()->graphicsContext.get();
    ASSERT_NE(context, nullptr);
    callback.render(*context, output);
    EXPECT_TRUE(root->isActive());
    EXPECT_EQ(root->lastFrame, &engine->renderingContext.frameInformation) << "updated with the engine's frame";
    // The holder is activated when it is rendered on this thread.
    EXPECT_TRUE(holder->isActive());
    EXPECT_TRUE(holder->first.isActive());
    EXPECT_EQ(log.joinIntoString(", "), "root update, root load, root draw");
    log.clear();
    root->clearChildren(false);
    holder->deactivate();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
