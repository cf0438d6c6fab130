#pragma once

// Stands for the rendering service until the SDK's own declares its members:
// a service named "rendering" that holds the graphics context and the
// standard resources, as the code on the rendering thread reads them
// (graphics::getGraphicsContext, kavel::GraphicsStandardResources::getInstance).

#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <graphics/GraphicsContext.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

namespace renderingtest
{
class RenderingTestService : public qix::Service
{
public:
    RenderingTestService() : qix::Service("rendering") {}

    qix::OwnedPointer<graphics::GraphicsContext> graphicsContext;
    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(RenderingTestService, qix::Service,
              .members = {{QIX_MEMBER(graphicsContext)}, {QIX_MEMBER(standardResources)}})
};

class RenderingTestServiceLibrary : public qix::Library
{
public:
    RenderingTestServiceLibrary() { declare<RenderingTestService>(); }
    juce::String getName() const override { return "RenderingTestService"; }
};

// The test service registered with the program and running on the calling
// thread, with new standard resources and, when one is given, the context
// (not owned: it is let go before the service goes). Undone in reverse when
// it goes, before the test's libraries do.
class RenderingOnThisThread
{
public:
    RenderingOnThisThread(qix::Program& owner, graphics::GraphicsContext* context) : program(owner)
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        if (qix::findClass("RenderingTestService") == nullptr)
        {
            top.addSubLibrary(new RenderingTestServiceLibrary());
            addedLibrary = true;
        }
        program.addService(&service);
        service.setServiceThreadToCurrent();
        service.graphicsContext.set(context, false);
        service.standardResources.set(new kavel::GraphicsStandardResources(), false);
    }

    ~RenderingOnThisThread()
    {
        if (graphics::GraphicsContext* context = service.graphicsContext.get())
            if (kavel::GraphicsStandardResources* resources = service.standardResources.get())
                resources->releaseTechniques(*context);
        service.standardResources.set(nullptr, false);
        // The context belongs to the test.
        service.graphicsContext.take();
        program.removeService(&service);
        if (addedLibrary)
            qix::TopLevelLibrary::getInstance().removeSubLibrary("RenderingTestService");
    }

    RenderingOnThisThread(const RenderingOnThisThread&) = delete;
    RenderingOnThisThread& operator=(const RenderingOnThisThread&) = delete;

    kavel::GraphicsStandardResources& resources() const { return *service.standardResources.get(); }

    RenderingTestService service;

private:
    qix::Program& program;
    bool addedLibrary = false;
};
} // namespace renderingtest
