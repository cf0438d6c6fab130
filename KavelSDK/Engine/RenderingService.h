#pragma once

#include <KavelSDK/Engine/RenderingObjectSpaces.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <graphics/GraphicsContext.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <qix/runtime/Service.h>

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

    // One frame. Always goes on.
    bool step() override;
    // The frame never waits here: only the windows' buffer swaps hold it back.
    void idle() override {}
    void hook(qix::Message& /*message*/) override {}

    // The step, then the idle work when the step went on; answers the step's answer.
    bool stepOnce();

    // The engine space: the space "engine".
    qix::ObjectSpace* getObjectSpace() override { return &engineSpace; }

    // While on, textures record the helpers drawn over them. Read and set on
    // the service's own thread; nothing in the player turns it on.
    bool isCollectingHelpers() const noexcept { return collectHelpers; }
    void setCollectHelpers(bool shouldCollect) noexcept { collectHelpers = shouldCollect; }

private:
    const bool withoutWindows;
    bool collectHelpers = false;

    QIX_CLASS(RenderingService, Service,
              .members = {{QIX_MEMBER(engineSpace)},
                          {QIX_MEMBER(dataSpace)},
                          {QIX_MEMBER(graphicsContext)},
                          {QIX_MEMBER(standardResources)}})
};

// Whether the calling thread's service is a rendering service.
bool isRenderingServiceThread();

// The helper switch of the rendering service running on the calling thread;
// false on a thread of another service or of none.
bool isCollectingHelpers();
} // namespace kavel
