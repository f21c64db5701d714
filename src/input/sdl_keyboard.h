// The platform side of the keyboard: SDL key events become the scan code set 1 bytes that a PC keyboard
// sends for them, fed to keyboardInterrupt one by one.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

// The bytes a PC keyboard sends when the key goes down (or repeats) or comes up; 0 for a key it lacks.
// With Num Lock on, the grey navigation keys come wrapped in a fake shift, as a real keyboard sends them.
int set1Bytes(SDL_Scancode key, bool pressed, bool numLock, std::uint8_t out[8]);

// Takes every pending SDL event; a request to close the window holds Esc down for good.
void pumpKeyboardEvents();
