// The browser's side of the keyboard: DOM key events, named by KeyboardEvent.code (the key's place on the
// keyboard, not its letter), become HID usages for the shared key rules.
#pragma once

#include "input/key_events.h"

// Where the page's keys go: the running show's key events, or nowhere (nullptr) between runs.
void sendPageKeysTo(KeyEvents* keys);

// Called by the page for every keydown (repeats included) and keyup it passes on; a code that names no key of a PC
// keyboard is dropped.
extern "C" void webKeyEvent(const char* code, int pressed, int numLock);
