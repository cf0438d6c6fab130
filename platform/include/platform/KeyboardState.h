#pragma once

namespace platform
{
// The keys the player reads "at this moment", whichever window has the focus:
// the output windows never take it, so focus-bound key events would miss them.
enum class HeldKey
{
    escape,
    alt,
    f4
};

// Reads the whole keyboard's state from the X server on a connection of its
// own. Without a display every key reads as up.
class KeyboardState
{
public:
    KeyboardState();
    ~KeyboardState();
    KeyboardState(const KeyboardState&) = delete;
    KeyboardState& operator=(const KeyboardState&) = delete;

    bool isAvailable() const noexcept { return display != nullptr; }
    // Whether the key is held down now; Alt is either Alt key.
    bool isHeld(HeldKey key) const;

private:
    void* display = nullptr;
};
} // namespace platform
