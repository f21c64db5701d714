// The bottom panel, fading in under everything the windows draw.
#pragma once

#include "display/console.h"

// One frame of the panel (640x26 at (0,454), key 0): blended at fadeLevel while it is below 255, fadeLevel then
// raised by 8 (up to 256); opaque from then on.
void drawPanelFadeStep(Surface& backBuffer, Surface& panel, int& fadeLevel);
