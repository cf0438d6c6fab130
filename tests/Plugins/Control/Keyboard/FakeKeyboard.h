#pragma once

#include <string>
#include <vector>

namespace keyboardtest
{
// Presses and releases keys of the X server's keyboard through XTEST, on a
// connection of its own, by key symbol name ("a", "Shift_L", "KP_5"). Keys
// still held when it goes are released.
class FakeKeyboard
{
public:
    FakeKeyboard();
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    // A display with the XTEST extension.
    bool isAvailable() const noexcept { return available; }
    // False when the server's keymap lacks the key. Returns once the server
    // has taken the event.
    bool press(const std::string& key);
    void release(const std::string& key);

private:
    void* display = nullptr;
    bool available = false;
    std::vector<std::string> held;
};
} // namespace keyboardtest
