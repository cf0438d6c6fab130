#include "DemoPlayer/ScreenWindows.h"

#include "KavelSDK/Engine/WindowReadBack.h"

#include <X11/Xlib.h>

namespace playertest
{
namespace
{
// A window may go between the listing and the question about it.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

Window findMappedWindowAt(Display* display, int x, int y, int width, int height)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    const auto previous = XSetErrorHandler(ignoreError);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    {
        XSync(display, False);
        XSetErrorHandler(previous);
        return 0;
    }
    // Children come bottom first: the topmost match is the one shown.
    for (unsigned int i = count; i > 0 && found == 0; --i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i - 1], &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.x == x && attributes.y == y && attributes.width == width && attributes.height == height)
            found = children[i - 1];
    }
    if (children != nullptr)
        XFree(children);
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}
} // namespace

bool hasMappedWindowAt(int x, int y, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const bool found = findMappedWindowAt(display, x, y, width, height) != 0;
    XCloseDisplay(display);
    return found;
}

std::vector<uint32_t> readMappedWindowAt(int x, int y, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    std::vector<uint32_t> pixels;
    if (const Window window = findMappedWindowAt(display, x, y, width, height))
        pixels = renderingenginetest::readWindowPixels(display, window, width, height);
    XCloseDisplay(display);
    return pixels;
}
} // namespace playertest
