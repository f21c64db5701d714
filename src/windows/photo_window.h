// The F3 window: the photo tour from the station to the venue, nine photos with a caption each.
#pragma once

#include "formats/captions.h"
#include "state/show.h"

// Made at build time from assets/text/captions.txt (assets/text/caption_table.cpp), for a DATA without captions.
extern const Caption captionTable[photoCount];

// Photo 1, its caption and its line, both arrows steady, as the window starts at the end of loading.
void showFirstPhoto(Show& show);
// Left (-1) or Right (+1): the previous or next photo, taken only in the fully open window that is not busy, and
// only within range; the window cross-fades to it in its next steps.
void turnPhoto(Show& show, int step);
void runPhotoWindow(Show& show);
