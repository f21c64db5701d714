// The frame last put on the screen, to tell a frame that changes nothing. Platform-free, so the desktop's and
// the browser's display layers tell an unchanged frame by the same test.
#pragma once

#include <vector>

#include "display/console.h"

class LastFrame {
public:
    // Keeps the frame and says whether it differs from the one kept before (always, after forget). A frame drawn
    // exactly as the kept one (equal known records) is the same without a look at its pixels.
    bool replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record = nullptr);
    void forget() {
        held_ = false;
        record_.lose();
    }
    const Rgb565* pixels() const { return held_ ? pixels_.data() : nullptr; }

private:
    std::vector<Rgb565> pixels_;
    bool held_ = false;
    DrawingRecord record_;
};
