#include "RenderingServiceTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>

#include <platform/GlxGraphics.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace glx = platform::glx;

using RenderingServiceStop = renderingservicetest::RenderingServiceTest;

graphics::X11GraphicsWindow* firstWindow(kavel::RenderingEngine& engine)
{
    return dynamic_cast<graphics::X11GraphicsWindow*>(engine.graphicsWindows.getElement(0));
}

bool isOnTheServer(glx::DrawableHandle window)
{
    int x = 0, y = 0;
    unsigned int width = 0, height = 0;
    return glx::getWindowGeometry(graphicstest::keepServerUp(), window, x, y, width, height);
}
} // namespace

// A pipe output that has rendered is still the engine's when the service
// stops: it goes with the engine, after the graphics context, and its
// frame-buffer renderer must not ask that context anything then.
TEST_F(RenderingServiceStop, APipeOutputThatRenderedGoesWithTheEngineAfterTheContext)
{
    ASSERT_TRUE(startService());
    kavel::RenderingEngine* started = engine();
    ASSERT_NE(started, nullptr);
    started->configuration.general.onAir.setValue(false, true);
    started->configuration.general.visualizedFrameRefreshRate.setValue(1, true);
    auto* pipe = new kavel::RenderingPipeGraphicsOutput();
    pipe->bounds.size.width.setValue(64, false);
    pipe->bounds.size.height.setValue(32, false);
    started->pipeGraphicsOutputs.append(pipe, true);
    for (int i = 0; i < 3; ++i)
        rendering().step();
    EXPECT_GT(pipe->getNumPublishedFrames(), 0u);
    stopService();
}

// A service whose start ran on the calling thread, released without its
// stop work (its program stops it as a service with a thread of its own),
// takes itself down as its stop does: the graphics context, which still
// holds the programs made on the window's context, before the window.
TEST_F(RenderingServiceStop, AServiceReleasedWithoutItsStopWorkGoesAsItsStopTakesItDown)
{
    ASSERT_TRUE(startService());
    kavel::RenderingEngine* started = engine();
    ASSERT_NE(started, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rendering().step());
    const glx::DrawableHandle window = firstWindow(*started)->getNativeWindowHandle();
    ASSERT_TRUE(isOnTheServer(window));

    program->stopRenderingService(true);
    EXPECT_EQ(program->renderingService.get(), nullptr);
    EXPECT_TRUE(log.contains("Service stopped")) << log.joinIntoString("\n").toStdString();
    EXPECT_TRUE(log.contains("Destroy graphics outputs"));
    EXPECT_FALSE(isOnTheServer(window)) << "the window is gone from the X server";
    program->stopDataService();
}
// On a thread of its own, a service released without a stop is asked to
// end first: its thread runs the stop work, and the window goes with it.
TEST_F(RenderingServiceStop, AServiceOnAThreadOfItsOwnReleasedWithoutAStopEndsItsThreadFirst)
{
    kavel::EngineConfiguration configuration;
    qix::ExecutionContext context;
    ASSERT_TRUE(testProgram().loadEngineConfiguration(context, configuration));
    auto service = std::make_unique<kavel::RenderingService>(false);
    service->getExecutionContext().addView(new renderingservicetest::ServiceLog(log));
    ASSERT_TRUE(service->start(&configuration));
    glx::DrawableHandle window = 0;
    EXPECT_TRUE(servicetest::eventually([&] {
        service->runOnServiceThread([&] {
            if (auto* started = dynamic_cast<kavel::RenderingEngine*>(service->engineSpace.getEngine()))
                if (graphics::X11GraphicsWindow* first = firstWindow(*started))
                    window = first->getNativeWindowHandle();
        });
        return window != 0;
    }));
    EXPECT_TRUE(service->isRunning());

    service.reset();
    EXPECT_TRUE(log.contains("Service stopped")) << log.joinIntoString("\n").toStdString();
    EXPECT_FALSE(isOnTheServer(window)) << "the window is gone from the X server";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
