#include "RenderingServiceTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>
#include <KavelSDK/Graphics/BlendingMode/BlendingModeTechniques.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/PipeGraphicsOutput.h>

#include <graphics/FrameBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/GraphicsTimeRing.h>

#include <platform/GlxGraphics.h>

#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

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

// What of the service's start is still there at one moment of its stop.
struct Remaining
{
    const char* moment = "";
    bool clockTimes = false;
    bool standardResources = false;
    bool graphicsContext = false;
    bool mainNativeContext = false;
    bool window = false;
    bool host = false;

    bool operator==(const Remaining& other) const
    {
        return juce::String(moment) == other.moment && clockTimes == other.clockTimes
               && standardResources == other.standardResources && graphicsContext == other.graphicsContext
               && mainNativeContext == other.mainNativeContext && window == other.window && host == other.host;
    }
};

void PrintTo(const Remaining& r, std::ostream* os)
{
    *os << r.moment << ": clock times " << r.clockTimes << ", resources " << r.standardResources << ", context "
        << r.graphicsContext << ", main native context " << r.mainNativeContext << ", window " << r.window << ", host "
        << r.host;
}

// Calls back when the observed object is deleted: the copy of its target that
// a shader technique's release hands back to the context.
class StopOrderDeletionWatch : public qix::View
{
public:
    explicit StopOrderDeletionWatch(std::function<void()> deletedCall) : deleted(std::move(deletedCall)) {}
    ~StopOrderDeletionWatch() override { unobserveAll(); }
    void objectDeleted(qix::Object*) override { deleted(); }

private:
    std::function<void()> deleted;
};

// A pipe output the engine holds until it goes, that calls back then.
class GoingPipeOutput : public kavel::PipeGraphicsOutput
{
public:
    explicit GoingPipeOutput(std::function<void()> goingCall) : going(std::move(goingCall)) {}
    ~GoingPipeOutput() override { going(); }
    void renderFrame(graphics::GraphicsContext&) override {}

private:
    std::function<void()> going;
};

int findModeOfTechniqueClass(const char* className)
{
    for (int mode = 0; mode < kavel::GraphicsStandardResources::numBlendingModes; ++mode)
        if (const char* name = kavel::GraphicsStandardResources::getTechniqueClassName(mode))
            if (juce::String(name) == className)
                return mode;
    return -1;
}

// With windows (false) or without (true), the stop is watched as it goes:
// when the plug-ins are told the context goes, when the standard resources
// release their techniques, as the windows are destroyed (with windows), and
// when the engine goes.
class RenderingServiceStopOrder : public renderingservicetest::RenderingServiceTest,
                                  public ::testing::WithParamInterface<bool>
{
protected:
    void TearDown() override
    {
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary(renderingservicetest::CountingPluginLibrary::name);
        RenderingServiceTest::TearDown();
    }
};

// Calls back when a scope of the given name is entered.
struct ScopeWatch : qix::ExecutionContextView
{
    ScopeWatch(juce::String n, std::function<void()> c) : name(std::move(n)), call(std::move(c)) {}
    void enterScope(const juce::String& entered) override
    {
        if (entered == name)
            call();
    }
    juce::String name;
    std::function<void()> call;
};
} // namespace

