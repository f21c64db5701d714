// The browser's side of the keyboard: DOM key events, named by KeyboardEvent.code (the key's place on the
// keyboard, not its letter), become HID usages for the shared key rules.
#pragma once

#include "input/key_events.h"

// The HID usage of a KeyboardEvent.code ("KeyA", "ArrowRight", "Numpad6"); 0 for a key a PC keyboard lacks.
HidUsage hidUsageForCode(const char* code);

// Called by the page for every keydown (repeats included) and keyup it passes on.
extern "C" void webKeyEvent(const char* code, int pressed, int numLock);
