// The platform side of the keyboard: SDL key events go to the shared key rules.
#pragma once

#include <SDL_events.h>

#include "input/key_events.h"

// SDL's scancodes are the USB HID usages the key rules are named by, so the event is queued as it is.
void queueSdlKeyEvent(KeyEvents& keys, const SDL_KeyboardEvent& event);
