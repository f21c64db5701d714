// The one loop of the show: a frame per retrace until Esc.
#pragma once

#include "display/console.h"
#include "state/show.h"

void runMainLoop(Show& show, Console& console);
