// The key rules both platforms share: a platform's key events become the set-1 bytes a PC keyboard sends, and
// reach the handler between frames, one change of a key per frame.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

class Keyboard;

// Keys named by their USB HID usage id (keyboard/keypad page 0x07). SDL's scancodes use the same numbers;
// the browser maps KeyboardEvent.code onto them.
using HidUsage = std::uint16_t;

// The set-1 bytes a PC keyboard sends when the key goes down (or repeats) or comes up; 0 for a key it lacks.
// The grey arrows come after 0xE0; with Num Lock on, the grey navigation keys come wrapped in a fake shift, as
// a real keyboard sends them; Pause and PrintScreen send their long sequences.
int set1Bytes(HidUsage key, bool pressed, bool numLock, std::uint8_t out[8]);

// The window was closed or SIGTERM/SIGINT/SIGHUP came: Esc is held down for good from the next delivery on,
// in every run from now on (see forgetCloseRequest). Safe to call from a signal handler.
void requestClose();
// For another run in the same process (the browser's "watch again", a test): a close request of the last one is
// not one of its own.
void forgetCloseRequest();

// Alt+Enter and F11 switch between full screen and an ordinary window, and the show never sees them: their
// presses, repeats and releases go to the window. Asked for every key event before it is queued.
enum class WindowKey {
    Show,    // an ordinary key: queue it
    Taken,   // a repeat or release of a switch key
    Switch,  // switch now
};

// The platform's key events on their way to the keyboard: queued as they come, delivered between frames.
class KeyEvents {
public:
    explicit KeyEvents(Keyboard& keyboard) : keyboard_(keyboard) {}
    KeyEvents(const KeyEvents&) = delete;
    KeyEvents& operator=(const KeyEvents&) = delete;

    // A key event from the platform, kept until the next delivery.
    void queue(HidUsage key, bool pressed, bool numLock) { queued_.push_back({key, pressed, numLock}); }

    // Between every two frames: feeds the queued events to the keyboard in order. An event that would change a
    // key already changed in this delivery waits, with everything after it, for the next delivery, so a quick tap
    // is seen down in exactly one frame and up in the next, however close together the system sent the two.
    void deliver();

    // Asked for every key event before it is queued.
    WindowKey windowKey(HidUsage key, bool pressed, bool repeat, bool alt);

private:
    struct Event {
        HidUsage key;
        bool pressed;
        bool numLock;
    };
    void feed(const Event& event);

    Keyboard& keyboard_;
    std::vector<Event> queued_;
    std::bitset<65536> down_;        // the platform's key levels as delivered so far
    std::bitset<65536> switchKeys_;  // switch keys whose press went to the window
};
