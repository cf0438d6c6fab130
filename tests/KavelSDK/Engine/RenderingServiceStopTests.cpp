#include "RenderingServiceTestSupport.h"

#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using RenderingServiceStop = renderingservicetest::RenderingServiceTest;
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
} // namespace KAVEL_TEST_UNIT
} // namespace
