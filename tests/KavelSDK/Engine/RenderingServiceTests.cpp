#include "EngineTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>

#include <qix/values/Trigger.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginetest::EngineTest;
using enginetest::TestNode;
using kavel::isRenderingServiceThread;

namespace
{
using RenderingServices = EngineTest;

bool onAThreadWithoutService()
{
    bool answer = true;
    std::thread thread([&] { answer = isRenderingServiceThread(); });
    thread.join();
    return answer;
}

bool onTheServiceThreadOf(qix::Service& service)
{
    bool answer = false;
    service.runOnServiceThread([&] { answer = isRenderingServiceThread(); });
    return answer;
}

// A program that keeps the base's choice of services.
class PlainProgram : public kavel::KavelProgram
{
public:
    PlainProgram() : KavelProgram("plain sdk program", "test") {}
    juce::File getUserDataDirectory() const override { return getDataDirectory(); }
};

TEST_F(RenderingServices, TheProgramBaseMakesARenderingServiceWithTheFlagGiven)
{
    for (const bool synchronous : {false, true})
    {
        PlainProgram plain;
        plain.createServices(synchronous, false);
        auto* made = dynamic_cast<kavel::RenderingService*>(plain.renderingService.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getName(), "rendering");
        EXPECT_EQ(made->isWithoutWindows(), synchronous);
    }
}

TEST_F(RenderingServices, WithoutWindowsTheStartWorkRunsOnTheCallingThread)
{
    program->createServices(false, false);
    ASSERT_NE(program->rendering(), nullptr);
    EXPECT_TRUE(program->rendering()->isWithoutWindows());
    EXPECT_FALSE(isRenderingServiceThread());

    ASSERT_TRUE(program->startDataService({}, {}));
    ASSERT_TRUE(program->startRenderingService(true));
    kavel::RenderingService& rendering = *program->rendering();
    EXPECT_FALSE(rendering.isRunning());
    EXPECT_EQ(rendering.getServiceThreadId(), platform::getCurrentThreadId());

    EXPECT_TRUE(isRenderingServiceThread());
    EXPECT_FALSE(onTheServiceThreadOf(*program->dataService.get()));
    EXPECT_FALSE(onAThreadWithoutService());

    program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
    EXPECT_FALSE(isRenderingServiceThread());
}

TEST_F(RenderingServices, OnItsOwnThreadOnlyThatThreadIsTheRenderingThread)
{
    program->renderingWithWindows = true;
    program->createServices(false, false);
    ASSERT_TRUE(program->startDataService({}, {}));
    ASSERT_TRUE(program->startRenderingService(true));
    kavel::RenderingService& rendering = *program->rendering();
    EXPECT_FALSE(rendering.isWithoutWindows());
    EXPECT_TRUE(rendering.isRunning());

    EXPECT_TRUE(onTheServiceThreadOf(rendering));
    EXPECT_FALSE(isRenderingServiceThread());
    EXPECT_FALSE(onTheServiceThreadOf(*program->dataService.get()));
    EXPECT_FALSE(onAThreadWithoutService());

    EXPECT_TRUE(program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit));
    EXPECT_EQ(program->renderingService.get(), nullptr);
}

TEST_F(RenderingServices, WithoutWindowsTheStopWorkRunsOnTheCallingThread)
{
    startServices();
    qix::ObjectSpace& space = program->rendering()->engineSpace;
    space.setRootObject(new TestNode(), true);
    ASSERT_NE(space.getRootObject(), nullptr);

    program->rendering()->stop(1);
    // The stop work of the base service empties every space of the service.
    EXPECT_EQ(space.getRootObject(), nullptr);
}

TEST_F(RenderingServices, AStepRunsTheServiceWorkAndAlwaysGoesOn)
{
    startServices();
    kavel::RenderingService& rendering = *program->rendering();
    qix::AsyncTrigger trigger;
    trigger.trigger();
    ASSERT_TRUE(trigger.isPending());
    EXPECT_TRUE(rendering.stepOnce());
    // Triggers fired on the rendering thread go off at the end of its step.
    EXPECT_FALSE(trigger.isPending());
    EXPECT_TRUE(rendering.step());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
