#pragma once

#include <cstdint>
#include <memory>
#include <string>

// OpenGL contexts, drawables and output windows over Xlib and GLX, in plain
// C++ terms. The graphics module above reaches the window system only through
// these calls; the handles are opaque to it.
namespace platform::glx
{
// GLXContext, GLXFBConfig: pointers of GLX. Drawables (windows, pbuffers) are X ids.
using ContextHandle = void*;
using FramebufferConfigHandle = void*;
using DrawableHandle = unsigned long;

// One connection to the X server for the program's own windows and contexts,
// never the application framework's connection: pumping it takes only our
// windows' events. Xlib must have been made thread-safe first
// (platform::initializeXlibThreads).
class Display
{
public:
    // Opens the default display ($DISPLAY); isOpen tells whether it worked.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool isOpen() const noexcept { return native != nullptr; }
    // The Xlib Display*, for the other calls of this header.
    void* getNative() const noexcept { return native; }
    int getScreen() const noexcept { return screen; }
    // Whether the display's GLX offers the extension ("GLX_ARB_create_context").
    bool hasExtension(const char* name) const;
    // Sends queued requests and waits until the server has handled them.
    void synchronize() const;

private:
    void* native = nullptr;
    int screen = 0;
};

// What a framebuffer configuration must offer.
struct FramebufferRequest
{
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 0;
    int depthBits = 16, stencilBits = 0;
    int accumulationRedBits = 0, accumulationGreenBits = 0, accumulationBlueBits = 0, accumulationAlphaBits = 0;
    // Sample buffers are asked for only above 1.
    int multiSamplingLevel = 0;
    bool doubleBuffer = true;
    // Swap by exchange rather than by copy, where GLX lets the choice be made.
    bool swapExchange = true;
    // Drawables the configuration must support: windows and pbuffers.
    bool forWindow = true;
    bool forPbuffer = true;
};

// The configuration's attributes, read back.
struct FramebufferDescription
{
    int doubleBuffer = 0, stereo = 0, colorBits = 0, redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0,
        depthBits = 0, stencilBits = 0, auxiliaryBuffers = 0, samples = 0;
};

// The best configuration for the request, or null.
FramebufferConfigHandle chooseFramebufferConfig(const Display& display, const FramebufferRequest& request);
// Colour bits are red + green + blue. Zeros when the configuration is null.
FramebufferDescription describeFramebufferConfig(const Display& display, FramebufferConfigHandle config);

struct ContextRequest
{
    int majorVersion = 3, minorVersion = 3;
    bool compatibilityProfile = false;
    bool forwardCompatible = false;
    bool debug = false;
    // A context of the driver's default kind, without version, profile or
    // flags: what a context of the old interface is.
    bool plain = false;
};

// Creates a context sharing its objects with share (may be null). With
// GLX_ARB_create_context it asks for the version, profile and flags and
// answers null when that fails, without falling back; without the extension
// it makes a plain context. X errors raised meanwhile are caught and their
// code is stored in *errorCode (0 when none): a refused context never ends
// the process.
ContextHandle createContext(const Display& display, FramebufferConfigHandle config, ContextHandle share,
                            const ContextRequest& request, int* errorCode = nullptr);
void destroyContext(const Display& display, ContextHandle context);

// An off-screen drawable of the given size, or 0.
DrawableHandle createPbuffer(const Display& display, FramebufferConfigHandle config, int width, int height);
void destroyPbuffer(const Display& display, DrawableHandle pbuffer);

// Makes the context current on the calling thread with the drawable; a null
// context with drawable 0 releases the thread's context. An X error raised
// meanwhile makes it answer false with its code in *errorCode.
bool makeCurrent(const Display& display, DrawableHandle drawable, ContextHandle context, int* errorCode = nullptr);
// The context current on the calling thread, or null.
ContextHandle getCurrentContext();
DrawableHandle getCurrentDrawable();
// The Xlib Display* of the current context, or null.
void* getCurrentNativeDisplay();
void swapBuffers(const Display& display, DrawableHandle drawable);

// What is current on the calling thread, to be put back later.
struct CurrentContext
{
    void* nativeDisplay = nullptr;
    DrawableHandle drawDrawable = 0, readDrawable = 0;
    ContextHandle context = nullptr;
};
CurrentContext saveCurrentContext();
// Makes the saved context current again, or releases the thread's context
// (through the given display) when none was current. True when it worked.
bool restoreCurrentContext(const CurrentContext& saved, const Display& display);

// The window system side of the current context, for the OpenGL function
// table: extensions of the current display, the swap interval of the current
// drawable and the renderer's video memory.
bool isCurrentExtensionSupported(const char* name);
// Through GLX_EXT_swap_control or GLX_MESA_swap_control; false without either.
bool setCurrentSwapInterval(int interval);
// 1 without swap control, as a driver that always synchronises.
int getCurrentSwapInterval();
// Through GLX_MESA_query_renderer; false without it.
bool getCurrentVideoMemoryMegabytes(unsigned int* megabytes);

// Context creation can be made to fail for tests: the next `count` calls of
// createContext ask for an OpenGL version that no driver has, so they go the
// whole way through the X server's refusal and the error trap.
void failNextContextCreations(int count);
// The next `count` calls of makeCurrent with a context release the thread's
// context and answer false with the code BadMatch, as a refused drawable does.
void failNextMakeCurrents(int count);

// Keeps X errors from ending the process while it lives: a handler of its
// own records the first error's code. The handler that was installed before
// is put back when it ends. Scopes may nest.
class ErrorTrap
{
public:
    explicit ErrorTrap(const Display& display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to answer what was sent so far, then gives the
    // first error's code (0 when none).
    int getErrorCode();

private:
    const Display& display;
    void* previousHandler = nullptr;
    void* previousDisplay = nullptr;
    int previousCode = 0;
};

// An output window: borderless, above others, never taking the input focus,
// left out of task bars, in the window class "OpenGL".
struct WindowRequest
{
    int x = 0, y = 0;
    unsigned int width = 1, height = 1;
    std::string title;
    bool topMost = true;
};

// A window with the configuration's visual, or 0. Not shown yet.
DrawableHandle createWindow(const Display& display, FramebufferConfigHandle config, const WindowRequest& request);
void destroyWindow(const Display& display, DrawableHandle window);
void moveResizeWindow(const Display& display, DrawableHandle window, int x, int y, unsigned int width,
                      unsigned int height);
void showWindow(const Display& display, DrawableHandle window);
void hideWindow(const Display& display, DrawableHandle window);
// Asks the window manager to raise the window and give it the focus.
void activateWindow(const Display& display, DrawableHandle window);
void setWindowTitle(const Display& display, DrawableHandle window, const std::string& title);
// Position on the root window and size; false when the window is unknown.
bool getWindowGeometry(const Display& display, DrawableHandle window, int& x, int& y, unsigned int& width,
                       unsigned int& height);
// Whether the window is mapped.
bool isWindowShown(const Display& display, DrawableHandle window);

// What the window's events asked for since the last pump.
struct WindowEvents
{
    bool pointerMoved = false;
    // The screen's layout or the outputs changed.
    bool displayChanged = false;
    // The window manager asked to close it; output windows do not close.
    bool closeRequested = false;
    int handled = 0;
};

// Takes the queued events of this window only, leaving other windows' events.
WindowEvents pumpWindowEvents(const Display& display, DrawableHandle window);

// Moves the pointer out of the window across its nearest edge, by margin
// pixels, when it lies inside. True when it moved it.
bool ejectPointer(const Display& display, DrawableHandle window, int margin);
// Shows no pointer over the window.
void hidePointer(const Display& display, DrawableHandle window);
} // namespace platform::glx
