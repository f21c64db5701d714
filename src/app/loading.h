// The loading screen: creates and fills every surface while the logo, the fading loading picture and the
// progress bar show, loads the module and the text, and leaves the state the main loop starts from.
#pragma once

#include "display/console.h"

// False when start-up must end (a surface could not be created, or a load closed the console).
bool runLoadingScreen(Console& console);

// A pause of the show: the platform waits it out, still taking keys (the headless console skips it).
void delayMilliseconds(Console& console, int milliseconds);
