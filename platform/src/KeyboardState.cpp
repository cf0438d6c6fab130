#include <platform/KeyboardState.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform
{
namespace
{
bool isKeysymDown(::Display* display, const char keys[32], KeySym keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0)
        return false;
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}
} // namespace

KeyboardState::KeyboardState() : display(XOpenDisplay(nullptr))
{
}

KeyboardState::~KeyboardState()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<::Display*>(display));
}

bool KeyboardState::isHeld(HeldKey key) const
{
    if (display == nullptr)
        return false;
    auto* native = static_cast<::Display*>(display);
    char keys[32] = {};
    XQueryKeymap(native, keys);
    switch (key)
    {
        case HeldKey::escape: return isKeysymDown(native, keys, XK_Escape);
        case HeldKey::alt: return isKeysymDown(native, keys, XK_Alt_L) || isKeysymDown(native, keys, XK_Alt_R);
        case HeldKey::f4: return isKeysymDown(native, keys, XK_F4);
    }
    return false;
}
} // namespace platform
