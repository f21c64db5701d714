// The one loop of the show: a frame per retrace until Esc.
#pragma once

#include "display/console.h"

void runMainLoop(Console& console);
