/*
 * Composes each frame from back to front, first the main page and panel, then the text, notice and
 * photo windows, and presents it after the retrace wait. Held keys are polled once per pass, and
 * Esc ends the run before anything is drawn. The windows share one screenMode, through which a
 * window taking its turn finds an open one and sets it fading.
 */
#include "app/mainloop.h"

#include "app/panel.h"
#include "windows/notice_window.h"
#include "windows/photo_window.h"
#include "windows/text_window.h"

namespace {

void startFadeOut(Show& show, WindowState& window) {
    window.alpha = 255;
    show.screenMode = NoWindowOpen;
    window.phase = PhaseClosing;
}

// The key is needed only to start a window; after its release the other three conditions keep
// giving the window its turn.
bool entered(const Show& show, KeyCode key, int mode, const WindowState& window) {
    return show.keyboard.isKeyDown(key) || show.screenMode == mode || window.opening ||
           window.phase == PhaseClosing;
}

// A window that is not itself closing closes the other fully open windows before it draws.
void closeOther(Show& show, const WindowState& window, WindowState& other, int otherMode) {
    // startFadeOut resets screenMode, so a second call in the same frame cannot restart the fade
    // at 255.
    if (show.screenMode == otherMode && window.phase != PhaseClosing) startFadeOut(show, other);
}

}  // namespace

void runMainLoop(Show& show, Console& console) {
    const Keyboard& keys = show.keyboard;
    Surface& backBuffer = show.surface(BackBuffer);
    // A console closed by a failed draw shows nothing more: the run ends as if Esc were held.
    while (console.isValid()) {
        if (keys.isKeyDown(KeyEsc)) return;
        show.surface(MainPageImage).copyTo(backBuffer, 0, 0);
        drawPanelFadeStep(backBuffer, show.surface(PanelImage), show.fadeLevel);
        if (keys.isKeyDown(KeyLeft)) {
            turnPage(show, -1);
            turnPhoto(show, -1);
        }
        if (keys.isKeyDown(KeyRight)) {
            turnPage(show, +1);
            turnPhoto(show, +1);
        }
        if (entered(show, KeyF1, TextWindowOpen, show.textWindow)) {
            closeOther(show, show.textWindow, show.noticeWindow, NoticeWindowOpen);
            closeOther(show, show.textWindow, show.photoWindow, PhotoWindowOpen);
            runTextWindow(show);
        }
        if (entered(show, KeyF2, NoticeWindowOpen, show.noticeWindow)) {
            closeOther(show, show.noticeWindow, show.textWindow, TextWindowOpen);
            closeOther(show, show.noticeWindow, show.photoWindow, PhotoWindowOpen);
            runNoticeWindow(show);
        }
        // With the text window open, F3 sets it closing after its turn has passed, so its fade
        // first runs next frame.
        if (entered(show, KeyF3, PhotoWindowOpen, show.photoWindow)) {
            closeOther(show, show.photoWindow, show.textWindow, TextWindowOpen);
            closeOther(show, show.photoWindow, show.noticeWindow, NoticeWindowOpen);
            runPhotoWindow(show);
        }
        console.waitForRetrace();
        backBuffer.present();
    }
}
