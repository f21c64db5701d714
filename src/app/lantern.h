// The invitation from start to exit: start-up, the loading screen, the main loop and shutdown.
#pragma once

#include <string>
#include <vector>

#include "display/console.h"

extern const char WindowTitle[];
extern const char* const Credits[3];
// What the show prints at its end: DATA's credits as loading found them, else Credits.
extern std::vector<std::string> creditLines;

// Runs the whole show on the console's display and returns the exit code: 0 after Esc, 1 after a failed start-up.
int runLantern(Console& console);
