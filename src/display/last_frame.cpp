/*
 * Looks for the cheapest proof that a frame is unchanged: equal drawing records first, then rows
 * compared from both ends. Only the band between the outermost differing rows is copied, as the
 * rows outside it already match the kept ones.
 */
#include "display/last_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

bool LastFrame::replace(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    const size_t count = static_cast<size_t>(width) * height;
    const bool sameSize = held_ && pixels_.size() == count;
    changed_ = {};
    if (sameSize && record != nullptr && record->sameAs(record_)) return false;
    // The kept pixels may change below, so the old record must not outlive them, even when no new
    // one is given.
    record_.lose();
    if (record != nullptr) {
        try {
            record_ = *record;
        } catch (const std::bad_alloc&) {
            record_.lose();  // compared by the pixels next time
        }
    }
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
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(Rgb565);
    auto rowDiffers = [&](int row) {
        const size_t at = static_cast<size_t>(row) * width;
        return std::memcmp(&pixels_[at], pixels + at, rowBytes) != 0;
    };
    int first = 0, end = height;
    while (first < end && !rowDiffers(first)) ++first;
    if (first == end) return false;
    while (!rowDiffers(end - 1)) --end;
    std::copy(pixels + static_cast<size_t>(first) * width, pixels + static_cast<size_t>(end) * width,
              pixels_.begin() + static_cast<std::ptrdiff_t>(first) * width);
    // With rows 3 and 7 changed this is {3, 8}: the equal rows between them count too.
    changed_ = {first, end};
    return true;
}
