#include "input/keyboard.h"

void Keyboard::installKeyboardHandler() {
    if (installed_) return;
    for (auto& entry : keyDown_) entry.store(0, std::memory_order_relaxed);
    extendedPrefix_ = 0;
    installed_ = true;
}

void Keyboard::keyboardInterrupt(std::uint8_t byte) {
    if (!installed_) return;
    if (byte == 0xE0) {
        extendedPrefix_ = 128;
        return;
    }
    // Every other byte with its top bit set counts as a release, controller replies and 0xE1 included.
    std::uint8_t value = byte >= 0x80 ? 0 : 1;
    keyDown_[(extendedPrefix_ + (byte & 0x7F)) & 0xFF].store(value, std::memory_order_relaxed);
    extendedPrefix_ = 0;
}
