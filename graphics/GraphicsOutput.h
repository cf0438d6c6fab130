#pragma once

#include <qix/containers/ObjectOwnedPointer.h>

#include <cstdint>
#include <utility>

namespace qix
{
class ExecutionContext;
}

namespace graphics
{
class GLFunctions;
class GraphicsContext;
class GraphicsOutput;

// What an output shows: it draws one frame into the output it is given.
class GraphicsOutputCallback : public qix::Object
{
public:
    virtual bool isReadyToRender() const { return true; }
    virtual void release(qix::ExecutionContext&) {}
    virtual void render(GraphicsContext&, GraphicsOutput&) {}

    QIX_CLASS(GraphicsOutputCallback, qix::Object, .abstract = true)
};

// A surface the rendering engine draws frames into: a window or an engine's
// pipe output. The rendering service goes through the guarded steps
// (ensureCreated, destroyIfCreated, ensureCreatedAndRender), never the
// virtual ones directly.
class GraphicsOutput : public qix::Object
{
public:
    using qix::Object::destroy;

    qix::OwnedPointer<GraphicsOutputCallback> callback;

    virtual std::pair<int32_t, int32_t> getSize() const = 0;
    // Opens the output's native resources; failures go to the context.
    virtual bool create(qix::ExecutionContext& context) = 0;
    virtual void destroy(qix::ExecutionContext& context) = 0;
    // Accepted while not created.
    virtual void renderFrame(GraphicsContext& context) = 0;

    // With the calling thread's execution context when given none.
    void ensureCreated(qix::ExecutionContext* context = nullptr);
    void destroyIfCreated(qix::ExecutionContext* context = nullptr);
    // Creates with a context whose messages go nowhere, then renders in
    // every case.
    void ensureCreatedAndRender(GraphicsContext& context);
    bool isCreated() const noexcept { return created; }

    // An output taken out of its object space is destroyed first.
    void detachVariables() override;

private:
    bool created = false;

    QIX_CLASS(GraphicsOutput, qix::Object, .abstract = true, .members = {{QIX_MEMBER(callback)}})
};

// The graphics context of the service running on the calling thread: the
// object its member "graphicsContext" points to. Only on a thread run by a
// service that has that member.
GraphicsContext* getGraphicsContext();
// The function table of the native context the context's manager records as
// current on the calling thread. Only while one is current.
GLFunctions& getCurrentGLFunctions(GraphicsContext& context);
} // namespace graphics
