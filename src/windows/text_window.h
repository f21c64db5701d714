// The F1 window: the invitation text in pages of 2000 bytes, with "Page %d of %d".
#pragma once

#include "display/console.h"
#include "formats/invite_text.h"

constexpr int PageSize = TextPageBytes;

// A page and at least one zero byte behind it that is never written, so drawing stops there.
extern char stagedPage[PageSize + 1];
extern char shownPage[PageSize + 1];

// Copies page pageNumber of the invitation text into stagedPage; pages past the text are empty.
void selectPage();
// Copies the first page into shownPage at the end of loading.
void showFirstPage();
void runTextWindow(Console& console, Surface& backBuffer);
