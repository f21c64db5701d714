// The F1 window: the invitation text in pages of 2000 bytes, with "Page %d of %d".
#pragma once

#include "state/show.h"

// Page 1 in shownPage and its line, at the end of loading.
void showFirstPage(Show& show);
// Left (-1) or Right (+1): the previous or next page, taken only in the fully open window that is not busy, and
// only within range; the window takes it over in its next step.
void turnPage(Show& show, int step);
void runTextWindow(Show& show);
