// The F2 window: one line saying the English version is not available.
#pragma once

#include "state/show.h"

extern const char NoticeText[];

void runNoticeWindow(Show& show);
