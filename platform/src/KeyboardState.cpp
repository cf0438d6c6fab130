#include <platform/KeyboardState.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform
{
namespace
{
struct KeySymbols
{
    HeldKey key;
    KeySym first;
    KeySym second;
};

// Letters and digits follow each other in both lists, so they are filled in
// by range below.
const KeySymbols namedKeys[] = {{HeldKey::escape, XK_Escape, NoSymbol},
                                {HeldKey::alt, XK_Alt_L, XK_Alt_R},
                                {HeldKey::f4, XK_F4, NoSymbol},
                                {HeldKey::space, XK_space, NoSymbol},
                                {HeldKey::returnKey, XK_Return, NoSymbol},
                                {HeldKey::tab, XK_Tab, NoSymbol},
                                {HeldKey::deleteKey, XK_Delete, NoSymbol},
                                {HeldKey::backspace, XK_BackSpace, NoSymbol},
                                {HeldKey::insert, XK_Insert, NoSymbol},
                                {HeldKey::up, XK_Up, NoSymbol},
                                {HeldKey::down, XK_Down, NoSymbol},
                                {HeldKey::left, XK_Left, NoSymbol},
                                {HeldKey::right, XK_Right, NoSymbol},
                                {HeldKey::pageUp, XK_Page_Up, NoSymbol},
                                {HeldKey::pageDown, XK_Page_Down, NoSymbol},
                                {HeldKey::home, XK_Home, NoSymbol},
                                {HeldKey::end, XK_End, NoSymbol},
                                {HeldKey::f1, XK_F1, NoSymbol},
                                {HeldKey::f2, XK_F2, NoSymbol},
                                {HeldKey::f3, XK_F3, NoSymbol},
                                {HeldKey::f5, XK_F5, NoSymbol},
                                {HeldKey::f6, XK_F6, NoSymbol},
                                {HeldKey::f7, XK_F7, NoSymbol},
                                {HeldKey::f8, XK_F8, NoSymbol},
                                {HeldKey::f9, XK_F9, NoSymbol},
                                {HeldKey::f10, XK_F10, NoSymbol},
                                {HeldKey::f11, XK_F11, NoSymbol},
                                {HeldKey::f12, XK_F12, NoSymbol},
                                {HeldKey::numberPadAdd, XK_KP_Add, NoSymbol},
                                {HeldKey::numberPadSubtract, XK_KP_Subtract, NoSymbol},
                                {HeldKey::numberPadMultiply, XK_KP_Multiply, NoSymbol},
                                {HeldKey::numberPadDivide, XK_KP_Divide, NoSymbol},
                                {HeldKey::numberPadSeparator, XK_KP_Separator, NoSymbol},
                                {HeldKey::numberPadDecimal, XK_KP_Decimal, NoSymbol},
                                {HeldKey::shift, XK_Shift_L, XK_Shift_R},
                                {HeldKey::control, XK_Control_L, XK_Control_R}};

HeldKey offsetKey(HeldKey first, int offset)
{
    return static_cast<HeldKey>(static_cast<int>(first) + offset);
}
} // namespace

bool HeldKeys::contains(HeldKey key) const noexcept
{
    if (state == nullptr)
        return false;
    for (const uint8_t code : state->keyCodes[static_cast<size_t>(key)])
        if (code != 0 && (keymap[code / 8] & (1 << (code % 8))) != 0)
            return true;
    return false;
}

KeyboardState::KeyboardState() : display(XOpenDisplay(nullptr))
{
    if (display == nullptr)
        return;
    auto* native = static_cast<::Display*>(display);
    const auto set = [&](HeldKey key, KeySym first, KeySym second) {
        auto& codes = keyCodes[static_cast<size_t>(key)];
        codes[0] = first != NoSymbol ? XKeysymToKeycode(native, first) : 0;
        codes[1] = second != NoSymbol ? XKeysymToKeycode(native, second) : 0;
    };
    for (const KeySymbols& named : namedKeys)
        set(named.key, named.first, named.second);
    for (int i = 0; i < 26; ++i)
        set(offsetKey(HeldKey::a, i), XK_a + i, NoSymbol);
    for (int i = 0; i < 10; ++i)
    {
        set(offsetKey(HeldKey::digit0, i), XK_0 + i, NoSymbol);
        set(offsetKey(HeldKey::numberPad0, i), XK_KP_0 + i, NoSymbol);
    }
}

KeyboardState::~KeyboardState()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<::Display*>(display));
}

HeldKeys KeyboardState::read() const
{
    HeldKeys keys;
    if (display == nullptr)
        return keys;
    char map[32] = {};
    XQueryKeymap(static_cast<::Display*>(display), map);
    for (size_t i = 0; i < keys.keymap.size(); ++i)
        keys.keymap[i] = static_cast<uint8_t>(map[i]);
    keys.state = this;
    return keys;
}
} // namespace platform
