#include "windows/photo_window.h"

#include <cstdio>
#include <cstring>

#include "render/font.h"
#include "render/pixels.h"
#include "windows/fade.h"
#include "windows/screen_places.h"

namespace {

constexpr int PhotoWidth = photoFile(1).width, PhotoHeight = photoFile(1).height;
constexpr int ArrowWidth = pictureOf(ArrowRImage).width, ArrowHeight = pictureOf(ArrowRImage).height;
static_assert(pictureOf(ArrowLImage).width == ArrowWidth && pictureOf(ArrowLImage).height == ArrowHeight);
constexpr unsigned ArrowKey = 1920;  // pure green in the arrow files

// strncpy writes no terminator when the text fills the space, so the last byte is set here: a
// caption of 100 bytes is cut to 79.
void copyCaption(const Caption& from, CaptionBuffer& to) {
    std::strncpy(to.text, from.text, sizeof to.text - 1);
    to.text[sizeof to.text - 1] = 0;
    to.x = from.x;
    to.y = from.y;
}

// arrowRImage stands at the previous arrow's place and arrowLImage at the next one's.
void drawArrows(Show& show, int prevAlpha, int nextAlpha) {
    Surface& backBuffer = show.surface(BackBuffer);
    blitKeyedAlpha(show.surface(ArrowRImage), backBuffer, PrevArrowPlace.x, PrevArrowPlace.y, ArrowWidth, ArrowHeight,
                   prevAlpha, ArrowKey);
    blitKeyedAlpha(show.surface(ArrowLImage), backBuffer, NextArrowPlace.x, NextArrowPlace.y, ArrowWidth, ArrowHeight,
                   nextAlpha, ArrowKey);
}

void drawCaption(Show& show, const CaptionBuffer& caption, int alpha) {
    drawShadowedTextBlended(show.surface(BackBuffer), caption.x, caption.y, caption.text, alpha);
}

void drawPhotoLine(Show& show, int alpha) {
    drawShadowedTextBlended(show.surface(BackBuffer), StatusLine.x, StatusLine.y, show.photoLine, alpha);
}

void blendPhoto(Show& show, SurfaceId photo, int alpha) {
    blitAlpha(show.surface(photo), show.surface(BackBuffer), PhotoPlace.x, PhotoPlace.y, PhotoWidth, PhotoHeight,
              alpha);
}

void formatPhotoLine(Show& show) {
    std::snprintf(show.photoLine, sizeof show.photoLine, "Photo %d of %d", show.photoNumber, photoCount);
}

// Copies caption photoNumber into incomingCaption.
void selectCaption(Show& show) {
    if (show.photoNumber < 1 || show.photoNumber > photoCount) return;
    copyCaption(show.captions.table[show.photoNumber - 1], show.incomingCaption);
}

// An arrow with a photo in its direction blinks: 10 frames at 255, 10 at 80.
void blinkArrow(bool photoThatWay, int& ticks, int& alpha) {
    // At the first or last photo one arrow stays lit. Its ticks are kept, so a count left at 12
    // later runs on at 255 up to 20 before the next full blink begins.
    if (!photoThatWay) {
        alpha = 255;
        return;
    }
    ticks += 1;
    if (ticks == 10) alpha = 80;
    if (ticks == 20) {
        ticks = 0;
        alpha = 255;
    }
}

void blinkArrows(Show& show) {
    blinkArrow(show.photoNumber < photoCount, show.nextArrowTicks, show.nextArrowAlpha);
    blinkArrow(show.photoNumber > 1, show.prevArrowTicks, show.prevArrowAlpha);
}

// The incoming photo and caption become the shown ones. shownAlpha above 0 marks a change not yet complete.
void completeChange(Show& show) {
    show.shownAlpha = 0;
    show.incomingAlpha = 255;
    show.shownCaption = show.incomingCaption;
    show.surface(IncomingPhoto).copyTo(show.surface(ShownPhoto), 0, 0);
}

}  // namespace

void showFirstPhoto(Show& show) {
    show.surface(PhotoImage1).copyTo(show.surface(ShownPhoto), 0, 0);
    copyCaption(show.captions.table[0], show.shownCaption);
    formatPhotoLine(show);
}

void turnPhoto(Show& show, int step) {
    if (show.screenMode != PhotoWindowOpen || show.photoWindow.busy == FadeOrChangeRunning) return;
    int next = show.photoNumber + step;
    if (next < 1 || next > photoCount) return;
    show.photoNumber = next;
    formatPhotoLine(show);
    show.photoWindow.busy = FadeOrChangeRunning;
    show.photoWindow.phase = PhaseChange;
    show.shownAlpha = 255;
    show.incomingAlpha = 0;
    selectCaption(show);
    show.photoImageFor(show.photoNumber).copyTo(show.surface(IncomingPhoto), 0, 0);
}

void runPhotoWindow(Show& show) {
    WindowState& w = show.photoWindow;
    if (w.phase == PhaseClosing) {
        w.busy = FadeOrChangeRunning;
        drawArrows(show, w.alpha, w.alpha);
        drawCaption(show, show.shownCaption, w.alpha);
        drawPhotoLine(show, w.alpha);
        blendPhoto(show, ShownPhoto, w.alpha);
        fadeOutStep(w);
        // A change that F1 or F2 cut short is finished out of sight, so that the photo and caption shown when
        // the tour opens again are the ones its number names. screenMode is left alone: the loop gave it up when
        // the fade-out started, and another window may have opened since.
        if (w.phase != PhaseClosing && show.shownAlpha > 0) completeChange(show);
    } else if (w.phase == PhaseChange) {
        drawArrows(show, show.prevArrowAlpha, show.nextArrowAlpha);
        drawCaption(show, show.shownCaption, show.shownAlpha);
        drawCaption(show, show.incomingCaption, show.incomingAlpha);
        drawPhotoLine(show, 255);
        blendPhoto(show, ShownPhoto, show.shownAlpha);
        blendPhoto(show, IncomingPhoto, show.incomingAlpha);
        if (show.shownAlpha > 0) {
            show.shownAlpha -= 16;
            show.incomingAlpha += 16;
            if (show.shownAlpha <= 0) {
                w.phase = PhaseIdle;
                w.busy = 0;
                completeChange(show);
            }
        }
        blinkArrows(show);
    } else if (show.screenMode == PhotoWindowOpen) {
        w.opening = false;
        drawArrows(show, show.prevArrowAlpha, show.nextArrowAlpha);
        show.surface(ShownPhoto).copyTo(show.surface(BackBuffer), PhotoPlace.x, PhotoPlace.y);
        drawCaption(show, show.shownCaption, 255);
        drawPhotoLine(show, 255);
        blinkArrows(show);
    } else {
        // Fading in; this is also the first frame after F3.
        w.busy = FadeOrChangeRunning;
        w.opening = true;
        blendPhoto(show, ShownPhoto, w.alpha);
        drawArrows(show, w.alpha, w.alpha);
        drawCaption(show, show.shownCaption, w.alpha);
        drawPhotoLine(show, w.alpha);
        if (fadeInStep(show.screenMode, w, PhotoWindowOpen)) {
            w.phase = PhaseIdle;
            w.opening = false;
        }
    }
}
