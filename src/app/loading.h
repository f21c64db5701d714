// The loading screen: creates and fills every surface while the logo, the fading loading picture and the
// progress bar show, loads the module and the text, and leaves the state the main loop starts from.
#pragma once

#include "display/console.h"
#include "state/show.h"

// False when start-up must end: a failure was reported and the console is closed.
bool runLoadingScreen(Show& show, Console& console);
