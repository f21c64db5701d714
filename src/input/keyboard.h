// The key-down table, kept from the byte stream that a PC keyboard controller delivers (scan code set 1).
#pragma once

#include <atomic>
#include <cstdint>

using KeyCode = std::uint8_t;

// Set-1 make codes; 128 is added for keys sent after the 0xE0 prefix.
constexpr KeyCode KeyEsc = 1;
constexpr KeyCode KeyF1 = 59;
constexpr KeyCode KeyF2 = 60;
constexpr KeyCode KeyF3 = 61;
constexpr KeyCode KeyLeft = 203;
constexpr KeyCode KeyRight = 205;

class Keyboard {
public:
    Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void installKeyboardHandler();
    void removeKeyboardHandler() { installed_ = false; }
    bool handlerInstalled() const { return installed_; }

    // 1 while the key is held down, else 0.
    std::uint8_t isKeyDown(KeyCode key) const { return keyDown_[key].load(std::memory_order_relaxed); }

    // One byte from the controller. The only writer of the key-down table; does nothing unless installed,
    // as the interrupt would not reach it.
    void keyboardInterrupt(std::uint8_t byte);

private:
    // Written by the event pump, read by the main flow: each entry is read from memory on every query.
    std::atomic<std::uint8_t> keyDown_[256] = {};
    std::uint8_t extendedPrefix_ = 0;
    bool installed_ = false;
};
