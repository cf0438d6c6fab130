#pragma once

#include <KavelSDK/Engine/NetworkServer.h>
#include <KavelSDK/Engine/RenderingObjectSpaces.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <graphics/GraphicsContext.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <qix/runtime/Service.h>

#include <cstdint>
#include <deque>
#include <memory>

namespace graphics
{
class GLXGraphicsSystem;
class NativeGraphicsContext;
} // namespace graphics

namespace qix
{
class ToGroupIssueExecutionContextView;
}

namespace kavel
{
// The service that renders: each step is one frame. It runs on a thread of
// its own (start/stop), or its program drives it on the calling thread. Built
// `withoutWindows` it opens no window and runs its start and stop work
// directly from start and stop, on the calling thread.
class RenderingService : public qix::Service
{
public:
    // The service "rendering".
    explicit RenderingService(bool withoutWindows = false);
    // Takes down whatever a start left, as the stop does.
    ~RenderingService() override;

    // The space "engine", whose root is the engine; the service's object space.
    RenderingEngineObjectSpace engineSpace;
    // The mirror of the data service's space "data".
    RenderingDataObjectSpace dataSpace;
    // The OpenGL context the service renders with, and the drawing
    // resources shared by everything it renders; what the rendering thread
    // finds through graphics::getGraphicsContext and
    // GraphicsStandardResources::getInstance.
    qix::OwnedPointer<graphics::GraphicsContext> graphicsContext;
    qix::OwnedPointer<GraphicsStandardResources> standardResources;

    bool isWithoutWindows() const noexcept { return withoutWindows; }

    // Without windows: the start work on the calling thread (its answer is
    // not passed on); otherwise the service thread starts.
    bool start(const qix::Object* configuration) override;
    // Without windows: the stop work on the calling thread; otherwise the
    // service thread is stopped.
    void stop(int timeOutMilliseconds) override;

    // The engine, the windows (or the reference context), the graphics
    // context, the standard resources and the devices. False, with the
    // service's status taken from the engine's latest issue, when no window
    // or no graphics context could be made.
    bool threadStarted(const qix::Object* configuration) override;
    // Takes down what the start made, in reverse.
    void threadStopping() override;

    // One frame. Always goes on.
    bool step() override;
    // The frame never waits here: only the windows' buffer swaps hold it back.
    void idle() override {}
    void hook(qix::Message& /*message*/) override {}

    // The step, then the idle work when the step went on; answers the step's answer.
    bool stepOnce();

    // The engine space: the space "engine".
    qix::ObjectSpace* getObjectSpace() override { return &engineSpace; }

    // Without windows the reference context, otherwise the main window's
    // context; none before the start or without a main window.
    graphics::NativeGraphicsContext* getMainNativeContext() const;
    // The host of the windows and native contexts while started.
    graphics::GLXGraphicsSystem* getNativeContextHost() const noexcept { return host.get(); }

    // A server of the service's messages, when one is attached; stopping
    // shuts it down first. Nothing here attaches one.
    qix::OwnedPointer<KavelServiceServer> serviceServer;
    // True when a server is attached and it handles the object. The server
    // handles no object yet.
    bool handleWithServiceServer(qix::Object* object);
    // A state text of "service" (the name) and "message" (the object's
    // state), zero-terminated, for every network device of the engine that
    // is not muted; true when every one of them accepts it.
    bool sendToNetworkDevices(const qix::Object& message, const juce::String& serviceName);

    // The frames whose pipe outputs rendered or were skipped by the refresh
    // rate, across every rendering service of the process.
    static uint64_t getPipeOutputFrameCounter();
    static constexpr size_t timingHistorySize = 256;

    // The most graphics windows a start makes, and the most additional video
    // outputs it keeps; a configuration that lists more is reported and cut
    // to its first ones before anything is made. Every window is an X window
    // with an OpenGL context of its own (about 4 MB on Mesa before its
    // pixels, and a render and a buffer swap in every frame), every video
    // output a draw of the shown content in every frame: unbounded, a
    // damaged configuration takes the machine's memory before the first
    // frame. 64 is several times the outputs of the largest stations (a
    // graphics card drives four to eight, and the first window already
    // spans all the video outputs it is fitted to), and bounds the windows'
    // own cost to a few hundred megabytes.
    static constexpr int maximumGraphicsWindows = 64;
    static constexpr int maximumAdditionalVideoOutputs = 64;

    // While on, textures record the helpers drawn over them. Read and set on
    // the service's own thread; nothing in the player turns it on.
    bool isCollectingHelpers() const noexcept { return collectHelpers; }
    void setCollectHelpers(bool shouldCollect) noexcept { collectHelpers = shouldCollect; }

private:
    // How long a service released while its thread runs waits for it to end.
    static constexpr int threadStopTimeOutMilliseconds = 10000;

    const bool withoutWindows;
    bool collectHelpers = false;
    // Set by the start work, cleared by the stop work.
    bool startWorkDone = false;
    std::unique_ptr<graphics::GLXGraphicsSystem> host;
    std::unique_ptr<graphics::NativeGraphicsContext> referenceContext;
    // Owned by the execution context while attached.
    qix::ToGroupIssueExecutionContextView* issueView = nullptr;
    std::deque<double> mirroringTimes;
    std::deque<double> updateTimes;
    std::deque<double> renderTimes;

    RenderingEngine* getRenderingEngine() const;
    void limitConfiguration(qix::ExecutionContext& context, EngineConfiguration& configuration);
    bool createGraphicsWindows(qix::ExecutionContext& context, EngineConfiguration& configuration);
    void destroyGraphicsOutputs(qix::ExecutionContext& context);
    void renderPipeGraphicsOutputs(graphics::GraphicsContext& context);
    void renderGraphicsWindows(graphics::GraphicsContext& context, FrameInformation& frame);
    void takeStatusOfLatestIssue();
    void initializeDevices(qix::ExecutionContext& context, RenderingEngine& engine);
    void recordTimings(double mirroring, double update, double render);

    QIX_CLASS(RenderingService, Service,
              .members = {{QIX_MEMBER(engineSpace)},
                          {QIX_MEMBER(dataSpace)},
                          {QIX_MEMBER(graphicsContext)},
                          {QIX_MEMBER(standardResources)}})
};

// Turns the desktop's composition off where the system has one to turn off;
// nothing on this system.
void disableDesktopComposition();

// Whether the calling thread's service is a rendering service.
bool isRenderingServiceThread();

// The helper switch of the rendering service running on the calling thread;
// false on a thread of another service or of none.
bool isCollectingHelpers();
} // namespace kavel
