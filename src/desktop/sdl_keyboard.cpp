/*
 * Queues each SDL key event with its Num Lock state.
 */
#include "desktop/sdl_keyboard.h"

void queueSdlKeyEvent(KeyEvents& keys, const SDL_KeyboardEvent& event) {
    bool numLock = (event.keysym.mod & KMOD_NUM) != 0;
    // Auto-repeats are SDL_KEYDOWN too, so they queue like first presses.
    keys.queue(static_cast<HidUsage>(event.keysym.scancode), event.type == SDL_KEYDOWN, numLock);
}
