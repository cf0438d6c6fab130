#pragma once

// The OpenGL context a program that renders without windows has current on
// its thread: a rendering service built without windows takes it as its
// reference context when its whole start runs.

#include "graphics/GLContextTestSupport.h"

#include <graphics/GLXGraphicsSystem.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <qix/core/ExecutionContext.h>

#include <memory>

namespace sdktest
{
// The context of a small window of its own, current on the calling thread
// while the object lives; nothing when there is no X display. Made after the
// SDK's classes are loaded, gone before they are removed.
class CurrentWindowContext
{
public:
    CurrentWindowContext()
    {
        if (!graphicstest::keepServerUp().isOpen())
            return;
        system = std::make_unique<graphics::GLXGraphicsSystem>(nullptr, false);
        window.reset(system->createWindow());
        window->configuration.bounds.size.width.setValue(16, false);
        window->configuration.bounds.size.height.setValue(16, false);
        qix::ExecutionContext context;
        if (window->create(context))
            scope = std::make_unique<graphics::NativeGraphicsContextScope>(system->getNativeContextManager(),
                                                                           window->getNativeContext());
    }

    ~CurrentWindowContext()
    {
        scope.reset();
        window.reset();
        system.reset();
    }

    CurrentWindowContext(const CurrentWindowContext&) = delete;
    CurrentWindowContext& operator=(const CurrentWindowContext&) = delete;

    bool isCurrent() const { return scope != nullptr && scope->isMadeCurrent(); }

    // The window whose context is current, and the system it lives on.
    graphics::X11GraphicsWindow* getWindow() const { return window.get(); }
    graphics::GLXGraphicsSystem* getSystem() const { return system.get(); }

private:
    std::unique_ptr<graphics::GLXGraphicsSystem> system;
    std::unique_ptr<graphics::X11GraphicsWindow> window;
    std::unique_ptr<graphics::NativeGraphicsContextScope> scope;
};
} // namespace sdktest
