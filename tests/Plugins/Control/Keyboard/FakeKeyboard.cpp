#include "Plugins/Control/Keyboard/FakeKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace keyboardtest
{
namespace
{
KeyCode keyCodeOf(Display* display, const std::string& key)
{
    const KeySym symbol = XStringToKeysym(key.c_str());
    return symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
}
} // namespace

FakeKeyboard::FakeKeyboard() : display(XOpenDisplay(nullptr))
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    available = display != nullptr
                && XTestQueryExtension(static_cast<Display*>(display), &eventBase, &errorBase, &major, &minor);
}

FakeKeyboard::~FakeKeyboard()
{
    if (display == nullptr)
        return;
    while (!held.empty())
        release(held.back());
    XCloseDisplay(static_cast<Display*>(display));
}

bool FakeKeyboard::press(const std::string& key)
{
    auto* native = static_cast<Display*>(display);
    const KeyCode code = available ? keyCodeOf(native, key) : 0;
    if (code == 0)
        return false;
    XTestFakeKeyEvent(native, code, True, CurrentTime);
    XSync(native, False);
    held.push_back(key);
    return true;
}

void FakeKeyboard::release(const std::string& key)
{
    auto* native = static_cast<Display*>(display);
    const KeyCode code = available ? keyCodeOf(native, key) : 0;
    if (code == 0)
        return;
    XTestFakeKeyEvent(native, code, False, CurrentTime);
    XSync(native, False);
    held.erase(std::remove(held.begin(), held.end(), key), held.end());
}
} // namespace keyboardtest
