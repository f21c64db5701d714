#include "windows/text_window.h"

#include <cstdio>
#include <cstring>

#include "render/font.h"
#include "windows/fade.h"
#include "windows/screen_places.h"

namespace {

// A missing text (a failed load) reads as empty pages rather than through a missing buffer.
void copyPage(const Show& show, int page, char* to) {
    if (show.InviteText == nullptr) {
        std::memset(to, 0, PageSize);
        return;
    }
    std::memcpy(to, show.InviteText.get() + static_cast<size_t>(page - 1) * PageSize, PageSize);
}

void formatPageLine(Show& show) {
    std::snprintf(show.pageLine, sizeof show.pageLine, "Page %d of %d", show.pageNumber, pageCount);
}

// Copies page pageNumber of the invitation text into stagedPage; pages past the text are empty.
void selectPage(Show& show) {
    if (show.pageNumber < 1 || show.pageNumber > pageCount) return;
    copyPage(show, show.pageNumber, show.stagedPage);
}

void drawPage(Show& show, int alpha) {
    Surface& backBuffer = show.surface(BackBuffer);
    drawShadowedTextBlended(backBuffer, StatusLine.x, StatusLine.y, show.pageLine, alpha);
    drawShadowedTextBlended(backBuffer, 6, 80, show.shownPage, alpha);
}

}  // namespace

void showFirstPage(Show& show) {
    formatPageLine(show);
    copyPage(show, 1, show.shownPage);
}

void turnPage(Show& show, int step) {
    if (show.screenMode != TextWindowOpen || show.textWindow.busy == FadeOrChangeRunning) return;
    int next = show.pageNumber + step;
    if (next < 1 || next > pageCount) return;
    show.pageNumber = next;
    formatPageLine(show);
    show.textWindow.phase = PhaseChange;
    show.textWindow.busy = FadeOrChangeRunning;
    selectPage(show);
}

void runTextWindow(Show& show) {
    WindowState& w = show.textWindow;
    if (w.phase == PhaseClosing) {
        w.busy = FadeOrChangeRunning;
        drawPage(show, w.alpha);
        fadeOutStep(w);
    } else if (w.phase == PhaseChange) {
        // The frame that takes a new page draws nothing.
        w.phase = PhaseIdle;
        w.busy = FadeOrChangeRunning;
        std::memcpy(show.shownPage, show.stagedPage, PageSize);
    } else if (show.screenMode == TextWindowOpen) {
        w.busy = 0;
        w.opening = false;
        Surface& backBuffer = show.surface(BackBuffer);
        drawShadowedText(backBuffer, StatusLine.x, StatusLine.y, show.pageLine);
        drawShadowedText(backBuffer, 6, 80, show.shownPage);
    } else if (w.opening) {
        drawPage(show, w.alpha);
        fadeInStep(show.screenMode, w, TextWindowOpen);  // opening stays on until the first open frame clears it
    } else {
        startFadeIn(w);
    }
}
