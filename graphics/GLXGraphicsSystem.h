#pragma once

#include <platform/GlxGraphics.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace qix
{
class ExecutionContext;
}

namespace graphics
{
class GLGraphicsContext;
class GraphicsContextConfiguration;
class GLXNativeGraphicsContextManager;
class NativeGraphicsContextManager;
class X11GraphicsWindow;
struct ShaderInterface;

// One engine run's windows and contexts on one X connection of their own: the
// first window created is the main window, whose configuration the main
// context and the pool of offscreen contexts are made on.
class GLXGraphicsSystem
{
public:
    // The pool size is read from the configuration (null: no pool) when the
    // manager is made. A windowless system renders on a context that already
    // exists and makes neither a main context nor a pool.
    GLXGraphicsSystem(const GraphicsContextConfiguration* configuration, bool windowless);
    ~GLXGraphicsSystem();
    GLXGraphicsSystem(const GLXGraphicsSystem&) = delete;
    GLXGraphicsSystem& operator=(const GLXGraphicsSystem&) = delete;

    const platform::glx::Display& getDisplay() const noexcept { return display; }
    bool isWindowless() const noexcept { return windowless; }

    // A new window of this system; the first one becomes the main window.
    X11GraphicsWindow* createWindow();
    // Made on the first call (the main context and pool with it); the same
    // one afterwards. With windows, not before the first window has its
    // native window.
    NativeGraphicsContextManager* getNativeContextManager();
    GLXNativeGraphicsContextManager* getGLXNativeContextManager();
    // The graphics context on this system, initialised with the execution
    // context while the rendering service's own native context is current;
    // none (deleted again) when initialisation fails, which it has reported.
    std::unique_ptr<GLGraphicsContext> createGraphicsContext(qix::ExecutionContext& context,
                                                             const GraphicsContextConfiguration* contextConfiguration,
                                                             const ShaderInterface& shaderInterface);
    // A window that goes away stops being the main window.
    void forgetWindow(X11GraphicsWindow* window);
    // Read without a lock by contexts and windows.
    X11GraphicsWindow* getMainWindow() const noexcept { return mainWindow.load(); }
    int64_t getConfiguredPoolSize() const;

private:
    platform::glx::Display display;
    const GraphicsContextConfiguration* configuration;
    const bool windowless;
    juce::CriticalSection mainWindowLock;
    std::atomic<X11GraphicsWindow*> mainWindow{nullptr};
    juce::CriticalSection managerLock;
    std::unique_ptr<GLXNativeGraphicsContextManager> manager;
};
} // namespace graphics
