/*
 * Every pass rebuilds the picture from the main page up, then runs the text, notice and photo
 * windows in that order and presents the result. The shared screenMode names the fully open
 * window, while each window's own phase, opening and busy fields keep it running through its
 * transitions. Page and photo turns only prepare state, before the windows run in the same pass.
 */
#include "app/mainloop.h"

#include "state/show_state.h"
#include "input/keyboard.h"
#include "render/pixels.h"
#include "windows/notice_window.h"
#include "windows/photo_window.h"
#include "windows/text_window.h"

namespace {

// Clearing screenMode blocks further turns and a second fade-out, while the closing phase keeps
// entered true so the window continues to run.
void startFadeOut(WindowState& window) {
    window.alpha = 255;
    screenMode = ModeNone;
    window.phase = PhaseClosing;
}

// Pages and photos change only in a fully open window that is not busy, and only within range.
void turnPage(int step) {
    if (screenMode != ModeText || textWindow.busy == Busy) return;
    int next = pageNumber + step;
    if (next < 1 || next > pageCount) return;
    pageNumber = next;
    formatPageLine();
    textWindow.phase = PhaseChange;
    textWindow.busy = Busy;
    selectPage();
}

void turnPhoto(int step) {
    if (screenMode != ModePhoto || photoWindow.busy == Busy) return;
    int next = photoNumber + step;
    if (next < 1 || next > photoCount) return;
    photoNumber = next;
    formatPhotoLine();
    photoWindow.busy = Busy;
    photoWindow.phase = PhaseChange;
    // The cross-fade starts with the old photo opaque and the new one invisible; ShownPhoto is
    // left untouched here.
    shownAlpha = 255;
    incomingAlpha = 0;
    selectCaption();
    photoImageFor(photoNumber).copyTo(surface(IncomingPhoto), 0, 0);
}

// The key is needed only to begin: an open, opening or closing window keeps running after it is
// released.
bool entered(KeyCode key, int mode, const WindowState& window) {
    return isKeyDown(key) || screenMode == mode || window.opening == 1 || window.phase == PhaseClosing;
}

// A window that is not itself closing closes the other fully open windows before it draws.
void closeOther(const WindowState& window, WindowState& other, int otherMode) {
    if (screenMode == otherMode && window.phase != PhaseClosing) startFadeOut(other);
}

}  // namespace

void runMainLoop(Console& console) {
    Surface& backBuffer = surface(BackBuffer);
    // A console closed by a failed draw shows nothing more: the run ends as if Esc were held.
    while (console.isValid()) {
        if (isKeyDown(KeyEsc)) return;
        surface(MainPageImage).copyTo(backBuffer, 0, 0);
        drawPanelFadeStep(console, backBuffer, surface(PanelImage));
        if (isKeyDown(KeyLeft)) {
            // Both turns can be called for one key because each needs a different screenMode, so
            // at most one acts.
            turnPage(-1);
            turnPhoto(-1);
        }
        if (isKeyDown(KeyRight)) {
            turnPage(+1);
            turnPhoto(+1);
        }
        if (entered(KeyF1, ModeText, textWindow)) {
            // A notice or photo window told to close here still runs later in this pass; a text
            // window closed by a later block waits for the next pass.
            closeOther(textWindow, noticeWindow, ModeNotice);
            closeOther(textWindow, photoWindow, ModePhoto);
            runTextWindow(console, backBuffer);
        }
        if (entered(KeyF2, ModeNotice, noticeWindow)) {
            closeOther(noticeWindow, textWindow, ModeText);
            closeOther(noticeWindow, photoWindow, ModePhoto);
            runNoticeWindow(console, backBuffer);
        }
        if (entered(KeyF3, ModePhoto, photoWindow)) {
            closeOther(photoWindow, textWindow, ModeText);
            closeOther(photoWindow, noticeWindow, ModeNotice);
            runPhotoWindow(console, backBuffer, surface(ShownPhoto), surface(IncomingPhoto), surface(ArrowRImage),
                           surface(ArrowLImage));
        }
        console.waitForRetrace();
        backBuffer.present();
    }
}
