#include <platform/GlxGraphics.h>

#include "XServerSupport.h"
#include <platform/KeyboardState.h>

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace glx = platform::glx;

namespace
{
// Every test here needs an X server with GLX; the suite runs under Xvfb.
class GlxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!glx::keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        display = std::make_unique<glx::Display>();
        if (!display->isOpen())
            GTEST_SKIP() << "no X display";
        config = glx::chooseFramebufferConfig(*display, {});
        ASSERT_NE(config, nullptr);
    }

    void TearDown() override
    {
        if (display && display->isOpen())
            glx::makeCurrent(*display, 0, nullptr);
    }

    ::Display* native() const { return static_cast<::Display*>(display->getNative()); }

    std::unique_ptr<glx::Display> display;
    glx::FramebufferConfigHandle config = nullptr;
};

struct ContextCase
{
    const char* name;
    glx::ContextRequest request;
    // 1 core, 0 compatibility, -1 either: Mesa answers a forward-compatible
    // compatibility request with a core context.
    int coreProfile;
};

class GlxContextVariantTest : public GlxTest, public ::testing::WithParamInterface<ContextCase>
{
};

TEST_P(GlxContextVariantTest, IsAtLeast33WithTheAskedProfileAndSharesWithTheMainContext)
{
    const auto& variant = GetParam();
    int errorCode = -1;
    glx::ContextHandle main = glx::createContext(*display, config, nullptr, {}, &errorCode);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(errorCode, 0);
    glx::ContextHandle context = glx::createContext(*display, config, main, variant.request, &errorCode);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(errorCode, 0);

    const glx::DrawableHandle pbuffer = glx::createPbuffer(*display, config, 1, 1);
    ASSERT_NE(pbuffer, 0u);
    ASSERT_TRUE(glx::makeCurrent(*display, pbuffer, main));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glFinish();

    ASSERT_TRUE(glx::makeCurrent(*display, pbuffer, context));
    EXPECT_EQ(glx::getCurrentContext(), context);
    EXPECT_EQ(glx::getCurrentDrawable(), pbuffer);
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33);
    if (variant.coreProfile >= 0)
    {
        EXPECT_EQ((profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0, variant.coreProfile == 1);
    }
    EXPECT_EQ(glIsTexture(texture), GL_TRUE) << "the context shares the main context's objects";

    glDeleteTextures(1, &texture);
    ASSERT_TRUE(glx::makeCurrent(*display, 0, nullptr));
    EXPECT_EQ(glx::getCurrentContext(), nullptr);
    glx::destroyPbuffer(*display, pbuffer);
    glx::destroyContext(*display, context);
    glx::destroyContext(*display, main);
}

