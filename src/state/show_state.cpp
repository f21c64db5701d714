/*
 * Keeps the state that the main loop and windows work on, and derives from it which window is in
 * view. A window is opening before screenMode names it, so the view comes from the opening flags
 * first and from screenMode last.
 */
#include "state/show_state.h"

#include <cstdio>

int screenMode = ModeNone;
WindowState textWindow;
WindowState noticeWindow;
WindowState photoWindow;

int pageNumber = 1;
int photoNumber = 1;
char pageLine[16];
char photoLine[16];
int shownAlpha = 0;
int incomingAlpha = 0;

Surface surfaces[SurfaceCount];
int surfacesCreated = 0;

void resetShowState() {
    screenMode = ModeNone;
    textWindow = WindowState{};
    textWindow.opening = 1;
    noticeWindow = WindowState{};
    photoWindow = WindowState{};
    pageNumber = 1;
    photoNumber = 1;
    shownAlpha = incomingAlpha = 0;
}

WindowInView windowInView() {
    WindowInView view;
    // Photo wins over notice and notice over text. After a reset text is opening while screenMode
    // is ModeNone, so the view is ModeText with open false.
    view.mode = photoWindow.opening ? ModePhoto : noticeWindow.opening ? ModeNotice : textWindow.opening ? ModeText : screenMode;
    view.open = screenMode != ModeNone && view.mode == screenMode;
    if (view.mode == ModeText) view = {view.mode, view.open, pageNumber, pageCount};
    if (view.mode == ModePhoto) view = {view.mode, view.open, photoNumber, photoCount};
    return view;
}

void formatPageLine() { std::snprintf(pageLine, sizeof pageLine, "Page %d of %d", pageNumber, pageCount); }

void formatPhotoLine() { std::snprintf(photoLine, sizeof photoLine, "Photo %d of %d", photoNumber, photoCount); }

// The count drops before each destroy: after 5 creations, indices 4 down to 0 go, and a second
// call finds nothing to do.
void destroySurfaces() {
    while (surfacesCreated > 0) surfaces[--surfacesCreated].destroy();
}

// photo must be 1 to photoCount. Photo and file numbers both count from 1: photo 4 reads
// FileOfPhoto[3], and file 5 is surfaces[PhotoImage1 + 4].
Surface& photoImageFor(int photo) {
    return surfaces[PhotoImage1 + FileOfPhoto[photo - 1] - 1];
}
