/*
 * Stands in for a screen by copying each presented picture into memory, and hands the queued key
 * events to the keyboard handler whenever the show waits for the retrace or pauses.
 */
#include "headless/headless.h"

#include "input/key_events.h"

bool HeadlessDisplay::open(int width, int height) {
    if (refuseOpen) return false;
    open_ = true;
    frame_.assign(static_cast<size_t>(width) * height, 0);
    return true;
}

void HeadlessDisplay::present(const Rgb565* pixels, int width, int height) {
    if (!open_) return;
    frame_.assign(pixels, pixels + static_cast<size_t>(width) * height);
    ++presents_;
    if (onPresent) onPresent(presents_);
}

void HeadlessDisplay::waitForRetrace() { deliverKeyEvents(); }

void HeadlessDisplay::delay(int milliseconds) {
    if (onDelay) onDelay(milliseconds);
    deliverKeyEvents();
}