INSTANTIATE_TEST_SUITE_P(Variants, GlxContextVariantTest,
                         ::testing::Values(ContextCase{"core", {}, 1},
                                           ContextCase{"compatibility", {3, 3, true, false, false}, 0},
                                           ContextCase{"compatibilityForward", {3, 3, true, true, false}, -1},
                                           ContextCase{"coreForwardDebug", {3, 3, false, true, true}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

int customHandlerCalls = 0;
int customHandler(::Display*, XErrorEvent*)
{
    ++customHandlerCalls;
    return 0;
}

TEST_F(GlxTest, ARefusedContextIsReportedAndThePreviousErrorHandlerComesBack)
{
    XErrorHandler original = XSetErrorHandler(&customHandler);
    glx::failNextContextCreations(1);
    int errorCode = 0;
    EXPECT_EQ(glx::createContext(*display, config, nullptr, {}, &errorCode), nullptr);
    EXPECT_NE(errorCode, 0) << "the server's refusal was caught";
    EXPECT_EQ(customHandlerCalls, 0) << "our own error went to the trap, not to the outer handler";

    // The next creation is not forced to fail.
    glx::ContextHandle context = glx::createContext(*display, config, nullptr, {}, &errorCode);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(errorCode, 0);
    glx::destroyContext(*display, context);

    EXPECT_EQ(XSetErrorHandler(original), &customHandler);
}

TEST_F(GlxTest, ATrapLeavesOtherConnectionsErrorsToTheOuterHandler)
{
    glx::Display other;
    ASSERT_TRUE(other.isOpen());
    XErrorHandler original = XSetErrorHandler(&customHandler);
    customHandlerCalls = 0;
    {
        glx::ErrorTrap trap(*display);
        // An error on the other connection while the trap is up.
        XMapWindow(static_cast<::Display*>(other.getNative()), 0x7fffffff);
        other.synchronize();
        EXPECT_EQ(trap.getErrorCode(), 0);
    }
    EXPECT_EQ(customHandlerCalls, 1);
    XSetErrorHandler(original);
}

TEST_F(GlxTest, NestedTrapsEachSeeTheirOwnErrors)
{
    glx::ErrorTrap outer(*display);
    {
        glx::ErrorTrap inner(*display);
        XMapWindow(native(), 0x7fffffff);
        EXPECT_EQ(inner.getErrorCode(), BadWindow);
    }
    EXPECT_EQ(outer.getErrorCode(), 0);
    XMapWindow(native(), 0x7ffffffe);
    EXPECT_EQ(outer.getErrorCode(), BadWindow);
}

TEST_F(GlxTest, AForcedMakeCurrentFailureLeavesTheThreadWithoutAContext)
{
    glx::ContextHandle context = glx::createContext(*display, config, nullptr, {});
    const glx::DrawableHandle pbuffer = glx::createPbuffer(*display, config, 1, 1);
    ASSERT_TRUE(glx::makeCurrent(*display, pbuffer, context));
    glx::failNextMakeCurrents(1);
    int errorCode = 0;
    EXPECT_FALSE(glx::makeCurrent(*display, pbuffer, context, &errorCode));
    EXPECT_EQ(errorCode, BadMatch);
    EXPECT_EQ(glx::getCurrentContext(), nullptr);
    EXPECT_TRUE(glx::makeCurrent(*display, pbuffer, context, &errorCode)) << "only the next one fails";
    EXPECT_EQ(errorCode, 0);
    glx::makeCurrent(*display, 0, nullptr);
    glx::destroyPbuffer(*display, pbuffer);
    glx::destroyContext(*display, context);
}

TEST_F(GlxTest, TheFramebufferConfigDescribesWhatWasAsked)
{
    glx::FramebufferRequest request;
    request.alphaBits = 8;
    request.depthBits = 24;
    request.stencilBits = 8;
    const auto chosen = glx::chooseFramebufferConfig(*display, request);
    ASSERT_NE(chosen, nullptr);
    const auto description = glx::describeFramebufferConfig(*display, chosen);
    EXPECT_EQ(description.doubleBuffer, 1);
    EXPECT_EQ(description.redBits, 8);
    EXPECT_EQ(description.colorBits, description.redBits + description.greenBits + description.blueBits);
    EXPECT_GE(description.alphaBits, 8);
    EXPECT_GE(description.depthBits, 24);
    EXPECT_GE(description.stencilBits, 8);
    EXPECT_EQ(glx::describeFramebufferConfig(*display, nullptr).colorBits, 0);
}

TEST_F(GlxTest, WithoutSwapControlTheIntervalReadsOneAndCannotBeSet)
{
    glx::ContextHandle context = glx::createContext(*display, config, nullptr, {});
    const glx::DrawableHandle pbuffer = glx::createPbuffer(*display, config, 1, 1);
    ASSERT_TRUE(glx::makeCurrent(*display, pbuffer, context));
    const bool swapControl = glx::isCurrentExtensionSupported("GLX_EXT_swap_control")
                             || glx::isCurrentExtensionSupported("GLX_MESA_swap_control");
    if (!swapControl)
    {
        EXPECT_EQ(glx::getCurrentSwapInterval(), 1);
        EXPECT_FALSE(glx::setCurrentSwapInterval(0));
        EXPECT_FALSE(glx::setCurrentSwapInterval(1));
    }
    EXPECT_FALSE(glx::isCurrentExtensionSupported("GLX_EXT_swap_contro")) << "whole names only";
    EXPECT_FALSE(glx::isCurrentExtensionSupported(""));
    if (glx::isCurrentExtensionSupported("GLX_MESA_query_renderer"))
    {
        unsigned int megabytes = 0;
        EXPECT_TRUE(glx::getCurrentVideoMemoryMegabytes(&megabytes));
        EXPECT_GT(megabytes, 0u);
    }
    glx::makeCurrent(*display, 0, nullptr);
    EXPECT_EQ(glx::getCurrentSwapInterval(), 1) << "no current drawable";
    EXPECT_FALSE(glx::setCurrentSwapInterval(1));
    glx::destroyPbuffer(*display, pbuffer);
    glx::destroyContext(*display, context);
}

std::string readProperty(::Display* display, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data)
            != Success
        || data == nullptr)
        return {};
    std::string text;
    if (format == 8)
    {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    else if (format == 32)
    {
        for (unsigned long i = 0; i < count; ++i)
        {
            const long value = reinterpret_cast<const long*>(data)[i];
            if (type == XA_ATOM)
            {
                char* atomName = XGetAtomName(display, static_cast<Atom>(value));
                text += std::string(atomName) + " ";
                XFree(atomName);
            }
            else
                text += std::to_string(value) + " ";
        }
    }
    XFree(data);
    return text;
}

TEST_F(GlxTest, AnOutputWindowIsBorderlessAboveOthersAndWithoutFocus)
{
    glx::WindowRequest request;
    request.x = 40;
    request.y = 30;
    request.width = 320;
    request.height = 200;
    request.title = "Output \xc3\xa9";
    const glx::DrawableHandle window = glx::createWindow(*display, config, request);
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(glx::isWindowShown(*display, window));
    glx::showWindow(*display, window);
    display->synchronize();
    EXPECT_TRUE(glx::isWindowShown(*display, window));

    int x = 0, y = 0;
    unsigned int width = 0, height = 0;
    ASSERT_TRUE(glx::getWindowGeometry(*display, window, x, y, width, height));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 200u);

    XClassHint classHint{};
    ASSERT_TRUE(XGetClassHint(native(), window, &classHint));
    EXPECT_STREQ(classHint.res_class, "OpenGL");
    XFree(classHint.res_name);
    XFree(classHint.res_class);
    XWMHints* hints = XGetWMHints(native(), window);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) != 0 && hints->input == False);
    XFree(hints);
    EXPECT_EQ(readProperty(native(), window, "_MOTIF_WM_HINTS"), "2 0 0 0 0 ");
    EXPECT_NE(readProperty(native(), window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
    EXPECT_NE(readProperty(native(), window, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    EXPECT_EQ(readProperty(native(), window, "_NET_WM_NAME"), "Output \xc3\xa9");

    glx::moveResizeWindow(*display, window, 5, 6, 0, 7);
    display->synchronize();
    ASSERT_TRUE(glx::getWindowGeometry(*display, window, x, y, width, height));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(width, 1u) << "a window is never narrower than one pixel";
    EXPECT_EQ(height, 7u);

    glx::hideWindow(*display, window);
    display->synchronize();
    EXPECT_FALSE(glx::isWindowShown(*display, window));
    glx::destroyWindow(*display, window);
    EXPECT_FALSE(glx::getWindowGeometry(*display, window, x, y, width, height));
}

TEST_F(GlxTest, ANotTopMostWindowIsNotAskedToStayAbove)
{
    glx::WindowRequest request;
    request.topMost = false;
    const glx::DrawableHandle window = glx::createWindow(*display, config, request);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(readProperty(native(), window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
    glx::destroyWindow(*display, window);
}

void sendCloseRequest(::Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

TEST_F(GlxTest, APumpTakesOnlyItsOwnWindowsEvents)
{
    const glx::DrawableHandle first = glx::createWindow(*display, config, {});
    const glx::DrawableHandle second = glx::createWindow(*display, config, {});
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    glx::Display sender;
    sendCloseRequest(static_cast<::Display*>(sender.getNative()), first);
    sendCloseRequest(static_cast<::Display*>(sender.getNative()), second);
    display->synchronize();

    EXPECT_TRUE(glx::pumpWindowEvents(*display, first).closeRequested);
    EXPECT_FALSE(glx::pumpWindowEvents(*display, first).closeRequested) << "drained";
    EXPECT_TRUE(glx::pumpWindowEvents(*display, second).closeRequested) << "left for its own window";
    glx::destroyWindow(*display, first);
    glx::destroyWindow(*display, second);
}

TEST_F(GlxTest, ThePointerIsMovedOutAcrossTheNearestEdge)
{
    glx::WindowRequest request;
    request.x = 100;
    request.y = 100;
    request.width = 200;
    request.height = 100;
    const glx::DrawableHandle window = glx::createWindow(*display, config, request);
    ASSERT_NE(window, 0u);
    glx::showWindow(*display, window);
    display->synchronize();
    const Window root = DefaultRootWindow(native());

    struct Case
    {
        int x, y;
        bool inside;
    };
    for (const Case& c :
         {Case{110, 150, true}, Case{290, 150, true}, Case{200, 105, true}, Case{200, 195, true}, Case{50, 50, false}})
    {
        XWarpPointer(native(), None, root, 0, 0, 0, 0, c.x, c.y);
        display->synchronize();
        EXPECT_EQ(glx::ejectPointer(*display, window, 20), c.inside) << c.x << "," << c.y;
        display->synchronize();
        Window rootReturn = 0, child = 0;
        int px = 0, py = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(native(), root, &rootReturn, &child, &px, &py, &wx, &wy, &mask);
        const bool nowInside = px >= 100 && px < 300 && py >= 100 && py < 200;
        EXPECT_FALSE(nowInside) << c.x << "," << c.y << " -> " << px << "," << py;
    }
    glx::hidePointer(*display, window);
    glx::destroyWindow(*display, window);
}

struct KeyCase
{
    const char* name;
    KeySym keysym;
    platform::HeldKey key;
};

// One test over the whole table: the cases share the server's keyboard, so
// they must not run at once in separate processes.
TEST_F(GlxTest, FakeKeyPressesAreSeenWhileHeld)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(native(), &eventBase, &errorBase, &major, &minor))
        GTEST_SKIP() << "no XTEST";
    platform::KeyboardState keyboard;
    ASSERT_TRUE(keyboard.isAvailable());
    const KeyCase cases[] = {{"Escape", XK_Escape, platform::HeldKey::escape},
                             {"AltLeft", XK_Alt_L, platform::HeldKey::alt},
                             {"AltRight", XK_Alt_R, platform::HeldKey::alt},
                             {"F4", XK_F4, platform::HeldKey::f4},
                             {"A", XK_a, platform::HeldKey::a},
                             {"Digit7", XK_7, platform::HeldKey::digit7},
                             {"Up", XK_Up, platform::HeldKey::up},
                             {"F12", XK_F12, platform::HeldKey::f12},
                             {"NumberPad5", XK_KP_5, platform::HeldKey::numberPad5},
                             {"ShiftLeft", XK_Shift_L, platform::HeldKey::shift},
                             {"ShiftRight", XK_Shift_R, platform::HeldKey::shift},
                             {"ControlRight", XK_Control_R, platform::HeldKey::control}};
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KeyCode code = XKeysymToKeycode(native(), c.keysym);
        ASSERT_NE(code, 0);
        EXPECT_FALSE(keyboard.isHeld(c.key));
        XTestFakeKeyEvent(native(), code, True, CurrentTime);
        display->synchronize();
        EXPECT_TRUE(keyboard.isHeld(c.key));
        const platform::HeldKeys now = keyboard.read();
        for (const KeyCase& other : cases)
        {
            if (other.key != c.key)
            {
                EXPECT_FALSE(now.contains(other.key)) << other.name;
            }
        }
        XTestFakeKeyEvent(native(), code, False, CurrentTime);
        display->synchronize();
        EXPECT_FALSE(keyboard.isHeld(c.key));
    }
}
// A reading is the keyboard at one moment: it answers for many keys with one
// round trip, and later changes need a new reading.
TEST_F(GlxTest, OneReadingAnswersForEveryKey)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(native(), &eventBase, &errorBase, &major, &minor))
        GTEST_SKIP() << "no XTEST";
    platform::KeyboardState keyboard;
    ASSERT_TRUE(keyboard.isAvailable());
    const KeySym pressed[] = {XK_a, XK_F1, XK_KP_Add};
    for (const KeySym key : pressed)
        XTestFakeKeyEvent(native(), XKeysymToKeycode(native(), key), True, CurrentTime);
    display->synchronize();
    const platform::HeldKeys held = keyboard.read();
    for (const KeySym key : pressed)
        XTestFakeKeyEvent(native(), XKeysymToKeycode(native(), key), False, CurrentTime);
    display->synchronize();
    EXPECT_TRUE(held.contains(platform::HeldKey::a));
    EXPECT_TRUE(held.contains(platform::HeldKey::f1));
    EXPECT_TRUE(held.contains(platform::HeldKey::numberPadAdd));
    EXPECT_FALSE(held.contains(platform::HeldKey::b));
    EXPECT_FALSE(held.contains(platform::HeldKey::shift));
    const platform::HeldKeys later = keyboard.read();
    EXPECT_FALSE(later.contains(platform::HeldKey::a));
    EXPECT_FALSE(later.contains(platform::HeldKey::f1));
    // An empty reading, as without a display, holds no key.
    EXPECT_FALSE(platform::HeldKeys().contains(platform::HeldKey::a));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
