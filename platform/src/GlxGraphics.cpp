#include <platform/GlxGraphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
// GLX itself, never GLEW's GLX header: GLEW routes the GLX calls through
// pointers that stay null until glewInit, which runs only once a context exists.
#include <GL/glx.h>
#include <GL/glxext.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::glx
{
namespace
{
::Display* nativeOf(const Display& display)
{
    return static_cast<::Display*>(display.getNative());
}

GLXFBConfig configOf(FramebufferConfigHandle config)
{
    return static_cast<GLXFBConfig>(config);
}

GLXContext contextOf(ContextHandle context)
{
    return static_cast<GLXContext>(context);
}

// The X error handler is one per process. Trapped stretches are serialised;
// errors of other connections (the application framework's) still reach the
// handler that was there before.
std::recursive_mutex trapMutex;
::Display* trappedDisplay = nullptr;
int trappedErrorCode = 0;
XErrorHandler outerHandler = nullptr;

int trapHandler(::Display* display, XErrorEvent* event)
{
    if (display == trappedDisplay)
    {
        if (trappedErrorCode == 0)
            trappedErrorCode = event->error_code;
        return 0;
    }
    return outerHandler != nullptr ? outerHandler(display, event) : 0;
}

std::atomic<int> forcedContextFailures{0};
std::atomic<int> forcedMakeCurrentFailures{0};

// Takes one of the forced failures; true when there was one.
bool takeForcedFailure(std::atomic<int>& counter)
{
    int expected = counter.load();
    while (expected > 0 && !counter.compare_exchange_weak(expected, expected - 1))
    {
    }
    return expected > 0;
}

template <typename Function>
Function getProcedure(const char* name)
{
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool extensionListHas(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || *name == '\0')
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length)
    {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

Atom atom(::Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

class ServerScreenBlankingControl final : public ScreenBlankingControl
{
public:
    void suspendScreenSaver(const Display& display, bool suspend) override
    {
        ::Display* native = nativeOf(display);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Asked first: Xlib complains on standard error about a missing
        // extension. Suspending came with version 1.1.
        if (!XScreenSaverQueryExtension(native, &eventBase, &errorBase)
            || !XScreenSaverQueryVersion(native, &major, &minor) || major < 1 || (major == 1 && minor < 1))
            return;
        ErrorTrap trap(display);
        XScreenSaverSuspend(native, suspend ? True : False);
        trap.getErrorCode();
    }

    bool isPowerSavingEnabled(const Display& display) override
    {
        ::Display* native = nativeOf(display);
        int eventBase = 0, errorBase = 0;
        if (!DPMSQueryExtension(native, &eventBase, &errorBase) || !DPMSCapable(native))
            return false;
        CARD16 level = 0;
        BOOL enabled = False;
        return DPMSInfo(native, &level, &enabled) && enabled;
    }

    void setPowerSavingEnabled(const Display& display, bool enabled) override
    {
        ::Display* native = nativeOf(display);
        ErrorTrap trap(display);
        if (enabled)
            DPMSEnable(native);
        else
            DPMSDisable(native);
        trap.getErrorCode();
    }
};

// Shown windows per connection; a connection is listed only while it has
// one. Power saving is a setting of the whole server, so it is switched off
// once for all connections and put back by whichever releases last.
std::mutex blankingMutex;
ScreenBlankingControl* blankingReplacement = nullptr;
std::map<const Display*, std::vector<DrawableHandle>> shownWindows;
bool powerSavingToRestore = false;

ScreenBlankingControl& blankingControl()
{
    static ServerScreenBlankingControl server;
    return blankingReplacement != nullptr ? *blankingReplacement : server;
}

void keepScreenOn(const Display& display, DrawableHandle window)
{
    std::lock_guard lock(blankingMutex);
    const bool firstConnection = shownWindows.empty();
    auto& windows = shownWindows[&display];
    if (std::find(windows.begin(), windows.end(), window) != windows.end())
        return;
    windows.push_back(window);
    if (windows.size() > 1)
        return;
    ScreenBlankingControl& control = blankingControl();
    control.suspendScreenSaver(display, true);
    if (firstConnection)
    {
        powerSavingToRestore = control.isPowerSavingEnabled(display);
        if (powerSavingToRestore)
            control.setPowerSavingEnabled(display, false);
    }
}

// Window 0 releases every window of the connection.
void releaseScreen(const Display& display, DrawableHandle window)
{
    std::lock_guard lock(blankingMutex);
    const auto found = shownWindows.find(&display);
    if (found == shownWindows.end())
        return;
    auto& windows = found->second;
    if (window != 0)
    {
        const auto shown = std::find(windows.begin(), windows.end(), window);
        if (shown == windows.end())
            return;
        windows.erase(shown);
        if (!windows.empty())
            return;
    }
    shownWindows.erase(found);
    ScreenBlankingControl& control = blankingControl();
    control.suspendScreenSaver(display, false);
    if (shownWindows.empty() && powerSavingToRestore)
    {
        control.setPowerSavingEnabled(display, true);
        powerSavingToRestore = false;
    }
}

void setNetWmState(::Display* display, Window window, bool topMost)
{
    std::vector<Atom> states{atom(display, "_NET_WM_STATE_SKIP_TASKBAR"), atom(display, "_NET_WM_STATE_SKIP_PAGER")};
    if (topMost)
        states.push_back(atom(display, "_NET_WM_STATE_ABOVE"));
    XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}
// GLX unloads the OpenGL driver it loaded for a display when the last display
// that uses it closes. The driver stays loaded until the process ends
// instead: a display opened later reuses it rather than loading and starting
// it again, and the blocks the driver keeps for good can still be told apart
// by its name at exit (with its code unmapped, the leak check's reports and
// suppressions see an address in no module).
void keepOpenGLDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
    {
        // Already loaded: this marks it as never unloaded, and the extra
        // reference is given back at once.
        if (void* handle = ::dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            ::dlclose(handle);
    }
}
} // namespace

Display::Display()
{
    auto* opened = XOpenDisplay(nullptr);
    if (opened == nullptr)
        return;
    native = opened;
    screen = DefaultScreen(opened);
}

Display::~Display()
{
    if (native == nullptr)
        return;
    releaseScreen(*this, 0);
    keepOpenGLDriversLoaded();
    XCloseDisplay(static_cast<::Display*>(native));
}

bool Display::isScreenSaverSuspended() const
{
    std::lock_guard lock(blankingMutex);
    return shownWindows.count(this) != 0;
}

bool Display::hasExtension(const char* name) const
{
    if (native == nullptr)
        return false;
    return extensionListHas(glXQueryExtensionsString(nativeOf(*this), screen), name);
}

void Display::synchronize() const
{
    if (native != nullptr)
        XSync(nativeOf(*this), False);
}

ErrorTrap::ErrorTrap(const Display& display_) : display(display_)
{
    trapMutex.lock();
    // Whatever was queued before belongs to the code that sent it.
    display.synchronize();
    previousCode = trappedErrorCode;
    previousDisplay = trappedDisplay;
    const bool outermost = trappedDisplay == nullptr;
    trappedDisplay = nativeOf(display);
    trappedErrorCode = 0;
    auto* previous = XSetErrorHandler(&trapHandler);
    previousHandler = reinterpret_cast<void*>(previous);
    if (outermost)
        outerHandler = previous;
}

ErrorTrap::~ErrorTrap()
{
    display.synchronize();
    auto* previous = reinterpret_cast<XErrorHandler>(previousHandler);
    XSetErrorHandler(previous);
    trappedDisplay = static_cast<::Display*>(previousDisplay);
    if (trappedDisplay == nullptr)
        outerHandler = nullptr;
    trappedErrorCode = previousCode;
    trapMutex.unlock();
}

int ErrorTrap::getErrorCode()
{
    display.synchronize();
    return trappedErrorCode;
}

FramebufferConfigHandle chooseFramebufferConfig(const Display& display, const FramebufferRequest& request)
{
    if (!display.isOpen())
        return nullptr;
    int drawableTypes = 0;
    if (request.forWindow)
        drawableTypes |= GLX_WINDOW_BIT;
    if (request.forPbuffer)
        drawableTypes |= GLX_PBUFFER_BIT;
    std::vector<int> attributes{GLX_X_RENDERABLE,     True,
                                GLX_DRAWABLE_TYPE,    drawableTypes,
                                GLX_RENDER_TYPE,      GLX_RGBA_BIT,
                                GLX_DOUBLEBUFFER,     request.doubleBuffer ? True : False,
                                GLX_RED_SIZE,         request.redBits,
                                GLX_GREEN_SIZE,       request.greenBits,
                                GLX_BLUE_SIZE,        request.blueBits,
                                GLX_ALPHA_SIZE,       request.alphaBits,
                                GLX_DEPTH_SIZE,       request.depthBits,
                                GLX_STENCIL_SIZE,     request.stencilBits,
                                GLX_ACCUM_RED_SIZE,   request.accumulationRedBits,
                                GLX_ACCUM_GREEN_SIZE, request.accumulationGreenBits,
                                GLX_ACCUM_BLUE_SIZE,  request.accumulationBlueBits,
                                GLX_ACCUM_ALPHA_SIZE, request.accumulationAlphaBits,
                                GLX_SAMPLE_BUFFERS,   request.multiSamplingLevel > 1 ? 1 : 0};
    if (request.multiSamplingLevel > 1)
        attributes.insert(attributes.end(), {GLX_SAMPLES, request.multiSamplingLevel});
    if (display.hasExtension("GLX_OML_swap_method") && request.doubleBuffer)
        attributes.insert(attributes.end(),
                          {GLX_SWAP_METHOD_OML, request.swapExchange ? GLX_SWAP_EXCHANGE_OML : GLX_SWAP_COPY_OML});
    attributes.push_back(None);

    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(nativeOf(display), display.getScreen(), attributes.data(), &count);
    if (configs == nullptr && display.hasExtension("GLX_OML_swap_method"))
    {
        // Drivers that list the extension may still offer only one method.
        attributes.resize(attributes.size() - 3);
        attributes.push_back(None);
        configs = glXChooseFBConfig(nativeOf(display), display.getScreen(), attributes.data(), &count);
    }
    if (configs == nullptr)
        return nullptr;
    // The list comes sorted best first; the first with a visual can show windows.
    GLXFBConfig chosen = nullptr;
    for (int i = 0; i < count && chosen == nullptr; ++i)
    {
        if (!request.forWindow)
        {
            chosen = configs[i];
            break;
        }
        if (XVisualInfo* visual = glXGetVisualFromFBConfig(nativeOf(display), configs[i]))
        {
            chosen = configs[i];
            XFree(visual);
        }
    }
    XFree(configs);
    return chosen;
}

FramebufferDescription describeFramebufferConfig(const Display& display, FramebufferConfigHandle config)
{
    FramebufferDescription description;
    if (!display.isOpen() || config == nullptr)
        return description;
    auto read = [&](int attribute) {
        int value = 0;
        if (glXGetFBConfigAttrib(nativeOf(display), configOf(config), attribute, &value) != Success)
            return 0;
        return value;
    };
    description.doubleBuffer = read(GLX_DOUBLEBUFFER);
    description.stereo = read(GLX_STEREO);
    description.redBits = read(GLX_RED_SIZE);
    description.greenBits = read(GLX_GREEN_SIZE);
    description.blueBits = read(GLX_BLUE_SIZE);
    description.colorBits = description.redBits + description.greenBits + description.blueBits;
    description.alphaBits = read(GLX_ALPHA_SIZE);
    description.depthBits = read(GLX_DEPTH_SIZE);
    description.stencilBits = read(GLX_STENCIL_SIZE);
    description.auxiliaryBuffers = read(GLX_AUX_BUFFERS);
    description.samples = read(GLX_SAMPLES);
    return description;
}

ContextHandle createContext(const Display& display, FramebufferConfigHandle config, ContextHandle share,
                            const ContextRequest& request, int* errorCode)
{
    if (errorCode != nullptr)
        *errorCode = 0;
    if (!display.isOpen() || config == nullptr)
        return nullptr;
    ErrorTrap trap(display);
    GLXContext context = nullptr;
    if (!request.plain && display.hasExtension("GLX_ARB_create_context"))
    {
        auto createWithAttributes = getProcedure<PFNGLXCREATECONTEXTATTRIBSARBPROC>("glXCreateContextAttribsARB");
        int major = request.majorVersion;
        int minor = request.minorVersion;
        if (takeForcedFailure(forcedContextFailures))
        {
            major = 99;
            minor = 0;
        }
        int flags = request.forwardCompatible ? GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB : 0;
        if (request.debug)
            flags |= GLX_CONTEXT_DEBUG_BIT_ARB;
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                  major,
                                  GLX_CONTEXT_MINOR_VERSION_ARB,
                                  minor,
                                  GLX_CONTEXT_PROFILE_MASK_ARB,
                                  request.compatibilityProfile ? GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB
                                                               : GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  GLX_CONTEXT_FLAGS_ARB,
                                  flags,
                                  None};
        if (createWithAttributes != nullptr)
            context = createWithAttributes(nativeOf(display), configOf(config), contextOf(share), True, attributes);
    }
    else
    {
        context = glXCreateNewContext(nativeOf(display), configOf(config), GLX_RGBA_TYPE, contextOf(share), True);
    }
    const int code = trap.getErrorCode();
    if (errorCode != nullptr)
        *errorCode = code;
    if (code != 0 && context != nullptr)
    {
        glXDestroyContext(nativeOf(display), context);
        context = nullptr;
    }
    return context;
}

void destroyContext(const Display& display, ContextHandle context)
{
    if (display.isOpen() && context != nullptr)
        glXDestroyContext(nativeOf(display), contextOf(context));
}

DrawableHandle createPbuffer(const Display& display, FramebufferConfigHandle config, int width, int height)
{
    if (!display.isOpen() || config == nullptr)
        return 0;
    ErrorTrap trap(display);
    const int attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    GLXPbuffer pbuffer = glXCreatePbuffer(nativeOf(display), configOf(config), attributes);
    if (trap.getErrorCode() != 0)
        return 0;
    return pbuffer;
}

void destroyPbuffer(const Display& display, DrawableHandle pbuffer)
{
    if (display.isOpen() && pbuffer != 0)
        glXDestroyPbuffer(nativeOf(display), pbuffer);
}

bool makeCurrent(const Display& display, DrawableHandle drawable, ContextHandle context, int* errorCode)
{
    if (errorCode != nullptr)
        *errorCode = 0;
    if (!display.isOpen())
        return false;
    if (context != nullptr && takeForcedFailure(forcedMakeCurrentFailures))
    {
        glXMakeContextCurrent(nativeOf(display), None, None, nullptr);
        if (errorCode != nullptr)
            *errorCode = BadMatch;
        return false;
    }
    ErrorTrap trap(display);
    const Bool made = glXMakeContextCurrent(nativeOf(display), drawable, drawable, contextOf(context));
    const int code = trap.getErrorCode();
    if (errorCode != nullptr)
        *errorCode = code;
    if (made == True && code != 0 && context != nullptr)
    {
        // The library took the context before the server refused the
        // drawable: leave the thread with nothing current, as it is in truth.
        glXMakeContextCurrent(nativeOf(display), None, None, nullptr);
        display.synchronize();
    }
    return made == True && code == 0;
}

ContextHandle getCurrentContext()
{
    return glXGetCurrentContext();
}

DrawableHandle getCurrentDrawable()
{
    return glXGetCurrentDrawable();
}

void* getCurrentNativeDisplay()
{
    return glXGetCurrentDisplay();
}

void swapBuffers(const Display& display, DrawableHandle drawable)
{
    if (display.isOpen() && drawable != 0)
        glXSwapBuffers(nativeOf(display), drawable);
}

CurrentContext saveCurrentContext()
{
    CurrentContext saved;
    saved.nativeDisplay = glXGetCurrentDisplay();
    saved.context = glXGetCurrentContext();
    saved.drawDrawable = glXGetCurrentDrawable();
    saved.readDrawable = glXGetCurrentReadDrawable();
    return saved;
}

bool restoreCurrentContext(const CurrentContext& saved, const Display& display)
{
    if (saved.context == nullptr || saved.nativeDisplay == nullptr)
    {
        if (glXGetCurrentContext() == nullptr)
            return true;
        ::Display* current = glXGetCurrentDisplay();
        if (current == nullptr)
            current = nativeOf(display);
        return current != nullptr && glXMakeContextCurrent(current, None, None, nullptr) == True;
    }
    if (glXGetCurrentContext() == saved.context && glXGetCurrentDrawable() == saved.drawDrawable)
        return true;
    return glXMakeContextCurrent(static_cast<::Display*>(saved.nativeDisplay), saved.drawDrawable, saved.readDrawable,
                                 contextOf(saved.context))
           == True;
}

bool isCurrentExtensionSupported(const char* name)
{
    ::Display* display = glXGetCurrentDisplay();
    if (display == nullptr)
        return false;
    return extensionListHas(glXQueryExtensionsString(display, DefaultScreen(display)), name);
}

bool setCurrentSwapInterval(int interval)
{
    ::Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return false;
    if (interval < 0 && !isCurrentExtensionSupported("GLX_EXT_swap_control_tear"))
        return false;
    if (isCurrentExtensionSupported("GLX_EXT_swap_control"))
    {
        auto setInterval = getProcedure<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT");
        if (setInterval == nullptr)
            return false;
        setInterval(display, drawable, interval);
        return true;
    }
    if (interval >= 0 && isCurrentExtensionSupported("GLX_MESA_swap_control"))
    {
        auto setInterval = getProcedure<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA");
        return setInterval != nullptr && setInterval(static_cast<unsigned int>(interval)) == 0;
    }
    return false;
}

int getCurrentSwapInterval()
{
    ::Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return 1;
    if (isCurrentExtensionSupported("GLX_EXT_swap_control"))
    {
        unsigned int value = 1;
        glXQueryDrawable(display, drawable, GLX_SWAP_INTERVAL_EXT, &value);
        if (isCurrentExtensionSupported("GLX_EXT_swap_control_tear"))
        {
            unsigned int late = 0;
            glXQueryDrawable(display, drawable, GLX_LATE_SWAPS_TEAR_EXT, &late);
            if (late != 0)
                return -static_cast<int>(value);
        }
        return static_cast<int>(value);
    }
    if (isCurrentExtensionSupported("GLX_MESA_swap_control"))
    {
        auto getInterval = getProcedure<PFNGLXGETSWAPINTERVALMESAPROC>("glXGetSwapIntervalMESA");
        if (getInterval != nullptr)
            return getInterval();
    }
    return 1;
}

bool getCurrentVideoMemoryMegabytes(unsigned int* megabytes)
{
    if (megabytes == nullptr || glXGetCurrentContext() == nullptr
        || !isCurrentExtensionSupported("GLX_MESA_query_renderer"))
        return false;
    auto query = getProcedure<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>("glXQueryCurrentRendererIntegerMESA");
    unsigned int value = 0;
    if (query == nullptr || !query(GLX_RENDERER_VIDEO_MEMORY_MESA, &value))
        return false;
    *megabytes = value;
    return true;
}

void failNextContextCreations(int count)
{
    forcedContextFailures.store(count > 0 ? count : 0);
}

void failNextMakeCurrents(int count)
{
    forcedMakeCurrentFailures.store(count > 0 ? count : 0);
}

DrawableHandle createWindow(const Display& display, FramebufferConfigHandle config, const WindowRequest& request)
{
    if (!display.isOpen() || config == nullptr)
        return 0;
    ::Display* native = nativeOf(display);
    XVisualInfo* visual = glXGetVisualFromFBConfig(native, configOf(config));
    if (visual == nullptr)
        return 0;
    ErrorTrap trap(display);
    const Window root = RootWindow(native, display.getScreen());
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(native, root, visual->visual, AllocNone);
    // No background: the window's first frame paints it.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = StructureNotifyMask | PointerMotionMask | ExposureMask;
    const Window window =
        XCreateWindow(native, root, request.x, request.y, request.width == 0 ? 1 : request.width,
                      request.height == 0 ? 1 : request.height, 0, visual->depth, InputOutput, visual->visual,
                      CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    if (trap.getErrorCode() != 0 || window == 0)
    {
        if (window != 0)
            XDestroyWindow(native, window);
        XFreeColormap(native, attributes.colormap);
        return 0;
    }

    XClassHint classHint{};
    std::string className = "OpenGL";
    classHint.res_name = className.data();
    classHint.res_class = className.data();
    XSetClassHint(native, window, &classHint);

    // An output never takes the keyboard focus.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(native, window, &hints);

    // Placed where asked, not where a window manager would put it.
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize | PPosition | PSize;
    sizeHints.x = request.x;
    sizeHints.y = request.y;
    sizeHints.width = static_cast<int>(request.width);
    sizeHints.height = static_cast<int>(request.height);
    XSetWMNormalHints(native, window, &sizeHints);

    // No decorations: flags "decorations", decorations none.
    const long motifHints[5] = {2, 0, 0, 0, 0};
    const Atom motif = atom(native, "_MOTIF_WM_HINTS");
    XChangeProperty(native, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motifHints), 5);
    setNetWmState(native, window, request.topMost);

    // Closing is refused: the window manager's request arrives as a message.
    Atom deleteWindow = atom(native, "WM_DELETE_WINDOW");
    XSetWMProtocols(native, window, &deleteWindow, 1);

    setWindowTitle(display, window, request.title);
    XRRSelectInput(native, window, RRScreenChangeNotifyMask | RROutputChangeNotifyMask | RRCrtcChangeNotifyMask);
    if (trap.getErrorCode() != 0)
    {
        XDestroyWindow(native, window);
        XFreeColormap(native, attributes.colormap);
        return 0;
    }
    return window;
}

void destroyWindow(const Display& display, DrawableHandle window)
{
    if (!display.isOpen() || window == 0)
        return;
    releaseScreen(display, window);
    ::Display* native = nativeOf(display);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(native, window, &attributes) != 0;
    XDestroyWindow(native, window);
    if (known && attributes.colormap != None)
        XFreeColormap(native, attributes.colormap);
    XSync(native, False);
}

void moveResizeWindow(const Display& display, DrawableHandle window, int x, int y, unsigned int width,
                      unsigned int height)
{
    if (!display.isOpen() || window == 0)
        return;
    ::Display* native = nativeOf(display);
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize | PPosition | PSize;
    sizeHints.x = x;
    sizeHints.y = y;
    sizeHints.width = static_cast<int>(width);
    sizeHints.height = static_cast<int>(height);
    XSetWMNormalHints(native, window, &sizeHints);
    XMoveResizeWindow(native, window, x, y, width == 0 ? 1 : width, height == 0 ? 1 : height);
    XFlush(native);
}

void showWindow(const Display& display, DrawableHandle window)
{
    if (!display.isOpen() || window == 0)
        return;
    keepScreenOn(display, window);
    XMapRaised(nativeOf(display), window);
    XFlush(nativeOf(display));
}

void hideWindow(const Display& display, DrawableHandle window)
{
    if (!display.isOpen() || window == 0)
        return;
    XUnmapWindow(nativeOf(display), window);
    XFlush(nativeOf(display));
    releaseScreen(display, window);
}

void activateWindow(const Display& display, DrawableHandle window)
{
    if (!display.isOpen() || window == 0)
        return;
    ::Display* native = nativeOf(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(native, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // from an application
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(native, RootWindow(native, display.getScreen()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(native, window);
    XFlush(native);
}

void setWindowTitle(const Display& display, DrawableHandle window, const std::string& title)
{
    if (!display.isOpen() || window == 0)
        return;
    ::Display* native = nativeOf(display);
    XStoreName(native, window, title.c_str());
    XChangeProperty(native, window, atom(native, "_NET_WM_NAME"), atom(native, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XFlush(native);
}

bool getWindowGeometry(const Display& display, DrawableHandle window, int& x, int& y, unsigned int& width,
                       unsigned int& height)
{
    if (!display.isOpen() || window == 0)
        return false;
    ::Display* native = nativeOf(display);
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(native, window, &attributes) == 0 || trap.getErrorCode() != 0)
        return false;
    Window child = 0;
    if (!XTranslateCoordinates(native, window, attributes.root, 0, 0, &x, &y, &child))
        return false;
    width = static_cast<unsigned int>(attributes.width);
    height = static_cast<unsigned int>(attributes.height);
    return true;
}

bool isWindowShown(const Display& display, DrawableHandle window)
{
    if (!display.isOpen() || window == 0)
        return false;
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(nativeOf(display), window, &attributes) == 0 || trap.getErrorCode() != 0)
        return false;
    return attributes.map_state != IsUnmapped;
}

WindowEvents pumpWindowEvents(const Display& display, DrawableHandle window)
{
    WindowEvents events;
    if (!display.isOpen() || window == 0)
        return events;
    ::Display* native = nativeOf(display);
    int randrEventBase = 0;
    int randrErrorBase = 0;
    const bool hasRandr = XRRQueryExtension(native, &randrEventBase, &randrErrorBase) != 0;
    const Atom protocols = atom(native, "WM_PROTOCOLS");
    const Atom deleteWindow = atom(native, "WM_DELETE_WINDOW");
    auto isOurs = [](::Display*, XEvent* event, XPointer argument) -> Bool {
        return event->xany.window == *reinterpret_cast<Window*>(argument) ? True : False;
    };
    Window target = window;
    XEvent event;
    while (XCheckIfEvent(native, &event, isOurs, reinterpret_cast<XPointer>(&target)))
    {
        ++events.handled;
        if (hasRandr)
            XRRUpdateConfiguration(&event);
        if (event.type == MotionNotify)
            events.pointerMoved = true;
        else if (event.type == ClientMessage && event.xclient.message_type == protocols
                 && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
            events.closeRequested = true;
        else if (hasRandr
                 && (event.type == randrEventBase + RRScreenChangeNotify || event.type == randrEventBase + RRNotify))
            events.displayChanged = true;
    }
    return events;
}

bool ejectPointer(const Display& display, DrawableHandle window, int margin)
{
    int x = 0, y = 0;
    unsigned int width = 0, height = 0;
    if (!getWindowGeometry(display, window, x, y, width, height))
        return false;
    ::Display* native = nativeOf(display);
    Window root = 0, child = 0;
    int pointerX = 0, pointerY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(native, window, &root, &child, &pointerX, &pointerY, &windowX, &windowY, &mask))
        return false;
    const int right = x + static_cast<int>(width);
    const int bottom = y + static_cast<int>(height);
    if (pointerX < x || pointerX >= right || pointerY < y || pointerY >= bottom)
        return false;
    // Per axis the nearer edge; then along the axis with the shorter way out.
    const int toLeft = pointerX - x, toRight = right - pointerX, toTop = pointerY - y, toBottom = bottom - pointerY;
    const int horizontalTarget = toLeft < toRight ? x - margin : right + margin;
    const int verticalTarget = toTop < toBottom ? y - margin : bottom + margin;
    const int horizontalMove = std::min(toLeft, toRight);
    const int verticalMove = std::min(toTop, toBottom);
    if (horizontalMove <= verticalMove)
        XWarpPointer(native, None, root, 0, 0, 0, 0, horizontalTarget, pointerY);
    else
        XWarpPointer(native, None, root, 0, 0, 0, 0, pointerX, verticalTarget);
    XFlush(native);
    return true;
}

void useScreenBlankingControl(ScreenBlankingControl* control)
{
    std::lock_guard lock(blankingMutex);
    blankingReplacement = control;
}

void hidePointer(const Display& display, DrawableHandle window)
{
    if (!display.isOpen() || window == 0)
        return;
    ::Display* native = nativeOf(display);
    const char empty[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(native, window, empty, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(native, blank, blank, &black, &black, 0, 0);
    XDefineCursor(native, window, cursor);
    XFreeCursor(native, cursor);
    XFreePixmap(native, blank);
    XFlush(native);
}
} // namespace platform::glx
