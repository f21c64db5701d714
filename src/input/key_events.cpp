#include "input/key_events.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <vector>

#include "input/keyboard.h"

namespace {

struct Set1Key {
    HidUsage key;
    std::uint8_t make;
    bool extended;    // sent after 0xE0
    bool navigation;  // a grey key that gets the fake shift under Num Lock
};

// HID usages: letters from 0x04, digits from 0x1E, F1 at 0x3A, the keypad from 0x54, modifiers from 0xE0.
constexpr Set1Key Set1Table[] = {
    {0x29, 0x01, false, false},  // Esc
    {0x1E, 0x02, false, false}, {0x1F, 0x03, false, false}, {0x20, 0x04, false, false},  // 1 2 3
    {0x21, 0x05, false, false}, {0x22, 0x06, false, false}, {0x23, 0x07, false, false},  // 4 5 6
    {0x24, 0x08, false, false}, {0x25, 0x09, false, false}, {0x26, 0x0A, false, false},  // 7 8 9
    {0x27, 0x0B, false, false}, {0x2D, 0x0C, false, false}, {0x2E, 0x0D, false, false},  // 0 - =
    {0x2A, 0x0E, false, false}, {0x2B, 0x0F, false, false},                              // Backspace Tab
    {0x14, 0x10, false, false}, {0x1A, 0x11, false, false}, {0x08, 0x12, false, false},  // Q W E
    {0x15, 0x13, false, false}, {0x17, 0x14, false, false}, {0x1C, 0x15, false, false},  // R T Y
    {0x18, 0x16, false, false}, {0x0C, 0x17, false, false}, {0x12, 0x18, false, false},  // U I O
    {0x13, 0x19, false, false}, {0x2F, 0x1A, false, false}, {0x30, 0x1B, false, false},  // P [ ]
    {0x28, 0x1C, false, false}, {0xE0, 0x1D, false, false},                              // Enter LCtrl
    {0x04, 0x1E, false, false}, {0x16, 0x1F, false, false}, {0x07, 0x20, false, false},  // A S D
    {0x09, 0x21, false, false}, {0x0A, 0x22, false, false}, {0x0B, 0x23, false, false},  // F G H
    {0x0D, 0x24, false, false}, {0x0E, 0x25, false, false}, {0x0F, 0x26, false, false},  // J K L
    {0x33, 0x27, false, false}, {0x34, 0x28, false, false}, {0x35, 0x29, false, false},  // ; ' `
    {0xE1, 0x2A, false, false}, {0x31, 0x2B, false, false},                              // LShift Backslash
    {0x1D, 0x2C, false, false}, {0x1B, 0x2D, false, false}, {0x06, 0x2E, false, false},  // Z X C
    {0x19, 0x2F, false, false}, {0x05, 0x30, false, false}, {0x11, 0x31, false, false},  // V B N
    {0x10, 0x32, false, false}, {0x36, 0x33, false, false}, {0x37, 0x34, false, false},  // M , .
    {0x38, 0x35, false, false}, {0xE5, 0x36, false, false}, {0x55, 0x37, false, false},  // / RShift KP*
    {0xE2, 0x38, false, false}, {0x2C, 0x39, false, false}, {0x39, 0x3A, false, false},  // LAlt Space CapsLock
    {0x3A, 0x3B, false, false}, {0x3B, 0x3C, false, false}, {0x3C, 0x3D, false, false},  // F1 F2 F3
    {0x3D, 0x3E, false, false}, {0x3E, 0x3F, false, false}, {0x3F, 0x40, false, false},  // F4 F5 F6
    {0x40, 0x41, false, false}, {0x41, 0x42, false, false}, {0x42, 0x43, false, false},  // F7 F8 F9
    {0x43, 0x44, false, false}, {0x53, 0x45, false, false}, {0x47, 0x46, false, false},  // F10 NumLock ScrollLock
    {0x5F, 0x47, false, false}, {0x60, 0x48, false, false}, {0x61, 0x49, false, false},  // KP7 KP8 KP9
    {0x56, 0x4A, false, false}, {0x5C, 0x4B, false, false}, {0x5D, 0x4C, false, false},  // KP- KP4 KP5
    {0x5E, 0x4D, false, false}, {0x57, 0x4E, false, false}, {0x59, 0x4F, false, false},  // KP6 KP+ KP1
    {0x5A, 0x50, false, false}, {0x5B, 0x51, false, false}, {0x62, 0x52, false, false},  // KP2 KP3 KP0
    {0x63, 0x53, false, false}, {0x64, 0x56, false, false},                              // KP. the 102nd key
    {0x44, 0x57, false, false}, {0x45, 0x58, false, false},                              // F11 F12
    {0x58, 0x1C, true, false},  {0xE4, 0x1D, true, false},  {0x54, 0x35, true, false},   // KPEnter RCtrl KP/
    {0xE6, 0x38, true, false},  {0xE3, 0x5B, true, false},  {0xE7, 0x5C, true, false},   // RAlt LGUI RGUI
    {0x65, 0x5D, true, false},                                                            // Application
    {0x4A, 0x47, true, true},   {0x52, 0x48, true, true},   {0x4B, 0x49, true, true},    // Home Up PageUp
    {0x50, 0x4B, true, true},   {0x4F, 0x4D, true, true},   {0x4D, 0x4F, true, true},    // Left Right End
    {0x51, 0x50, true, true},   {0x4E, 0x51, true, true},   {0x49, 0x52, true, true},    // Down PageDown Insert
    {0x4C, 0x53, true, true},                                                             // Delete
};

constexpr HidUsage PrintScreen = 0x46;
constexpr HidUsage Pause = 0x48;
constexpr HidUsage Enter = 0x28, KeypadEnter = 0x58, F11 = 0x44;
// Beyond this many waiting events (nobody types that fast) they all go at once rather than pile up.
constexpr std::size_t MaxQueued = 256;

// Set by a signal handler or the window's close, read at every delivery.
std::atomic<bool> closeRequested{false};

int put(std::uint8_t* out, int n, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) out[n++] = b;
    return n;
}

}  // namespace

