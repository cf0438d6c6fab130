#pragma once

#include <graphics/GraphicsWindow.h>

#include <memory>

namespace graphics
{
class GLXGraphicsSystem;
class GLXNativeGraphicsContext;

// An output window on X11 with a GLX context of its own, sharing with the
// system's main context. It never takes the focus, keeps the pointer away
// while it shows output (main window only) and refuses to be closed.
class X11GraphicsWindow : public GraphicsWindow
{
public:
    explicit X11GraphicsWindow(GLXGraphicsSystem& system);
    ~X11GraphicsWindow() override;

    bool create(qix::ExecutionContext& context) override;
    void destroy(qix::ExecutionContext& context) override;
    // Applies the vertical synchronisation, renders, then takes this window's
    // events.
    void renderFrame(GraphicsContext& context) override;

    platform::glx::DrawableHandle getNativeWindowHandle() const override { return window; }
    NativeGraphicsContext* getNativeContext() const override;
    void describeMemory(qix::MemoryBlockDescription& description) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    platform::glx::FramebufferConfigHandle getFramebufferConfig() const noexcept { return framebufferConfig; }
    const platform::glx::FramebufferDescription& getPixelFormatDescription() const noexcept { return pixelFormat; }
    GLXGraphicsSystem& getSystem() const noexcept { return system; }

    // Takes this window's queued events; what the frame does after rendering.
    void pumpEvents();

private:
    GLXGraphicsSystem& system;
    std::unique_ptr<GLXNativeGraphicsContext> nativeContext;
    platform::glx::DrawableHandle window = 0;
    platform::glx::FramebufferConfigHandle framebufferConfig = nullptr;
    platform::glx::FramebufferDescription pixelFormat;
    uint32_t lastPointerCheck = 0;
    bool pointerHidden = false;

    platform::glx::DrawableHandle createNativeWindow(qix::ExecutionContext& context);
    void placeWindow();
    bool isMainWindow() const;
};

// The memory of a window's buffers as its framebuffer configuration lays
// them out: colour buffers by double buffering and stereo, then the
// multisample, depth, stencil and auxiliary buffers.
void describeWindowMemory(qix::MemoryBlockDescription& description, const juce::String& name, int64_t width,
                          int64_t height, const platform::glx::FramebufferDescription& format);
} // namespace graphics
