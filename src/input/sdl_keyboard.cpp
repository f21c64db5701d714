/*
 * Drains SDL's event queue and turns each key press or release into the bytes a PC keyboard would
 * send, so the key-down table has a single input format. pumpKeyboardEvents asks set1Bytes for the
 * sequence, which comes from a lookup table except for two special keys, and passes it byte by
 * byte to keyboardInterrupt. That function ignores everything until the handler is installed, so
 * keys pumped earlier are lost. A close request is kept apart from the keys and applied at the end
 * of each pump.
 */
#include "input/sdl_keyboard.h"

#include <SDL.h>

#include <initializer_list>

#include "input/keyboard.h"

namespace {

// One key's make code, always below 0x80, so the top bit is free to mark the release.
struct Set1Key {
    SDL_Scancode key;
    std::uint8_t make;
    bool extended;  // sent after 0xE0
    bool navigation;  // a grey key that gets the fake shift under Num Lock
};

// Keys may share a make code and differ only in the prefix: keypad 6 and Right are both 0x4D, but
// land in entries 77 and 205 of the key-down table. Each scancode appears once, as the search
// stops at its first match.
constexpr Set1Key Set1Table[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false, false}, {SDL_SCANCODE_1, 0x02, false, false},
    {SDL_SCANCODE_2, 0x03, false, false}, {SDL_SCANCODE_3, 0x04, false, false},
    {SDL_SCANCODE_4, 0x05, false, false}, {SDL_SCANCODE_5, 0x06, false, false},
    {SDL_SCANCODE_6, 0x07, false, false}, {SDL_SCANCODE_7, 0x08, false, false},
    {SDL_SCANCODE_8, 0x09, false, false}, {SDL_SCANCODE_9, 0x0A, false, false},
    {SDL_SCANCODE_0, 0x0B, false, false}, {SDL_SCANCODE_MINUS, 0x0C, false, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false, false}, {SDL_SCANCODE_BACKSPACE, 0x0E, false, false},
    {SDL_SCANCODE_TAB, 0x0F, false, false}, {SDL_SCANCODE_Q, 0x10, false, false},
    {SDL_SCANCODE_W, 0x11, false, false}, {SDL_SCANCODE_E, 0x12, false, false},
    {SDL_SCANCODE_R, 0x13, false, false}, {SDL_SCANCODE_T, 0x14, false, false},
    {SDL_SCANCODE_Y, 0x15, false, false}, {SDL_SCANCODE_U, 0x16, false, false},
    {SDL_SCANCODE_I, 0x17, false, false}, {SDL_SCANCODE_O, 0x18, false, false},
    {SDL_SCANCODE_P, 0x19, false, false}, {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, false}, {SDL_SCANCODE_RETURN, 0x1C, false, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false, false}, {SDL_SCANCODE_A, 0x1E, false, false},
    {SDL_SCANCODE_S, 0x1F, false, false}, {SDL_SCANCODE_D, 0x20, false, false},
    {SDL_SCANCODE_F, 0x21, false, false}, {SDL_SCANCODE_G, 0x22, false, false},
    {SDL_SCANCODE_H, 0x23, false, false}, {SDL_SCANCODE_J, 0x24, false, false},
    {SDL_SCANCODE_K, 0x25, false, false}, {SDL_SCANCODE_L, 0x26, false, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false, false}, {SDL_SCANCODE_APOSTROPHE, 0x28, false, false},
    {SDL_SCANCODE_GRAVE, 0x29, false, false}, {SDL_SCANCODE_LSHIFT, 0x2A, false, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false, false}, {SDL_SCANCODE_Z, 0x2C, false, false},
    {SDL_SCANCODE_X, 0x2D, false, false}, {SDL_SCANCODE_C, 0x2E, false, false},
    {SDL_SCANCODE_V, 0x2F, false, false}, {SDL_SCANCODE_B, 0x30, false, false},
    {SDL_SCANCODE_N, 0x31, false, false}, {SDL_SCANCODE_M, 0x32, false, false},
    {SDL_SCANCODE_COMMA, 0x33, false, false}, {SDL_SCANCODE_PERIOD, 0x34, false, false},
    {SDL_SCANCODE_SLASH, 0x35, false, false}, {SDL_SCANCODE_RSHIFT, 0x36, false, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, false}, {SDL_SCANCODE_LALT, 0x38, false, false},
    {SDL_SCANCODE_SPACE, 0x39, false, false}, {SDL_SCANCODE_CAPSLOCK, 0x3A, false, false},
    {SDL_SCANCODE_F1, 0x3B, false, false}, {SDL_SCANCODE_F2, 0x3C, false, false},
    {SDL_SCANCODE_F3, 0x3D, false, false}, {SDL_SCANCODE_F4, 0x3E, false, false},
    {SDL_SCANCODE_F5, 0x3F, false, false}, {SDL_SCANCODE_F6, 0x40, false, false},
    {SDL_SCANCODE_F7, 0x41, false, false}, {SDL_SCANCODE_F8, 0x42, false, false},
    {SDL_SCANCODE_F9, 0x43, false, false}, {SDL_SCANCODE_F10, 0x44, false, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false, false}, {SDL_SCANCODE_SCROLLLOCK, 0x46, false, false},
    {SDL_SCANCODE_KP_7, 0x47, false, false}, {SDL_SCANCODE_KP_8, 0x48, false, false},
    {SDL_SCANCODE_KP_9, 0x49, false, false}, {SDL_SCANCODE_KP_MINUS, 0x4A, false, false},
    {SDL_SCANCODE_KP_4, 0x4B, false, false}, {SDL_SCANCODE_KP_5, 0x4C, false, false},
    {SDL_SCANCODE_KP_6, 0x4D, false, false}, {SDL_SCANCODE_KP_PLUS, 0x4E, false, false},
    {SDL_SCANCODE_KP_1, 0x4F, false, false}, {SDL_SCANCODE_KP_2, 0x50, false, false},
    {SDL_SCANCODE_KP_3, 0x51, false, false}, {SDL_SCANCODE_KP_0, 0x52, false, false},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false, false}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, false},
    {SDL_SCANCODE_F11, 0x57, false, false}, {SDL_SCANCODE_F12, 0x58, false, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, false}, {SDL_SCANCODE_RCTRL, 0x1D, true, false},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, false}, {SDL_SCANCODE_RALT, 0x38, true, false},
    {SDL_SCANCODE_LGUI, 0x5B, true, false}, {SDL_SCANCODE_RGUI, 0x5C, true, false},
    {SDL_SCANCODE_APPLICATION, 0x5D, true, false},
    {SDL_SCANCODE_HOME, 0x47, true, true}, {SDL_SCANCODE_UP, 0x48, true, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true, true}, {SDL_SCANCODE_LEFT, 0x4B, true, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true, true}, {SDL_SCANCODE_END, 0x4F, true, true},
    {SDL_SCANCODE_DOWN, 0x50, true, true}, {SDL_SCANCODE_PAGEDOWN, 0x51, true, true},
    {SDL_SCANCODE_INSERT, 0x52, true, true}, {SDL_SCANCODE_DELETE, 0x53, true, true},
};

