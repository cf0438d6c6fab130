// Element profiling on the rendering service's GL context: the GPU time of
// what an element draws between beginTiming and endTiming, plus the CPU time
// of its updates, shown two frames later in frameProfileTime.

#include "ElementTestSupport.h"

#include <KavelSDK/Engine/Engine.h>

#include <graphics/GraphicsContext.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Draws (clears the target) in a timed stretch of each update and spends
// 5 ms of CPU time there; optionally in two nested stretches.
class ProfiledElement : public kavel::Element
{
public:
    bool nested = false;

    bool isProfiled() const override { return true; }
    void update(const kavel::FrameInformation& frame) override
    {
        kavel::Element::update(frame);
        beginTiming();
        if (nested)
            beginTiming();
        if (graphics::GraphicsContext* context = getGraphicsContext())
            context->clearColorBuffer({});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (nested)
            endTiming();
        endTiming();
    }

    QIX_CLASS(ProfiledElement, Element)
};

class ProfilingLibrary : public qix::Library
{
public:
    ProfilingLibrary() { declare<ProfiledElement>(); }
    juce::String getName() const override { return "ProfilingTest"; }
};

class Profiling : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new ProfilingLibrary()); }

    void TearDown() override
    {
        setProfiling(false);
        ElementTest::TearDown();
    }

    void setProfiling(bool on)
    {
        if (kavel::Engine* engine = kavel::findEngine(nullptr))
            engine->configuration.general.profile.setValue(on, false);
    }

    ProfiledElement* start(bool nested)
    {
        auto* element = static_cast<ProfiledElement*>(qix::findClass("ProfiledElement")->createObject());
        element->nested = nested;
        EXPECT_TRUE(task->space.setRootElement(element, nullptr, true));
        return element;
    }

    // One frame of the graphics context, with the element's update in it.
    void runFrame(kavel::Element& element)
    {
        graphics::GraphicsContext* context = element.getGraphicsContext();
        ASSERT_NE(context, nullptr);
        context->beginFrame({}, ++frameIndex);
        task->context.frameInformation.number.setValue(static_cast<int64_t>(frameIndex), false);
        element.callUpdate(task->context.frameInformation);
    }

    uint64_t frameIndex = 1000;
};

TEST_F(Profiling, AProfiledElementShowsItsTimeFromItsThirdFrame)
{
    setProfiling(true);
    ProfiledElement* element = start(false);
    for (int frame = 1; frame <= 4; ++frame)
    {
        runFrame(*element);
        if (frame >= 3)
        {
            EXPECT_GE(element->frameProfileTime.getValue(), 5.0) << "frame " << frame;
        }
    }
    EXPECT_TRUE(element->frameProfileRendered.getValue());
    const kavel::Element::TimingHistory* history = element->getTimingHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->getNumTimers(0), 1u) << "two lists, each reused frame after frame";
    EXPECT_EQ(history->getNumTimers(1), 1u);
    EXPECT_EQ(element->getTimingDepth(), 0);

    element->deactivate(true, true);
    EXPECT_EQ(element->frameProfileTime.getValue(), 0.0);
    EXPECT_FALSE(element->frameProfileRendered.getValue());
}

TEST_F(Profiling, NestedStretchesMakeOneMeasurementAFrame)
{
    setProfiling(true);
    ProfiledElement* element = start(true);
    for (int frame = 1; frame <= 3; ++frame)
        runFrame(*element);
    const kavel::Element::TimingHistory* history = element->getTimingHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->getNumTimers(0) + history->getNumTimers(1), 2u);
    EXPECT_EQ(element->getTimingDepth(), 0);
    EXPECT_GE(element->frameProfileTime.getValue(), 5.0);
}

TEST_F(Profiling, WithoutProfilingNothingIsMeasured)
{
    setProfiling(false);
    ProfiledElement* element = start(false);
    for (int frame = 1; frame <= 3; ++frame)
        runFrame(*element);
    EXPECT_EQ(element->frameProfileTime.getValue(), 0.0);
    EXPECT_FALSE(element->frameProfileRendered.getValue());
    EXPECT_EQ(element->getTimingHistory(), nullptr) << "no timer is made";
    EXPECT_EQ(element->getTimingDepth(), 0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
