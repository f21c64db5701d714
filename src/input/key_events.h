// The key rules both platforms share: a platform's key events become the set-1 bytes a PC keyboard sends, and
// reach the handler between frames, one change of a key per frame.
#pragma once

#include <cstdint>

// Keys named by their USB HID usage id (keyboard/keypad page 0x07). SDL's scancodes use the same numbers;
// the browser maps KeyboardEvent.code onto them.
using HidUsage = std::uint16_t;

// The set-1 bytes a PC keyboard sends when the key goes down (or repeats) or comes up; 0 for a key it lacks.
// The grey arrows come after 0xE0; with Num Lock on, the grey navigation keys come wrapped in a fake shift, as
// a real keyboard sends them; Pause and PrintScreen send their long sequences.
int set1Bytes(HidUsage key, bool pressed, bool numLock, std::uint8_t out[8]);

// A key event from the platform, kept until the next delivery.
void queueKeyEvent(HidUsage key, bool pressed, bool numLock);

// Between every two frames: feeds the queued events to keyboardInterrupt in order. An event that would change a
// key already changed in this delivery waits, with everything after it, for the next delivery, so a quick tap is
// seen down in exactly one frame and up in the next, however close together the system sent the two.
void deliverKeyEvents();

// The window was closed or SIGTERM/SIGINT/SIGHUP came: Esc is held down for good from the next delivery on.
// Safe to call from a signal handler.
void requestClose();

// Alt+Enter and F11 switch between full screen and an ordinary window, and the show never sees them: their
// presses, repeats and releases go to the window. Asked for every key event before it is queued.
enum class WindowKey {
    Show,    // an ordinary key: queue it
    Taken,   // a repeat or release of a switch key
    Switch,  // switch now
};
WindowKey windowKey(HidUsage key, bool pressed, bool repeat, bool alt);

// Forgets queued events, key levels, the switch keys held and a close request, for a fresh run in the same process.
void resetKeyEvents();