// Appends at index n and returns the new length, with no bounds check; the longest sequence here
// is six bytes, within the caller's eight.
int put(std::uint8_t* out, int n, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) out[n++] = b;
    return n;
}

// Never cleared, so a close request that arrives before the handler is installed still presses Esc
// on the first pump afterwards.
bool closeRequested = false;

// Order matters: keyboardInterrupt remembers an 0xE0 until the next byte.
void feed(const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) keyboardInterrupt(bytes[i]);
}

}  // namespace

int set1Bytes(SDL_Scancode key, bool pressed, bool numLock, std::uint8_t out[8]) {
    // Pause sends its press and release together on key down, so its key up yields no bytes.
    if (key == SDL_SCANCODE_PAUSE) return pressed ? put(out, 0, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) : 0;
    if (key == SDL_SCANCODE_PRINTSCREEN)
        return pressed ? put(out, 0, {0xE0, 0x2A, 0xE0, 0x37}) : put(out, 0, {0xE0, 0xB7, 0xE0, 0xAA});
    for (const Set1Key& k : Set1Table) {
        if (k.key != key) continue;
        // Right gives 0x4D when pressed and 0xCD when released; keyboardInterrupt masks the top
        // bit off, so both reach entry 128 + 77 = 205, which is KeyRight.
        std::uint8_t code = pressed ? k.make : static_cast<std::uint8_t>(k.make | 0x80);
        int n = 0;
        // The fake shift encloses the key: with Num Lock on, Right sends E0 2A E0 4D going down
        // and E0 CD E0 AA coming up. Its own prefix puts it in entry 170, apart from the real left
        // Shift in 42.
        if (k.navigation && numLock && pressed) n = put(out, n, {0xE0, 0x2A});
        if (k.extended) out[n++] = 0xE0;
        out[n++] = code;
        if (k.navigation && numLock && !pressed) n = put(out, n, {0xE0, 0xAA});
        return n;
    }
    return 0;
}

void pumpKeyboardEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        std::uint8_t bytes[8];
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool numLock = (event.key.keysym.mod & KMOD_NUM) != 0;
            // For an unknown key the count is 0, so the unfilled buffer is never read.
            feed(bytes, set1Bytes(event.key.keysym.scancode, event.type == SDL_KEYDOWN, numLock, bytes));
            break;
        }
        case SDL_QUIT:
            closeRequested = true;
            break;
        // Other events are taken off the queue and dropped, so no later poll sees them.
        default:
            break;
        }
    }
    // Closing the window, or a SIGTERM, holds Esc down for good, so the run ends the way Esc ends it.
    if (closeRequested) keyboardInterrupt(0x01);
}