int set1Bytes(HidUsage key, bool pressed, bool numLock, std::uint8_t out[8]) {
    if (key == Pause) return pressed ? put(out, 0, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) : 0;
    if (key == PrintScreen)
        return pressed ? put(out, 0, {0xE0, 0x2A, 0xE0, 0x37}) : put(out, 0, {0xE0, 0xB7, 0xE0, 0xAA});
    for (const Set1Key& k : Set1Table) {
        if (k.key != key) continue;
        std::uint8_t code = pressed ? k.make : static_cast<std::uint8_t>(k.make | 0x80);
        int n = 0;
        if (k.navigation && numLock && pressed) n = put(out, n, {0xE0, 0x2A});
        if (k.extended) out[n++] = 0xE0;
        out[n++] = code;
        if (k.navigation && numLock && !pressed) n = put(out, n, {0xE0, 0xAA});
        return n;
    }
    return 0;
}

void KeyEvents::feed(const Event& event) {
    std::uint8_t bytes[8];
    int count = set1Bytes(event.key, event.pressed, event.numLock, bytes);
    for (int i = 0; i < count; ++i) keyboard_.keyboardInterrupt(bytes[i]);
}

void KeyEvents::deliver() {
    const bool flood = queued_.size() > MaxQueued;
    std::vector<HidUsage> changed;
    std::size_t taken = 0;
    for (; taken < queued_.size(); ++taken) {
        const Event& event = queued_[taken];
        // A repeat, or a release of a key that is not down, changes nothing and never waits.
        if (event.pressed != down_[event.key]) {
            if (!flood && std::find(changed.begin(), changed.end(), event.key) != changed.end()) break;
            changed.push_back(event.key);
            down_[event.key] = event.pressed;
        }
        feed(event);
    }
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(taken));
    // Closing holds Esc down for good, so the run ends the way Esc ends it.
    if (closeRequested.load(std::memory_order_relaxed)) keyboard_.keyboardInterrupt(0x01);
}

WindowKey KeyEvents::windowKey(HidUsage key, bool pressed, bool repeat, bool alt) {
    if (!pressed) {
        bool taken = switchKeys_[key];
        switchKeys_[key] = false;
        return taken ? WindowKey::Taken : WindowKey::Show;
    }
    if (switchKeys_[key]) return WindowKey::Taken;
    // A repeat of a key held before Alt went down belongs to the show, which saw its press.
    bool switches = key == F11 || ((key == Enter || key == KeypadEnter) && alt);
    if (!switches || repeat) return WindowKey::Show;
    switchKeys_[key] = true;
    return WindowKey::Switch;
}

void requestClose() { closeRequested.store(true, std::memory_order_relaxed); }

void forgetCloseRequest() { closeRequested.store(false, std::memory_order_relaxed); }
