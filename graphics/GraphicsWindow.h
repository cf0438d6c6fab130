#pragma once

#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsOutput.h>

#include <platform/GlxGraphics.h>

namespace qix
{
class MemoryBlockDescription;
}

namespace graphics
{
class NativeGraphicsContext;

// The graphics output that is an OpenGL window. This plain class opens
// nothing; the window system's window is X11GraphicsWindow, which saves and
// loads as this class.
class GraphicsWindow : public GraphicsOutput
{
public:
    GraphicsWindowConfiguration configuration;

    std::pair<int32_t, int32_t> getSize() const override;
    bool create(qix::ExecutionContext&) override { return false; }
    void destroy(qix::ExecutionContext&) override {}
    void renderFrame(GraphicsContext& context) override;

    // The X window, 0 while there is none.
    virtual platform::glx::DrawableHandle getNativeWindowHandle() const { return 0; }
    virtual NativeGraphicsContext* getNativeContext() const { return nullptr; }
    virtual void describeMemory(qix::MemoryBlockDescription& description) const;

    QIX_CLASS(GraphicsWindow, GraphicsOutput, .members = {{QIX_MEMBER(configuration)}})
};

// A memory block of one buffer: "Width", "Height", "Component size", "Multi
// sampling", sized width x max(samples, 1) x height x component size.
qix::MemoryBlockDescription* describeBufferMemory(const juce::String& name, int64_t width, int64_t height,
                                                  int64_t samples, int64_t componentSize);

// The framebuffer a window's device parameters ask for: red, green and blue
// of the colour depth, alpha, depth, no stencil and no accumulation bits,
// and the multisampling level.
platform::glx::FramebufferRequest makePixelFormatRequest(const GraphicsDeviceParameters& parameters);
} // namespace graphics
