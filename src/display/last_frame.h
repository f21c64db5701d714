// The frame last put on the screen, to tell a frame that changes nothing. Platform-free, so the desktop's and
// the browser's display layers tell an unchanged frame by the same test.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "display/console.h"

// Rows [first, end) of a frame.
struct RowSpan {
    int first = 0;
    int end = 0;
    bool operator==(const RowSpan&) const = default;
};

// Where a new frame can differ from the one before it, by what both were drawn from: nowhere, or within the
// areas (each clipped to the frame, none inside one before it).
struct FrameChange {
    bool none = false;
    std::array<Area, 2 * Touched::Rooms> areas{};  // this frame's and the last one's
    std::size_t count = 0;
    const Area* begin() const { return areas.data(); }
    const Area* end() const { return areas.data() + count; }
};

// The record of the frame shown last, for a display that keeps the frame's pixels in a form of its own.
class ShownRecord {
public:
    // Keeps the new frame's record (null for one not known by what it was drawn from) and says where the frame
    // can differ from the last one: nowhere for equal known records, where either's drawings touched for two
    // filled from the same unchanged picture, else anywhere.
    FrameChange next(const DrawingRecord* record, int width, int height);
    void forget() { record_.lose(); }

private:
    DrawingRecord record_;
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
        shown_.forget();
    }
    const Rgb565* pixels() const { return held_ ? pixels_.data() : nullptr; }

private:
    std::vector<Rgb565> pixels_;
    bool held_ = false;
    ShownRecord shown_;
    RowSpan changed_;
    RowSpan columns_;
};
