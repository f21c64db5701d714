/*
 * Steps the notice line through its fade-in, open and fade-out states, one step a call, keeping
 * the state in the shared noticeWindow and taking screenMode when fully open.
 */
#include "windows/notice_window.h"

#include "render/font.h"
#include "windows/fade.h"

const char NoticeText[] = "English version not available, sorry.";

namespace {

void drawNotice(Show& show, int alpha) {
    drawShadowedTextBlended(show.surface(BackBuffer), 180, 206, NoticeText, alpha);
}

}  // namespace

void runNoticeWindow(Show& show) {
    WindowState& w = show.noticeWindow;
    if (w.phase == PhaseClosing) {
        w.busy = FadeOrChangeRunning;
        drawNotice(show, w.alpha);
        fadeOutStep(w);
    } else if (show.screenMode == NoticeWindowOpen) {
        // Open, it is still drawn blended at 255: a shade below pure white.
        w.opening = false;
        drawNotice(show, 255);
    } else if (w.opening) {
        w.busy = FadeOrChangeRunning;
        drawNotice(show, w.alpha);
        // The step from 240 to 256 is cut to 255 and sets screenMode; the next call then clears
        // opening.
        fadeInStep(show.screenMode, w, NoticeWindowOpen);
    } else {
        startFadeIn(w);
    }
}
