// The frame last put on the screen, to tell a frame that changes nothing. Platform-free, so the desktop's and
// the browser's display layers tell an unchanged frame by the same test.
#pragma once

#include <vector>

#include "display/console.h"

// Rows [first, end) of a frame.
struct RowSpan {
    int first = 0;
    int end = 0;
    bool operator==(const RowSpan&) const = default;
};

class LastFrame {
public:
    // Keeps the frame and says whether it differs from the one kept before (always, after forget). A frame drawn
    // exactly as the kept one (equal known records) is the same without a look at its pixels; one filled from the
    // same, unchanged picture is looked at only where either frame's drawings touched.
    bool replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record = nullptr);
    // The rows the last replace found changed, from the first to the last that differs; every row when there was
    // nothing to compare with, none when it changed nothing. A screen that needs only those can skip the rest.
    RowSpan changedRows() const { return changed_; }
    // The columns [first, end) of those rows where a change may lie: the whole width unless the records bound it.
    RowSpan changedColumns() const { return columns_; }
    void forget() {
        held_ = false;
        record_.lose();
    }
    const Rgb565* pixels() const { return held_ ? pixels_.data() : nullptr; }

private:
    std::vector<Rgb565> pixels_;
    bool held_ = false;
    DrawingRecord record_;
    RowSpan changed_;
    RowSpan columns_;
};
