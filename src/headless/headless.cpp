/*
 * Stands in for a window by copying each presented picture into memory; queued key events are
 * delivered when the show waits or pauses.
 */
#include "headless/headless.h"


bool HeadlessDisplay::open(int width, int height) {
    if (refuseOpen) return false;
    open_ = true;
    frame_.assign(static_cast<size_t>(width) * height, 0);
    return true;
}

void HeadlessDisplay::present(const Rgb565* pixels, int width, int height) {
    if (!open_) return;
    frame_.assign(pixels, pixels + static_cast<size_t>(width) * height);
    // Frame and count are updated before the callback, which may read both.
    ++presents_;
    if (onPresent) onPresent(presents_);
}

void HeadlessDisplay::waitForRetrace() {
    if (keys_ != nullptr) keys_->deliver();
}

void HeadlessDisplay::delay(int milliseconds) {
    if (onDelay) onDelay(milliseconds);
    if (keys_ != nullptr) keys_->deliver();
}
