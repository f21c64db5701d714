/*
 * Hands each SDL key press or release, with Num Lock's state, to queueKeyEvent().
 */
#include "desktop/sdl_keyboard.h"

#include "input/key_events.h"

void queueSdlKeyEvent(const SDL_KeyboardEvent& event) {
    bool numLock = (event.keysym.mod & KMOD_NUM) != 0;
    queueKeyEvent(static_cast<HidUsage>(event.keysym.scancode), event.type == SDL_KEYDOWN, numLock);
}
