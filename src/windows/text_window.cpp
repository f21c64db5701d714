#include "windows/text_window.h"

#include <cstring>

#include "state/show_state.h"
#include "render/font.h"
#include "windows/fade.h"
#include "resources/loaders.h"

char stagedPage[PageSize + 1];
char shownPage[PageSize + 1];

namespace {

// A missing text (a failed load) reads as empty pages rather than through a missing buffer.
void copyPage(int page, char* to) {
    if (InviteText == nullptr) {
        std::memset(to, 0, PageSize);
        return;
    }
    std::memcpy(to, InviteText + static_cast<size_t>(page - 1) * PageSize, PageSize);
}

void drawPage(Console& console, Surface& backBuffer, int alpha) {
    drawShadowedTextBlended(console, backBuffer, 20, 420, pageLine, alpha);
    drawShadowedTextBlended(console, backBuffer, 6, 80, shownPage, alpha);
}

}  // namespace

void selectPage() {
    if (pageNumber < 1 || pageNumber > pageCount) return;
    copyPage(pageNumber, stagedPage);
}

void showFirstPage() { copyPage(1, shownPage); }

void runTextWindow(Console& console, Surface& backBuffer) {
    WindowState& w = textWindow;
    if (w.phase == PhaseClosing) {
        w.busy = Busy;
        drawPage(console, backBuffer, w.alpha);
        fadeOutStep(w);
    } else if (w.phase == PhaseChange) {
        // The frame that takes a new page draws nothing.
        w.phase = PhaseIdle;
        w.busy = Busy;
        std::memcpy(shownPage, stagedPage, PageSize);
    } else if (screenMode == ModeText) {
        w.busy = 0;
        w.opening = 0;
        drawShadowedText(console, backBuffer, 20, 420, pageLine);
        drawShadowedText(console, backBuffer, 6, 80, shownPage);
    } else if (w.opening == 1) {
        drawPage(console, backBuffer, w.alpha);
        fadeInStep(w, ModeText);  // opening stays 1 until the first open frame clears it
    } else {
        startFadeIn(w);
    }
}
