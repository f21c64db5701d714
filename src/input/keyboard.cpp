#include "input/keyboard.h"

#include <atomic>

namespace {

// Written by the event pump, read by the main flow: each entry is read from memory on every query.
std::atomic<std::uint8_t> keyDown[256];
std::uint8_t extendedPrefix = 0;
bool installed = false;

}  // namespace

void installKeyboardHandler() {
    if (installed) return;
    for (auto& entry : keyDown) entry.store(0, std::memory_order_relaxed);
    extendedPrefix = 0;
    installed = true;
}

void removeKeyboardHandler() { installed = false; }

bool keyboardHandlerInstalled() { return installed; }

std::uint8_t isKeyDown(KeyCode key) { return keyDown[key].load(std::memory_order_relaxed); }

void keyboardInterrupt(std::uint8_t byte) {
    if (!installed) return;
    if (byte == 0xE0) {
        extendedPrefix = 128;
        return;
    }
    // Every other byte with its top bit set counts as a release, controller replies and 0xE1 included.
    std::uint8_t value = byte >= 0x80 ? 0 : 1;
    keyDown[(extendedPrefix + (byte & 0x7F)) & 0xFF].store(value, std::memory_order_relaxed);
    extendedPrefix = 0;
}
