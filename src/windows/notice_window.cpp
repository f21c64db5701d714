/*
 * Draws one line of text at the window's alpha and takes the window through fading in, open and
 * fading out, one step a call. Closing is tested first, so it wins even while screenMode still
 * names this window.
 */
#include "windows/notice_window.h"

#include "state/show_state.h"
#include "render/font.h"
#include "windows/fade.h"

const char NoticeText[] = "English version not available, sorry.";

namespace {

void drawNotice(Console& console, Surface& backBuffer, int alpha) {
    drawShadowedTextBlended(console, backBuffer, 180, 206, NoticeText, alpha);
}

}  // namespace

void runNoticeWindow(Console& console, Surface& backBuffer) {
    WindowState& w = noticeWindow;
    if (w.phase == PhaseClosing) {
        w.busy = Busy;
        drawNotice(console, backBuffer, w.alpha);
        fadeOutStep(w);
    } else if (screenMode == ModeNotice) {
        // Open, it is still drawn blended at 255: a shade below pure white.
        w.opening = 0;
        drawNotice(console, backBuffer, 255);
    } else if (w.opening == 1) {
        w.busy = Busy;
        drawNotice(console, backBuffer, w.alpha);
        // From alpha 0, fifteen steps reach 240; the sixteenth gives 256, which is cut to 255 and
        // opens the window.
        fadeInStep(w, ModeNotice);
    } else {
        startFadeIn(w);
    }
}
