/*
 * Tells what is on view, and releases and finds the show's surfaces.
 */
#include "state/show.h"

WindowInView Show::windowInView() const {
    WindowInView view;
    view.mode = photoWindow.opening    ? PhotoWindowOpen
                : noticeWindow.opening ? NoticeWindowOpen
                : textWindow.opening   ? TextWindowOpen
                                       : screenMode;
    // A window still fading in is reported, but not as open until screenMode names it.
    view.open = screenMode != NoWindowOpen && view.mode == screenMode;
    if (view.mode == TextWindowOpen) view = {view.mode, view.open, pageNumber, pageCount};
    if (view.mode == PhotoWindowOpen) view = {view.mode, view.open, photoNumber, photoCount};
    return view;
}

void Show::destroySurfaces() {
    while (surfacesCreated > 0) surfaces[--surfacesCreated].destroy();
}

// Photos and files both count from 1: file 5 is PhotoImage1 + 4.
Surface& Show::photoImageFor(int photo) { return surfaces[PhotoImage1 + FileOfPhoto[photo - 1] - 1]; }
