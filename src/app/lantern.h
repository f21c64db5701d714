// The invitation from start to exit: start-up, the loading screen, the main loop and shutdown.
#pragma once

#include "display/console.h"
#include "state/show.h"

extern const char WindowTitle[];
extern const char* const Credits[3];

// Runs the whole show on the console's display and returns the exit code: 0 after Esc, 1 after a failed
// start-up. The show is a fresh one, and its backend delivers the keys to show.keyEvents.
int runLantern(Show& show, Console& console);
