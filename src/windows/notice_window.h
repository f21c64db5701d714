// The F2 window: one line saying the English version is not available.
#pragma once

#include "display/console.h"

extern const char NoticeText[];

void runNoticeWindow(Console& console, Surface& backBuffer);
