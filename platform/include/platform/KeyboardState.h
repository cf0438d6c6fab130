#pragma once

#include <array>
#include <cstdint>

namespace platform
{
// The keys the player reads "at this moment", whichever window has the focus:
// the output windows never take it, so focus-bound key events would miss them.
// Alt, Shift and Control are either key of the pair.
enum class HeldKey
{
    escape,
    alt,
    f4,
    a,
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    digit0,
    digit1,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    digit8,
    digit9,
    space,
    returnKey,
    tab,
    deleteKey,
    backspace,
    insert,
    up,
    down,
    left,
    right,
    pageUp,
    pageDown,
    home,
    end,
    f1,
    f2,
    f3,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    numberPad0,
    numberPad1,
    numberPad2,
    numberPad3,
    numberPad4,
    numberPad5,
    numberPad6,
    numberPad7,
    numberPad8,
    numberPad9,
    numberPadAdd,
    numberPadSubtract,
    numberPadMultiply,
    numberPadDivide,
    numberPadSeparator,
    numberPadDecimal,
    shift,
    control
};

inline constexpr int heldKeyCount = static_cast<int>(HeldKey::control) + 1;

class KeyboardState;

// The whole keyboard as one read saw it: any number of keys answer from it
// without asking the server again.
class HeldKeys
{
public:
    bool contains(HeldKey key) const noexcept;

private:
    friend class KeyboardState;
    std::array<uint8_t, 32> keymap{};
    const KeyboardState* state = nullptr;
};

// Reads the whole keyboard's state from the X server on a connection of its
// own. Without a display every key reads as up, and so does a key that the
// server's keymap lacks.
class KeyboardState
{
public:
    KeyboardState();
    ~KeyboardState();
    KeyboardState(const KeyboardState&) = delete;
    KeyboardState& operator=(const KeyboardState&) = delete;

    bool isAvailable() const noexcept { return display != nullptr; }
    // One round trip to the server; allocates nothing.
    HeldKeys read() const;
    // Whether the key is held down now.
    bool isHeld(HeldKey key) const { return read().contains(key); }

private:
    friend class HeldKeys;
    void* display = nullptr;
    // The server's key codes of each key, looked up once: up to two keys
    // (left and right) each, 0 for none.
    std::array<std::array<uint8_t, 2>, heldKeyCount> keyCodes{};
};
} // namespace platform
