// The F3 window: the photo tour from the station to the venue, nine photos with a caption each.
#pragma once

#include "display/console.h"
#include "formats/captions.h"
#include "state/show_state.h"

struct CaptionBuffer {
    char text[80];
    int x;
    int y;
};

// Made at build time from assets/text/captions.txt (assets/text/caption_table.cpp), for a DATA without captions.
extern const Caption captionTable[photoCount];
// The captions the tour shows: the built-in table unless loading found DATA's own.
extern const Caption* photoCaptions;
extern CaptionBuffer shownCaption;
extern CaptionBuffer incomingCaption;
extern int prevArrowAlpha;
extern int nextArrowAlpha;
extern int prevArrowTicks;
extern int nextArrowTicks;

// Caption 1 on screen and both arrows steady, as the window starts.
void resetPhotoWindow();
// Copies caption photoNumber into incomingCaption.
void selectCaption();
void runPhotoWindow(Console& console, Surface& backBuffer, Surface& shownPhoto, Surface& incomingPhoto,
                    Surface& arrowRImage, Surface& arrowLImage);
