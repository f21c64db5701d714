#include "windows/photo_window.h"

#include <cstring>

#include "state/show_state.h"
#include "render/font.h"
#include "render/pixels.h"
#include "windows/fade.h"

const Caption* photoCaptions = captionTable;
CaptionBuffer shownCaption;
CaptionBuffer incomingCaption;
int prevArrowAlpha = 255;
int nextArrowAlpha = 255;
int prevArrowTicks = 0;
int nextArrowTicks = 0;

namespace {

constexpr int PhotoX = 160, PhotoY = 120, PhotoWidth = 320, PhotoHeight = 173;
constexpr int PrevArrowX = 120, NextArrowX = 500, ArrowY = 206, ArrowWidth = 15, ArrowHeight = 9;
constexpr unsigned ArrowKey = 1920;  // pure green in the arrow files

void copyCaption(const Caption& from, CaptionBuffer& to) {
    std::strncpy(to.text, from.text, sizeof to.text - 1);
    to.text[sizeof to.text - 1] = 0;
    to.x = from.x;
    to.y = from.y;
}

void drawArrows(Console& console, Surface& backBuffer, Surface& prevArrow, Surface& nextArrow, int prevAlpha,
                int nextAlpha) {
    blitKeyedAlpha(console, prevArrow, backBuffer, PrevArrowX, ArrowY, ArrowWidth, ArrowHeight, prevAlpha, ArrowKey);
    blitKeyedAlpha(console, nextArrow, backBuffer, NextArrowX, ArrowY, ArrowWidth, ArrowHeight, nextAlpha, ArrowKey);
}

void drawCaption(Console& console, Surface& backBuffer, const CaptionBuffer& caption, int alpha) {
    drawShadowedTextBlended(console, backBuffer, caption.x, caption.y, caption.text, alpha);
}

void drawPhotoLine(Console& console, Surface& backBuffer, int alpha) {
    drawShadowedTextBlended(console, backBuffer, 20, 420, photoLine, alpha);
}

void blendPhoto(Console& console, Surface& photo, Surface& backBuffer, int alpha) {
    blitAlpha(console, photo, backBuffer, PhotoX, PhotoY, PhotoWidth, PhotoHeight, alpha);
}

// An arrow with a photo in its direction blinks: 10 frames at 255, 10 at 80.
void blinkArrow(bool photoThatWay, int& ticks, int& alpha) {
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

// The incoming photo and caption become the shown ones. shownAlpha above 0 marks a change not yet complete.
void completeChange(Surface& incomingPhoto, Surface& shownPhoto) {
    shownAlpha = 0;
    incomingAlpha = 255;
    shownCaption = incomingCaption;
    incomingPhoto.copyTo(shownPhoto, 0, 0);
}

void blinkArrows() {
    blinkArrow(photoNumber < photoCount, nextArrowTicks, nextArrowAlpha);
    blinkArrow(photoNumber > 1, prevArrowTicks, prevArrowAlpha);
}

}  // namespace

void resetPhotoWindow() {
    copyCaption(photoCaptions[0], shownCaption);
    incomingCaption = CaptionBuffer{};
    prevArrowAlpha = nextArrowAlpha = 255;
    prevArrowTicks = nextArrowTicks = 0;
}

void selectCaption() {
    if (photoNumber < 1 || photoNumber > photoCount) return;
    copyCaption(photoCaptions[photoNumber - 1], incomingCaption);
}

void runPhotoWindow(Console& console, Surface& backBuffer, Surface& shownPhoto, Surface& incomingPhoto,
                    Surface& arrowRImage, Surface& arrowLImage) {
    WindowState& w = photoWindow;
    if (w.phase == PhaseClosing) {
        w.busy = Busy;
        drawArrows(console, backBuffer, arrowRImage, arrowLImage, w.alpha, w.alpha);
        drawCaption(console, backBuffer, shownCaption, w.alpha);
        drawPhotoLine(console, backBuffer, w.alpha);
        blendPhoto(console, shownPhoto, backBuffer, w.alpha);
        fadeOutStep(w);
        // A change that F1 or F2 cut short is finished out of sight, so that the photo and caption shown when
        // the tour opens again are the ones its number names. screenMode is left alone: the loop gave it up when
        // the fade-out started, and another window may have opened since.
        if (w.phase != PhaseClosing && shownAlpha > 0) completeChange(incomingPhoto, shownPhoto);
    } else if (w.phase == PhaseChange) {
        drawArrows(console, backBuffer, arrowRImage, arrowLImage, prevArrowAlpha, nextArrowAlpha);
        drawCaption(console, backBuffer, shownCaption, shownAlpha);
        drawCaption(console, backBuffer, incomingCaption, incomingAlpha);
        drawPhotoLine(console, backBuffer, 255);
        blendPhoto(console, shownPhoto, backBuffer, shownAlpha);
        blendPhoto(console, incomingPhoto, backBuffer, incomingAlpha);
        if (shownAlpha > 0) {
            shownAlpha -= 16;
            incomingAlpha += 16;
            if (shownAlpha <= 0) {
                w.phase = PhaseIdle;
                w.busy = 0;
                completeChange(incomingPhoto, shownPhoto);
            }
        }
        blinkArrows();
    } else if (screenMode == ModePhoto) {
        w.opening = 0;
        drawArrows(console, backBuffer, arrowRImage, arrowLImage, prevArrowAlpha, nextArrowAlpha);
        shownPhoto.copyTo(backBuffer, PhotoX, PhotoY);
        drawCaption(console, backBuffer, shownCaption, 255);
        drawPhotoLine(console, backBuffer, 255);
        blinkArrows();
    } else {
        // Fading in; this is also the first frame after F3.
        w.busy = Busy;
        w.opening = 1;
        blendPhoto(console, shownPhoto, backBuffer, w.alpha);
        drawArrows(console, backBuffer, arrowRImage, arrowLImage, w.alpha, w.alpha);
        drawCaption(console, backBuffer, shownCaption, w.alpha);
        drawPhotoLine(console, backBuffer, w.alpha);
        if (fadeInStep(w, ModePhoto)) {
            w.phase = PhaseIdle;
            w.opening = 0;
        }
    }
}
