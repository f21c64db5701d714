/*
 * Compares each new frame with a kept copy of the last one and reports the rows and columns that
 * changed. The drawing records come first: they either settle the matter without reading pixels or
 * narrow the search to a few areas. Those areas are then compared row by row, and differing rows
 * are copied, so the kept pixels and the kept record move forward together.
 */
#include "display/last_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool holds(const Area& outer, const Area& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// An area inside one already to be looked at holds nothing more: that look brings it up to date.
void lookAt(FrameChange& change, const Area& area, int width, int height) {
    const Area in = area.clippedTo(width, height);
    if (in.empty()) return;
    for (const Area& taken : change)
        if (holds(taken, in)) return;
    change.areas[change.count++] = in;
}

}  // namespace

FrameChange ShownRecord::next(const DrawingRecord* record, int width, int height) {
    FrameChange change;
    if (record != nullptr && record->sameAs(record_)) {
        change.none = true;
        return change;
    }
    // Frames filled from the same picture can differ only where either one's drawings touched.
    const bool sameFill = record != nullptr && record->sameFillAs(record_);
    // Copied out before the record is replaced, since the old drawings' areas must be looked at
    // too: the new frame may no longer have them.
    const Touched before = record_.touched();
    record_.lose();
    if (record != nullptr) {
        try {
            record_ = *record;
        } catch (const std::bad_alloc&) {
            record_.lose();  // compared by the pixels next time
        }
    }
    if (!sameFill) {
        lookAt(change, {0, 0, width, height}, width, height);
        return change;
    }
    // The record cannot be null here, as sameFill requires one.
    for (const Area& area : record->touched()) lookAt(change, area, width, height);
    for (const Area& area : before) lookAt(change, area, width, height);
    return change;
}

bool LastFrame::replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    const size_t count = static_cast<size_t>(width) * height;
    const bool sameSize = held_ && pixels_.size() == count;
    changed_ = {};
    columns_ = {0, width};
    // Runs even when the size differs, so the kept record matches the pixels about to be copied.
    const FrameChange change = shown_.next(record, width, height);
    if (sameSize && change.none) return false;
    if (!sameSize) {
        changed_ = {0, height};
        try {
            pixels_.assign(pixels, pixels + count);
            held_ = true;
        } catch (const std::bad_alloc&) {
            forget();  // out of memory: nothing kept to compare with, every frame is shown
        }
        return true;
    }
    Area found;
    for (const Area& in : change) {
        const size_t runBytes = static_cast<size_t>(in.right - in.left) * sizeof(Rgb565);
        auto at = [&](std::int64_t row) { return static_cast<size_t>(row * width + in.left); };
        auto rowDiffers = [&](std::int64_t row) {
            return std::memcmp(&pixels_[at(row)], pixels + at(row), runBytes) != 0;
        };
        std::int64_t first = in.top, end = in.bottom;
        while (first < end && !rowDiffers(first)) ++first;
        // Past this check row first differs, which stops the backward scan below. With rows 10 to
        // 20 and differences in 13 and 16, first becomes 13 and end 17.
        if (first == end) continue;
        while (!rowDiffers(end - 1)) --end;
        // An overlapping later area finds these rows already equal.
        for (std::int64_t row = first; row < end; ++row) std::memcpy(&pixels_[at(row)], pixels + at(row), runBytes);
        found = found.joined({in.left, first, in.right, end});
    }
    if (found.empty()) return false;
    changed_ = {static_cast<int>(found.top), static_cast<int>(found.bottom)};
    columns_ = {static_cast<int>(found.left), static_cast<int>(found.right)};
    return true;
}