// The stop takes down what the start made in reverse: the plug-ins hear of
// the context's end while everything is there; the clock's GPU times go
// before the standard resources release their techniques; the graphics
// context (and, without windows, the reference context) goes before the
// windows are destroyed; the windows are gone from the X server and the
// host is deleted before the engine goes.
TEST_P(RenderingServiceStopOrder, TakesDownInTheReverseOrderOfTheStart)
{
    const bool withoutWindows = GetParam();
    if (withoutWindows)
        makeAContextCurrent();
    testProgram().withoutWindows = withoutWindows;
    auto& top = qix::TopLevelLibrary::getInstance();
    auto* plugin = new renderingservicetest::CountingPluginLibrary();
    top.addSubLibrary(plugin);
    const int darken = findModeOfTechniqueClass("DarkenBlendingModeTechnique");
    ASSERT_GE(darken, 0);

    ASSERT_TRUE(startService());
    kavel::RenderingService& service = rendering();
    kavel::RenderingEngine* started = engine();
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(service.step());
    ASSERT_NE(service.graphicsContext.get(), nullptr);
    kavel::ShaderBlendingModeTechnique* darkenTechnique = nullptr;
    {
        // The clock makes no GPU times itself: they are made here, on the
        // service's main context, for the stop to release.
        const graphics::NativeGraphicsContextScope scope(service.getNativeContextHost()->getNativeContextManager(),
                                                         service.getMainNativeContext());
        ASSERT_TRUE(scope.isMadeCurrent());
        graphics::GraphicsContext& graphicsContext = *service.graphicsContext.get();
        ASSERT_TRUE(started->renderingContext.frameInformation.getGraphicsTimes().create(graphicsContext));
        // Darken's technique draws once into a target, keeping a copy of it
        // for its release to hand back.
        ASSERT_NE(service.standardResources.get(), nullptr);
        darkenTechnique = dynamic_cast<kavel::ShaderBlendingModeTechnique*>(
            service.standardResources->getBlendingModeTechnique(darken));
        ASSERT_NE(darkenTechnique, nullptr);
        graphics::FrameBufferParameters parameters(8, 8, 1, false);
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                        graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits, true,
                                        true, 0);
        juce::String errorText;
        graphics::FrameBuffer* target = graphicsContext.createResampledFrameBuffer(parameters, errorText, "stop order");
        ASSERT_NE(target, nullptr) << errorText;
        darkenTechnique->begin(graphicsContext, target);
        darkenTechnique->end(graphicsContext);
        graphicsContext.destroyResampledFrameBuffer(target);
        ASSERT_NE(darkenTechnique->getTargetCopy(), nullptr);
    }
    const glx::DrawableHandle window =
        withoutWindows ? glx::DrawableHandle{} : firstWindow(*started)->getNativeWindowHandle();

    std::vector<Remaining> seen;
    kavel::RenderingEngine* engineAlive = started;
    const auto remaining = [&](const char* moment) {
        Remaining r;
        r.moment = moment;
        r.clockTimes =
            engineAlive != nullptr && engineAlive->renderingContext.frameInformation.getGraphicsTimes().isCreated();
        r.standardResources = service.standardResources.get() != nullptr;
        r.graphicsContext = service.graphicsContext.get() != nullptr;
        r.mainNativeContext = service.getMainNativeContext() != nullptr;
        r.window = !withoutWindows && isOnTheServer(window);
        r.host = service.getNativeContextHost() != nullptr;
        seen.push_back(r);
    };
    plugin->onDeinitialize = [&] { remaining("plug-ins told"); };
    StopOrderDeletionWatch copyWatch([&] { remaining("techniques released"); });
    copyWatch.observe(darkenTechnique->getTargetCopy());
    service.getExecutionContext().addView(
        new ScopeWatch("Destroy graphics outputs", [&] { remaining("windows destroyed"); }));
    started->pipeGraphicsOutputs.append(new GoingPipeOutput([&] {
                                            engineAlive = nullptr;
                                            remaining("engine released");
                                        }),
                                        true);

    program->stopRenderingService(false);
    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);

    const bool windows = !withoutWindows;
    std::vector<Remaining> expected = {
        {"plug-ins told", true, true, true, true, windows, true},
        {"techniques released", false, true, true, true, windows, true},
    };
    if (windows)
        expected.push_back({"windows destroyed", false, false, false, true, true, true});
    expected.push_back({"engine released", false, false, false, false, false, false});
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(RenderingService, RenderingServiceStopOrder, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithoutWindows" : "WithWindows";
                         });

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

    program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
    EXPECT_EQ(program->renderingService.get(), nullptr);
    EXPECT_TRUE(log.contains("Service stopped")) << log.joinIntoString("\n").toStdString();
    EXPECT_TRUE(log.contains("Destroy graphics outputs"));
    EXPECT_FALSE(isOnTheServer(window)) << "the window is gone from the X server";
    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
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
